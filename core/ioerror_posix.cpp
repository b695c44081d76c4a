// SPDX-License-Identifier: MIT
#include "core/ioerror.h"

#include <cerrno>

namespace zel {

bool IoError::isLinkLoop() const
{
    return code == System && osError == ELOOP;
}

bool IoError::isQuotaErrno(int err)
{
    return err == EDQUOT;
}

} // namespace zel
