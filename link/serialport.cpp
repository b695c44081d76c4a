// SPDX-License-Identifier: MIT
#include "link/serialport.h"

namespace zel {

// Asked of an open port, each system's own check of its line runs first.
bool SerialPort::wentAway()
{
    if (m_handle != NoHandle)
        checkHangUp();
    return m_gone;
}

} // namespace zel
