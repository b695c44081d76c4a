// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QString>
#include <cstdint>
#include <span>

namespace zel {

// Writes the bytes of a conversation to path, raw, with no header. A save
// that fails leaves an existing file as it was.
IoError saveConversation(const QString &path, std::span<const uint8_t> bytes);

} // namespace zel
