// SPDX-License-Identifier: MIT
// Reading a file the user named, by the rules a save follows.
#include "core/filewrite.h"

#include "core/filename.h"
#include "core/fileprimitives_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

using posixfile::resolveTarget;

InputFile::~InputFile()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

IoError InputFile::open(const QString &path, qint64 *size)
{
    m_path = path;
    m_error = {};
    // Links are followed as a save follows them: not one another user
    // planted in a shared folder.
    QByteArray target;
    struct stat seen;
    bool exists = false;
    SaveRefusal refusal = SaveRefusal::None;
    const QByteArray name = fileNameToBytes(path);
    if (const IoError error = resolveTarget(name, target, seen, exists, refusal); refusal != SaveRefusal::None)
        return error;
    // A device is never opened at all: opening one can already act (a
    // terminal, a tape) or fail in its own words.
    if (exists && !S_ISREG(seen.st_mode) && !(m_pipes && S_ISFIFO(seen.st_mode)))
        return {IoError::FileAccessDenied};
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return IoError::fromErrno(errno, path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const IoError error = IoError::fromErrno(errno, path);
        ::close(fd);
        return error;
    }
    const bool pipe = m_pipes && S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !pipe) {
        ::close(fd);
        return {IoError::FileAccessDenied};
    }
    // The open did not wait for a writer; the reads may, as reading a dump
    // from a pipe does.
    if (pipe)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_handle = fd;
    if (size)
        *size = pipe ? 0 : st.st_size;
    return {};
}

qint64 InputFile::read(char *buffer, qint64 max)
{
    for (;;) {
        const ssize_t n = ::read(int(m_handle), buffer, size_t(max));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // A directory opens for reading on Linux and fails here with EISDIR.
        m_error = IoError::fromErrno(errno, m_path);
        return -1;
    }
}

IoError InputFile::close()
{
    const int fd = int(m_handle);
    m_handle = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        return IoError::fromErrno(errno, m_path);
    return {};
}

} // namespace zel
