#include "app/filewrite.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return IoError::fromErrno(errno, QFile::decodeName(path));
}

void closeQuietly(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Follows symbolic links to the file that a plain open would write, so that
// the link itself stays and its target receives the new content. A target
// that does not exist yet is simply the new file's name.
IoError resolveTarget(QByteArray path, QByteArray &target, struct stat &st, bool &exists)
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
// target cannot take its place (a device or pipe, a directory we may not add
// to, a file whose owner we cannot give the new one); a failure here may
// leave the file short.
IoError writeInPlace(int fd, bool regular, QByteArrayView data, const QByteArray &path)
{
    IoError error;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (regular && ::ftruncate(fd, 0) != 0)
        error = lastError(path);
    if (!error)
        error = writeAll(fd, data, path);
    if (!error && regular && ::fsync(fd) != 0)
        error = lastError(path);
    if (error) {
        closeQuietly(fd);
        return error;
    }
    return closeChecked(fd, path);
}

IoError openAndWriteInPlace(const QByteArray &target, bool regular, QByteArrayView data)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return lastError(target);
    return writeInPlace(fd, regular, data, target);
}

QByteArray randomSuffix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, '0');
    for (char &c : suffix)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return suffix;
}

} // namespace

IoError replaceFileContents(const QString &path, QByteArrayView data)
{
    if (path.isEmpty())
        return {IoError::InvalidFilename};

    QByteArray target;
    struct stat st;
    bool exists = false;
    if (const IoError error = resolveTarget(QFile::encodeName(path), target, st, exists))
        return error;
    const QByteArray name = fileNameOf(target);
    if (name.isEmpty() || name == "." || name == "..")
        return exists ? IoError{IoError::FileAccessDenied} : IoError{IoError::InvalidFilename};

    if (exists) {
        if (S_ISDIR(st.st_mode))
            return {IoError::FileAccessDenied};
        // Ask the system whether the file may be written just as a plain
        // open would, so that a read-only file is refused before anything
        // happens; the permission bits alone do not tell (root, ACLs, a
        // read-only mount).
        const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return lastError(target);
        // Renaming over a device or a pipe would replace the node itself.
        if (!S_ISREG(st.st_mode))
            return writeInPlace(fd, false, data, target);
        ::close(fd);
    }

    const QByteArray directory = directoryOf(target);
    // The name stays short of the 255-byte limit whatever the target's length.
    const QByteArray prefix = directory + "/." + name.left(200) + '.';
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = prefix + randomSuffix();
        // Mode 0666 lets the umask and default ACLs decide for a new file.
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM))
            return openAndWriteInPlace(target, true, data);
        // ENOENT here means the directory is missing; the target's name
        // lets the mapping see that.
        return lastError(target);
    }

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
            return openAndWriteInPlace(target, true, data);
        }
        if (::fchmod(fd, st.st_mode & 0777) != 0)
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

} // namespace zel
