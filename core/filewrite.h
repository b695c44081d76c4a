// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QByteArrayView>
#include <QString>

namespace zel {

// Why a save's target was refused before anything was written, for front
// ends that can say more than the I/O failure report's code does.
enum class SaveRefusal {
    None,
    NotAFile,    // it exists and is no regular file: a folder, device, pipe or socket
    ForeignLink, // a symbolic link in a shared folder (sticky, world-writable)
                 // that neither the user nor the folder's owner made
};

// Replaces the content of path with data, or leaves the file as it was.
// The bytes go to a new file beside the target, which replaces it only once
// every byte is written and flushed; an existing target keeps its permission
// bits and owner. Only a regular file is ever written: an existing target
// that is anything else fails with FileAccessDenied. A symbolic link is
// followed, so that the link stays and its target gets the content, only
// where the kernel's protected_symlinks rule would follow it; a link another
// user planted in a shared folder fails with FileAccessDenied. A target the
// caller may not write (read-only, no right) fails with FileAccessDenied
// before anything is written. Where no file can take the target's place (a
// directory that takes no new names, an owner the caller cannot give away)
// the target is written in place, and a failure there may leave it short. A
// save that was killed half-way leaves its temporary file
// (".<name>.XXXXXX.zelvanor-tmp") behind; the next save of the same file
// removes such leftovers of its own user that no save holds.
IoError replaceFileContents(const QString &path, QByteArrayView data);

// The checks replaceFileContents makes before it writes anything, alone:
// what a save of path would fail with now, or no error. For a new file, its
// folder must exist and take new names.
IoError checkSaveTarget(const QString &path, SaveRefusal *refusal = nullptr);

// A file the tool reads for the user (Config.ini, a conversation, the
// address book), opened without ever waiting: a pipe without a writer would
// hold the caller in open(), deaf to every signal. Only a regular file is
// opened; a folder, pipe, device or socket fails with FileAccessDenied, and
// so does a symbolic link that replaceFileContents would not follow, or a
// name that Windows gives to a device (NUL, COM1, ...) on that system.
// Closed when it goes out of scope.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // A pipe, named or not, is read as well (as a dump is), for a small text
    // file that the user hands a command-line tool; opening still never
    // waits, and a pipe without a writer reads as empty. Before open().
    void acceptPipes() { m_pipes = true; }
    // On success size, when given, holds the file's length (0 for a pipe).
    IoError open(const QString &path, qint64 *size = nullptr);
    // Up to max bytes into buffer: the count, 0 at the end of the file, or
    // -1 on a failure, which error() then tells.
    qint64 read(char *buffer, qint64 max);
    IoError error() const { return m_error; }
    // Closes the file, reporting a failure to do so.
    IoError close();

private:
    qintptr m_handle = -1; // the system's descriptor or handle; -1: none
    QString m_path;
    IoError m_error;
    bool m_pipes = false;
};

// Makes the folder path where none exists; an existing folder is fine, and
// anything else standing there fails as a missing folder would.
IoError makeFolder(const QString &path);

} // namespace zel
