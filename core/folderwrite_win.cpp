// SPDX-License-Identifier: MIT
#include "core/folderwrite.h"

#include "core/devicenames.h"
#include "core/filename.h"
#include "core/fileprimitives_win.h"
#include "core/filewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <algorithm>
#include <string>
#include <utility>
#include <windows.h>

namespace zel {

namespace {

// Held open without sharing while a batch writes into the folder: a second
// batch cannot open it, and it goes with the process however it ends.
constexpr char lockName[] = ".zelvanor-history.lock";

using winfile::native;

QString inFolder(const QString &folder, const QByteArray &name)
{
    return folder + QLatin1Char('/') + fileNameFromBytes(name);
}

FolderWriter::Entry entryAt(const QString &path)
{
    if (isWindowsDeviceName(path))
        return FolderWriter::Entry::Other;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(native(path).c_str(), GetFileExInfoStandard, &data))
        return FolderWriter::Entry::Missing;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FolderWriter::Entry::Link;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FolderWriter::Entry::Folder;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return FolderWriter::Entry::Other;
    return FolderWriter::Entry::File;
}

// Every name in the folder, its own and "." and ".." left out.
QList<QByteArray> listFolder(const QString &folder)
{
    QList<QByteArray> out;
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW(native(folder + QStringLiteral("/*")).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            out << fileNameToBytes(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return out;
}

} // namespace

FolderWriter::~FolderWriter()
{
    discard();
    if (m_folder != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_folder));
}

IoError FolderWriter::open(const QString &folder, bool create, bool *busy)
{
    if (busy)
        *busy = false;
    if (folder.isEmpty() || isWindowsDeviceName(folder))
        return {IoError::InvalidFilename};
    m_path = folder;
    if (create && !::CreateDirectoryW(native(folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return IoError::fromWindowsError(::GetLastError(), folder);
    const DWORD attributes = ::GetFileAttributesW(native(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IoError::fromWindowsError(::GetLastError(), folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {IoError::FileAccessDenied};
    const QString lock = inFolder(folder, lockName);
    const HANDLE h = ::CreateFileW(native(lock).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_SHARING_VIOLATION) {
            if (busy)
                *busy = true;
            return {IoError::FileAccessDenied};
        }
        return IoError::fromWindowsError(err, folder);
    }
    m_folder = reinterpret_cast<intptr_t>(h);
    // What a killed batch left; a file another save still writes cannot be
    // removed and stays.
    for (const QByteArray &name : listFolder(folder)) {
        if (FolderWriter::isTemporaryName(name) && entryAt(inFolder(folder, name)) == Entry::File)
            ::DeleteFileW(native(inFolder(folder, name)).c_str());
    }
    return {};
}

FolderWriter::Entry FolderWriter::entry(const QByteArray &name) const
{
    return entryAt(inFolder(m_path, name));
}

QList<QByteArray> FolderWriter::names() const
{
    QList<QByteArray> out;
    for (const QByteArray &name : listFolder(m_path)) {
        if (!name.startsWith('.'))
            out << name;
    }
    return out;
}

IoError FolderWriter::stage(const QByteArray &name, QByteArrayView data)
{
    const QString path = inFolder(m_path, name);
    for (int attempt = 0;; ++attempt) {
        const QByteArray temporary = temporaryName(name);
        // CREATE_NEW makes a new file or fails: nothing already there is opened.
        const HANDLE h = ::CreateFileW(native(inFolder(m_path, temporary)).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = ::GetLastError();
            if ((err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) && attempt < 100)
                continue;
            return IoError::fromWindowsError(err, path);
        }
        m_staged.push_back({temporary, name});
        IoError error = winfile::writeAll(h, data, path);
        if (!::CloseHandle(h) && !error)
            error = IoError::fromWindowsError(::GetLastError(), path);
        return error;
    }
}

IoError FolderWriter::commit(QByteArray *failedName)
{
    IoError error;
    const std::vector<QByteArray> removals = std::exchange(m_removals, {});
    for (const QByteArray &name : removals) {
        if (entry(name) != Entry::File)
            continue;
        if (!::DeleteFileW(native(inFolder(m_path, name)).c_str())) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_FILE_NOT_FOUND)
                continue;
            error = IoError::fromWindowsError(err, inFolder(m_path, name));
            if (failedName)
                *failedName = name;
            discard();
            return error;
        }
        stepDone(name);
    }
    size_t done = 0;
    for (; done < m_staged.size(); ++done) {
        const Staged &s = m_staged[done];
        const QString target = inFolder(m_path, s.name);
        // A link at the name is replaced, never followed; write-through puts
        // the file's bytes and its name on the disk before the call returns.
        if (!::MoveFileExW(native(inFolder(m_path, s.temporary)).c_str(), native(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = IoError::fromWindowsError(::GetLastError(), target);
            if (failedName)
                *failedName = s.name;
            break;
        }
        stepDone(s.name);
    }
    m_staged.erase(m_staged.begin(), m_staged.begin() + qsizetype(done));
    discard();
    return error;
}

void FolderWriter::discard()
{
    for (const Staged &s : m_staged)
        ::DeleteFileW(native(inFolder(m_path, s.temporary)).c_str());
    m_staged.clear();
    m_removals.clear();
}

IoError FolderWriter::remove(const QByteArray &name)
{
    if (entry(name) != Entry::File)
        return {};
    if (!::DeleteFileW(native(inFolder(m_path, name)).c_str()))
        return IoError::fromWindowsError(::GetLastError(), inFolder(m_path, name));
    return {};
}

// Declared with the file primitives (filewrite.h); a folder of the user's, made once.
IoError makeFolder(const QString &path)
{
    if (isWindowsDeviceName(path))
        return {IoError::InvalidFilename};
    if (::CreateDirectoryW(native(path).c_str(), nullptr))
        return {};
    const DWORD err = ::GetLastError();
    if (err != ERROR_ALREADY_EXISTS)
        return IoError::fromWindowsError(err, path);
    const DWORD attributes = ::GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {IoError::InvalidFilename};
    return {};
}

} // namespace zel
