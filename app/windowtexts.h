// SPDX-License-Identifier: MIT
#pragma once

namespace zel {

// Makes the library's English texts (what a transaction meant to a device,
// what is known about it, why an address book line was left out) Polish in
// every window of this process: the window program calls it at start, the
// command-line tools never do, so they stay English. Installing it twice
// does nothing more.
void installWindowTexts();

} // namespace zel
