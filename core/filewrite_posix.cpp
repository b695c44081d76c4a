// SPDX-License-Identifier: MIT
#include "core/filewrite.h"

#include "core/filename.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zel {

namespace {

// A chain of links longer than this is a loop, as the kernel counts it.
constexpr int maxLinkHops = 40;

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray fileNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

IoError lastError(const QByteArray &path)
{
    return IoError::fromErrno(errno, fileNameFromBytes(path));
}

void closeQuietly(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks),
// applied whether or not the system enforces it: a link in a sticky,
// world-writable folder is followed only when it belongs to the follower or
// to the folder's owner. Otherwise a link that another user planted in /tmp
// could aim a save at any file the follower may write.
bool mayFollowLink(const struct stat &link, const QByteArray &linkPath)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat folder;
    if (::stat(directoryOf(linkPath).constData(), &folder) != 0)
        return false;
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) != shared || folder.st_uid == link.st_uid;
}

// Follows symbolic links to the file that a plain open would write, so that
// the link itself stays and its target receives the new content. A target
// that does not exist yet is simply the new file's name.
IoError resolveTarget(QByteArray path, QByteArray &target, struct stat &st, bool &exists,
                      SaveRefusal &refusal)
{
    for (int hops = 0;; ++hops) {
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                return lastError(path);
            exists = false;
            target = path;
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            target = path;
            return {};
        }
        if (!mayFollowLink(st, path)) {
            refusal = SaveRefusal::ForeignLink;
            return {IoError::FileAccessDenied};
        }
        if (hops == maxLinkHops)
            return {IoError::System, ELOOP};
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), link, sizeof link);
        if (n < 0)
            return lastError(path);
        if (n == sizeof link)
            return {IoError::InvalidFilename};
        const QByteArray next(link, n);
        path = next.startsWith('/') ? next : directoryOf(path) + '/' + next;
    }
}

