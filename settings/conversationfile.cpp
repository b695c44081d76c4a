// SPDX-License-Identifier: MIT
#include "settings/conversationfile.h"

#include "app/filewrite.h"

namespace zel {

IoError saveConversation(const QString &path, std::span<const uint8_t> bytes)
{
    return replaceFileContents(
        path, QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
}

} // namespace zel
