// SPDX-License-Identifier: MIT
#include "unprivileged.h"

namespace zel::test {

// The read-only attribute binds an administrator too, and there is no
// setpriv to run a test as another user: every test runs as it is.
bool runningAsRoot()
{
    return false;
}

} // namespace zel::test