// Where a save of path goes and whether it may go there; nothing is written.
// An existing target is opened for writing once, as a plain open would, so
// that a read-only file is refused before anything happens (the permission
// bits alone do not tell: root, ACLs, a read-only mount).
IoError examineTarget(const QString &path, QByteArray &target, struct stat &st, bool &exists,
                      SaveRefusal &refusal)
{
    refusal = SaveRefusal::None;
    if (path.isEmpty())
        return {IoError::InvalidFilename};
    if (const IoError error = resolveTarget(fileNameToBytes(path), target, st, exists, refusal))
        return error;
    const QByteArray name = fileNameOf(target);
    if (name.isEmpty() || name == "." || name == "..")
        return exists ? IoError{IoError::FileAccessDenied} : IoError{IoError::InvalidFilename};
    if (!exists) {
        // The new name must be allowed in its folder (ENOENT: no folder).
        const QByteArray directory = directoryOf(target);
        if (::faccessat(AT_FDCWD, directory.constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return lastError(target);
        return {};
    }
    // A device, pipe or socket is never written: a terminal would take the
    // bytes as input (the board's own port among them), and a pipe may
    // block. Only a regular file is opened at all.
    if (!S_ISREG(st.st_mode)) {
        refusal = SaveRefusal::NotAFile;
        return {IoError::FileAccessDenied};
    }
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return lastError(target);
    struct stat opened;
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    ::close(fd);
    if (!regular) {
        refusal = SaveRefusal::NotAFile;
        return {IoError::FileAccessDenied};
    }
    return {};
}

IoError writeAll(int fd, QByteArrayView data, const QByteArray &path)
{
    while (!data.isEmpty()) {
        const ssize_t n = ::write(fd, data.data(), size_t(data.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError(path);
        }
        // Nothing transferred and no error: the medium took no more.
        if (n == 0)
            return {IoError::DiskFull};
        data = data.sliced(n);
    }
    return {};
}

IoError closeChecked(int fd, const QByteArray &path)
{
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        return lastError(path);
    return {};
}

// The old way: truncate and write in place. Used where a file beside the
// target cannot take its place (a directory we may not add to, a file whose
// owner we cannot give the new one); a failure here may leave the file short.
IoError openAndWriteInPlace(const QByteArray &target, QByteArrayView data)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return lastError(target);
    IoError error;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        error = lastError(target);
    else if (!S_ISREG(st.st_mode))
        error = {IoError::FileAccessDenied};
    if (!error && ::ftruncate(fd, 0) != 0)
        error = lastError(target);
    if (!error)
        error = writeAll(fd, data, target);
    if (!error && ::fsync(fd) != 0)
        error = lastError(target);
    if (error) {
        closeQuietly(fd);
        return error;
    }
    return closeChecked(fd, target);
}

// The new content is written to ".<name>.XXXXXX.zelvanor-tmp" beside the
// target, held under an flock for as long as the save runs. A save that was
// killed or cut off by a power failure leaves such a file behind; its lock
// died with it, which is how the next save of the same file tells it from
// one that another save is writing right now.
constexpr char tempTail[] = ".zelvanor-tmp";
constexpr int tempRandomChars = 6; // the XXXXXX that mkostemps fills

QByteArray tempPrefix(const QByteArray &name)
{
    // The name stays short of the 255-byte limit whatever the target's length.
    return '.' + name.left(200) + '.';
}

bool isTempName(const char *entry, const QByteArray &prefix)
{
    const QByteArrayView e(entry);
    constexpr qsizetype tailSize = sizeof tempTail - 1;
    if (e.size() != prefix.size() + tempRandomChars + tailSize || !e.startsWith(prefix)
        || !e.endsWith(tempTail))
        return false;
    for (const char c : e.sliced(prefix.size(), tempRandomChars)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes what interrupted saves of this target left: regular files of the
// temporary pattern, owned by this user, that no running save holds. Anything
// else, and any doubt, is left alone; a failure here never fails the save.
void removeStaleTemporaries(const QByteArray &directory, const QByteArray &name)
{
    const int dirFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const QByteArray prefix = tempPrefix(name);
    std::vector<QByteArray> candidates;
    while (const dirent *entry = ::readdir(dir)) {
        if (isTempName(entry->d_name, prefix))
            candidates.emplace_back(entry->d_name);
    }
    const auto sameFile = [](const struct stat &a, const struct stat &b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    };
    for (const QByteArray &candidate : candidates) {
        // Only a plain file is opened at all: opening a device can act on it.
        struct stat named;
        if (::fstatat(dirFd, candidate.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(dirFd, candidate.constData(),
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held;
        struct stat again;
        if (::fstat(fd, &held) == 0 && sameFile(held, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, candidate.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(again, held)) {
            ::unlinkat(dirFd, candidate.constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t currentUmask()
{
    // Read where the kernel shows it, since umask() can only set it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A new temporary file beside the target, locked where the file system
// offers locks, or -1 with errno set.
int createTemporary(const QByteArray &directory, const QByteArray &name, QByteArray &tempName)
{
    for (int attempt = 0;; ++attempt) {
        tempName = directory + '/' + tempPrefix(name) + QByteArray(tempRandomChars, 'X') + tempTail;
        const int fd = ::mkostemps(tempName.data(), int(sizeof tempTail - 1), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Until the lock is taken the file looks left behind, and another
        // save of the same target may be removing it: then take another name.
        struct stat st;
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!taken && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        closeQuietly(fd);
        if (attempt == 100) {
            errno = EEXIST;
            return -1;
        }
    }
}

} // namespace

IoError checkSaveTarget(const QString &path, SaveRefusal *refusal)
{
    QByteArray target;
    struct stat st;
    bool exists = false;
    SaveRefusal why = SaveRefusal::None;
    const IoError error = examineTarget(path, target, st, exists, why);
    if (refusal)
        *refusal = why;
    return error;
}

IoError replaceFileContents(const QString &path, QByteArrayView data)
{
    QByteArray target;
    struct stat st;
    bool exists = false;
    SaveRefusal refusal = SaveRefusal::None;
    if (const IoError error = examineTarget(path, target, st, exists, refusal))
        return error;
    const QByteArray name = fileNameOf(target);

    const QByteArray directory = directoryOf(target);
    removeStaleTemporaries(directory, name);
    QByteArray tempName;
    const int fd = createTemporary(directory, name, tempName);
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM))
            return openAndWriteInPlace(target, data);
        // ENOENT here means the directory is missing; the target's name
        // lets the mapping see that.
        return lastError(target);
    }
    // The lock belongs to the open file, so this second descriptor keeps it
    // from the close that reports the write's outcome until the rename.
    const int lockFd = ::dup(fd);
    if (lockFd < 0) {
        const IoError error = lastError(target);
        ::unlink(tempName.constData());
        closeQuietly(fd);
        return error;
    }
    const auto releaseLock = qScopeGuard([lockFd] { closeQuietly(lockFd); });

    const auto fail = [&](IoError error) {
        closeQuietly(fd);
        ::unlink(tempName.constData());
        return error;
    };

    if (exists) {
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // The new file would change hands; the old one is writable, so
            // write it where it is instead.
            fail({});
            return openAndWriteInPlace(target, data);
        }
        if (::fchmod(fd, st.st_mode & 0777) != 0)
            return fail(lastError(target));
    } else if (::fchmod(fd, 0666 & ~currentUmask()) != 0) {
        // A new file gets what a plain creation would give it.
        return fail(lastError(target));
    }

    if (const IoError error = writeAll(fd, data, target))
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(lastError(target));
    const int closed = ::close(fd);
    if (closed != 0 && errno != EINTR) {
        const IoError error = lastError(target);
        ::unlink(tempName.constData());
        return error;
    }
    if (::rename(tempName.constData(), target.constData()) != 0) {
        const IoError error = lastError(target);
        ::unlink(tempName.constData());
        return error;
    }

    // Makes the rename itself durable; the new content is in place either way.
    const int dirFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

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

IoError makeFolder(const QString &path)
{
    const QByteArray name = fileNameToBytes(path);
    if (::mkdir(name.constData(), 0777) != 0) {
        const int err = errno;
        struct stat st{};
        if (err != EEXIST || ::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return IoError::fromErrno(err == EEXIST ? ENOTDIR : err, path);
    }
    return {};
}

} // namespace zel
