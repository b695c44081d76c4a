// SPDX-License-Identifier: MIT
#pragma once

namespace zel::tool {

// zelvanor-decode with these arguments: reads its files or standard input,
// writes standard output and error, and returns its exit status. Makes a
// QCoreApplication for the run when none exists.
int runDecode(int argc, char **argv);

} // namespace zel::tool
