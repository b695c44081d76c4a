// SPDX-License-Identifier: MIT
#include "core/filewrite.h"

#include "core/devicenames.h"
#include "core/fileprimitives_win.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace zel {

namespace {

using winfile::Handle;
using winfile::isDiskFile;
using winfile::lastError;
using winfile::native;
using winfile::writeAll;

QString directoryOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return path.size() >= 2 && path[1] == u':' ? path.left(2) : QStringLiteral(".");
    if (slash == 0 || (slash == 2 && path[1] == u':'))
        return path.left(slash + 1);
    return path.left(slash);
}

QString fileNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 && path.size() >= 2 && path[1] == u':')
        return path.mid(2);
    return path.mid(slash + 1);
}

// Where a save of path goes and whether it may go there; nothing is written.
// An existing target is opened for writing once, as a plain open would, so
// that a read-only file or one that another program holds is refused before
// anything happens.
IoError examineTarget(const QString &path, QString &target, bool &exists, SaveRefusal &refusal)
{
    refusal = SaveRefusal::None;
    exists = false;
    if (path.isEmpty())
        return {IoError::InvalidFilename};
    // A device name opens the device in every folder: never write there.
    if (isWindowsDeviceName(path)) {
        refusal = SaveRefusal::NotAFile;
        return {IoError::FileAccessDenied};
    }
    target = QDir::fromNativeSeparators(path);
    const QString name = fileNameOf(target);
    const DWORD attributes = ::GetFileAttributesW(native(target).c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (name.isEmpty() || name == u"." || name == u"..")
        return exists ? IoError{IoError::FileAccessDenied} : IoError{IoError::InvalidFilename};
    if (!exists) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_NOT_FOUND)
            return IoError::fromWindowsError(err, target);
        // The new name's folder must be there.
        const DWORD folder = ::GetFileAttributesW(native(directoryOf(target)).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
            return {IoError::InvalidFilename};
        return {};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        refusal = SaveRefusal::NotAFile;
        return {IoError::FileAccessDenied};
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return {IoError::FileAccessDenied};
    const Handle h(::CreateFileW(native(target).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastError(target);
    if (!isDiskFile(h.get())) {
        refusal = SaveRefusal::NotAFile;
        return {IoError::FileAccessDenied};
    }
    return {};
}

// The old way: truncate and write in place, where no new file can be made
// beside the target; a failure here may leave the file short.
IoError openAndWriteInPlace(const QString &target, QByteArrayView data)
{
    Handle h(::CreateFileW(native(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastError(target);
    if (!isDiskFile(h.get()))
        return {IoError::FileAccessDenied};
    if (const IoError error = writeAll(h.get(), data, target))
        return error;
    if (!::FlushFileBuffers(h.get()))
        return lastError(target);
    if (!h.reset())
        return lastError(target);
    return {};
}

// The new content goes to ".<name>.XXXXXX.zelvanor-tmp" beside the target,
// opened without sharing for as long as the save runs. A save that was
// killed leaves such a file behind; nothing holds it any more, which is how
// the next save of the same file tells it from one being written right now
// (Windows refuses to delete a file that another handle holds unshared).
constexpr QLatin1String tempTail(".zelvanor-tmp");
constexpr int tempRandomChars = 6;

QString tempPrefix(const QString &name)
{
    return u'.' + name.left(200) + u'.';
}

bool isTempName(const QString &entry, const QString &prefix)
{
    if (entry.size() != prefix.size() + tempRandomChars + tempTail.size() || !entry.startsWith(prefix)
        || !entry.endsWith(tempTail))
        return false;
    for (const QChar c : QStringView(entry).sliced(prefix.size(), tempRandomChars)) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Removes what interrupted saves of this target left: plain files of the
// temporary pattern that no running save holds. A failure here never fails
// the save.
void removeStaleTemporaries(const QString &directory, const QString &name)
{
    const QString prefix = tempPrefix(name);
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(native(directory + u'/' + prefix + u'*').c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<QString> candidates;
    do {
        const QString entry = QString::fromWCharArray(found.cFileName);
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            && isTempName(entry, prefix))
            candidates.push_back(entry);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const QString &candidate : candidates)
        ::DeleteFileW(native(directory + u'/' + candidate).c_str());
}

// A new temporary file beside the target, held unshared.
HANDLE createTemporary(const QString &directory, const QString &name, QString &tempName)
{
    static constexpr char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0;; ++attempt) {
        QString random;
        for (int i = 0; i < tempRandomChars; ++i)
            random += QChar(letters[QRandomGenerator::global()->bounded(62)]);
        tempName = directory + u'/' + tempPrefix(name) + random + tempTail;
        const HANDLE h = ::CreateFileW(native(tempName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            return h;
    }
}

} // namespace

IoError checkSaveTarget(const QString &path, SaveRefusal *refusal)
{
    QString target;
    bool exists = false;
    SaveRefusal why = SaveRefusal::None;
    const IoError error = examineTarget(path, target, exists, why);
    if (refusal)
        *refusal = why;
    return error;
}

IoError replaceFileContents(const QString &path, QByteArrayView data)
{
    QString target;
    bool exists = false;
    SaveRefusal refusal = SaveRefusal::None;
    if (const IoError error = examineTarget(path, target, exists, refusal))
        return error;
    const QString name = fileNameOf(target);
    const QString directory = directoryOf(target);
    removeStaleTemporaries(directory, name);

    QString tempName;
    Handle temp(createTemporary(directory, name, tempName));
    if (!temp.valid()) {
        const DWORD err = ::GetLastError();
        if (exists && err == ERROR_ACCESS_DENIED)
            return openAndWriteInPlace(target, data);
        return IoError::fromWindowsError(err, target);
    }
    const auto fail = [&](IoError error) {
        temp.reset();
        ::DeleteFileW(native(tempName).c_str());
        return error;
    };
    if (const IoError error = writeAll(temp.get(), data, target))
        return fail(error);
    if (!::FlushFileBuffers(temp.get()))
        return fail(lastError(target));
    if (!temp.reset())
        return fail(lastError(target));
    // One step that either leaves the old file or puts the new one in its
    // place, through to the disk before it returns.
    if (!::MoveFileExW(native(tempName).c_str(), native(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(lastError(target));
    return {};
}

} // namespace zel
