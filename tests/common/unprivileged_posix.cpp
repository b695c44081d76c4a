// SPDX-License-Identifier: MIT
#include "unprivileged.h"

#include <unistd.h>

namespace zel::test {

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace zel::test
