// SPDX-License-Identifier: MIT
#include "core/conversationfile.h"

#include "core/filewrite.h"

namespace zel {

IoError saveConversation(const QString &path, std::span<const uint8_t> bytes)
{
    return replaceFileContents(
        path, QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
}

} // namespace zel
