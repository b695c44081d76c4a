// SPDX-License-Identifier: MIT
#include "core/config.h"
#include "core/filewrite.h"
#include "core/conversationfile.h"
#include "core/conversationread.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zel::IoError;
using zel::test::fileContent;
using zel::test::SmallTmpfs;
using zel::test::writeFile;

namespace {

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray c(const QString &path)
{
    return QFile::encodeName(path);
}

std::vector<uint8_t> allByteValues(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 256);
    return bytes;
}

QByteArray asBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

} // namespace

class tst_FileWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newAndExistingFiles();
    void ownerKept();
    void symbolicLinks();
    void failures_data();
    void failures();
    void longName();
    void specialFiles_data();
    void specialFiles();
    void linksInSharedFolders_data();
    void linksInSharedFolders();
    void diskFull_data();
    void diskFull();
    void readOnlyFile();
    void readOnlyDirectory();
    void conversation_data();
    void conversation();
    void conversationReadOnly();
    void interruptedSave();
    void leftovers_data();
    void leftovers();
};

void tst_FileWrite::newAndExistingFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));

    const mode_t oldMask = ::umask(027);
    const auto restore = qScopeGuard([&] { ::umask(oldMask); });
    QCOMPARE(zel::replaceFileContents(path, "first"), IoError{});
    QCOMPARE(fileContent(path), QByteArray("first"));
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0640));

    QVERIFY(::chmod(c(path).constData(), 0604) == 0);
    QCOMPARE(zel::replaceFileContents(path, "second, longer"), IoError{});
    QCOMPARE(fileContent(path), QByteArray("second, longer"));
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0604));

    QCOMPARE(zel::replaceFileContents(path, QByteArrayView()), IoError{});
    QCOMPARE(statOf(path).st_size, off_t(0));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.bin")});
}

void tst_FileWrite::ownerKept()
{
    if (!zel::test::runningAsRoot())
        QSKIP("only root may hand a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(path, "1\r\n");
    QVERIFY(::chown(c(path).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(c(path).constData(), 0600) == 0);

    QCOMPARE(zel::writeConfigFile(path, 2), IoError{});
    QCOMPARE(fileContent(path), QByteArray("2\r\n"));
    const struct stat st = statOf(path);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

void tst_FileWrite::symbolicLinks()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/data"));
    writeFile(target, "old content");

    const QString absolute = dir.filePath(QStringLiteral("absolute"));
    const QString relative = dir.filePath(QStringLiteral("relative"));
    const QString chained = dir.filePath(QStringLiteral("chained"));
    QVERIFY(::symlink(c(target).constData(), c(absolute).constData()) == 0);
    QVERIFY(::symlink("real/data", c(relative).constData()) == 0);
    QVERIFY(::symlink("relative", c(chained).constData()) == 0);

    for (const QString &link : {absolute, relative, chained}) {
        const QByteArray text = QFile::encodeName(link);
        QCOMPARE(zel::replaceFileContents(link, text), IoError{});
        QVERIFY(S_ISLNK(statOf(link).st_mode));
        QCOMPARE(fileContent(target), text);
    }
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("data")});

    // A link to a file yet to be made creates that file.
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    QVERIFY(::symlink("real/new", c(dangling).constData()) == 0);
    QCOMPARE(zel::replaceFileContents(dangling, "made"), IoError{});
    QVERIFY(S_ISLNK(statOf(dangling).st_mode));
    QCOMPARE(fileContent(dir.filePath(QStringLiteral("real/new"))), QByteArray("made"));
}

void tst_FileWrite::failures_data()
{
    QTest::addColumn<QString>("name"); // relative to a directory holding "dir/", "file" and "loop"
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("osError");

    QTest::newRow("missing directory") << QStringLiteral("gone/out") << int(IoError::InvalidFilename) << 0;
    QTest::newRow("a directory") << QStringLiteral("dir") << int(IoError::FileAccessDenied) << 0;
    QTest::newRow("a directory, slash") << QStringLiteral("dir/") << int(IoError::FileAccessDenied) << 0;
    QTest::newRow("under a file") << QStringLiteral("file/out") << int(IoError::InvalidFilename) << 0;
    QTest::newRow("link loop") << QStringLiteral("loop") << int(IoError::System) << ELOOP;
    QTest::newRow("link to a missing directory") << QStringLiteral("lost") << int(IoError::InvalidFilename) << 0;
    QTest::newRow("name too long") << QString(300, QLatin1Char('n')) << int(IoError::InvalidFilename) << 0;
}

void tst_FileWrite::failures()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(int, osError);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir")));
    writeFile(dir.filePath(QStringLiteral("file")), "kept");
    QVERIFY(::symlink("loop", c(dir.filePath(QStringLiteral("loop"))).constData()) == 0);
    QVERIFY(::symlink("gone/x", c(dir.filePath(QStringLiteral("lost"))).constData()) == 0);
    const QStringList before = entries(dir.path());

    QCOMPARE(zel::checkSaveTarget(dir.filePath(name)), (IoError{IoError::Code(code), osError}));
    QCOMPARE(zel::replaceFileContents(dir.filePath(name), "data"), (IoError{IoError::Code(code), osError}));
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(entries(dir.filePath(QStringLiteral("dir"))), QStringList());
    QCOMPARE(fileContent(dir.filePath(QStringLiteral("file"))), QByteArray("kept"));
}

void tst_FileWrite::longName()
{
    // The file beside the target must fit the name limit too.
    QTemporaryDir dir;
    const QString name(255, QLatin1Char('n'));
    QCOMPARE(zel::replaceFileContents(dir.filePath(name), "a"), IoError{});
    QCOMPARE(zel::replaceFileContents(dir.filePath(name), "b"), IoError{});
    QCOMPARE(fileContent(dir.filePath(name)), QByteArray("b"));
    QCOMPARE(entries(dir.path()), QStringList{name});
}

void tst_FileWrite::specialFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe with a reader") << "fifo";
    QTest::newRow("terminal") << "terminal";
    QTest::newRow("socket") << "socket";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a pipe") << "link";
}

void tst_FileWrite::specialFiles()
{
    // Only a regular file is written: a terminal would take the bytes as
    // input, a pipe may block, and none of them is replaced by a plain file.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("target"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    int held = -1;
    const auto release = qScopeGuard([&] { if (held >= 0) ::close(held); });
    if (kind == QLatin1String("fifo") || kind == QLatin1String("link")) {
        QVERIFY(::mkfifo(c(fifo).constData(), 0600) == 0);
        held = ::open(c(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(held >= 0);
        path = fifo;
        if (kind == QLatin1String("link")) {
            path = dir.filePath(QStringLiteral("link"));
            QVERIFY(::symlink("fifo", c(path).constData()) == 0);
        }
    } else if (kind == QLatin1String("terminal")) {
        held = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(held >= 0 && ::grantpt(held) == 0 && ::unlockpt(held) == 0);
        path = QFile::decodeName(::ptsname(held));
    } else if (kind == QLatin1String("socket")) {
        held = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = c(path);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(held, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    } else {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    }
    const struct stat before = statOf(path);
    const QStringList entriesBefore = entries(dir.path());

    zel::SaveRefusal refusal = zel::SaveRefusal::None;
    QCOMPARE(zel::checkSaveTarget(path, &refusal), IoError{IoError::FileAccessDenied});
    QCOMPARE(refusal, zel::SaveRefusal::NotAFile);
    QCOMPARE(zel::replaceFileContents(path, "not for a device"), IoError{IoError::FileAccessDenied});
    QCOMPARE(zel::saveConversation(path, allByteValues(16)), IoError{IoError::FileAccessDenied});
    QCOMPARE(zel::writeConfigFile(path, 3), IoError{IoError::FileAccessDenied});

    QCOMPARE(statOf(path).st_mode, before.st_mode);
    QCOMPARE(statOf(path).st_ino, before.st_ino);
    QCOMPARE(entries(dir.path()), entriesBefore);
    if (kind != QLatin1String("socket") && kind != QLatin1String("folder")) {
        char got[64];
        QVERIFY(::read(held, got, sizeof got) <= 0); // nothing arrived
    }
}

void tst_FileWrite::linksInSharedFolders_data()
{
    QTest::addColumn<bool>("sharedFolder"); // sticky and world-writable, as /tmp
    QTest::addColumn<bool>("foreignFolder"); // the folder belongs to nobody
    QTest::addColumn<bool>("foreignLink");   // the link belongs to nobody
    QTest::addColumn<bool>("followed");

    QTest::newRow("own link in a shared folder") << true << false << false << true;
    QTest::newRow("another user's link in a shared folder") << true << false << true << false;
    QTest::newRow("the folder owner's link in a shared folder") << true << true << true << true;
    QTest::newRow("another user's link in a private folder") << false << false << true << true;
}

// A link planted in a shared folder must not aim a save at a file of the
// user who saves, as the kernel's protected_symlinks rule has it, whether or
// not this system enforces the rule.
void tst_FileWrite::linksInSharedFolders()
{
    QFETCH(bool, sharedFolder);
    QFETCH(bool, foreignFolder);
    QFETCH(bool, foreignLink);
    QFETCH(bool, followed);
    if ((foreignFolder || foreignLink) && !zel::test::runningAsRoot())
        QSKIP("only root may hand a link or a folder to another user");

    QTemporaryDir dir;
    QVERIFY(::chmod(c(dir.path()).constData(), 0755) == 0);
    const QString protectedFile = dir.filePath(QStringLiteral("protected"));
    writeFile(protectedFile, "keep me");
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    QVERIFY(::chmod(c(shared).constData(), sharedFolder ? 01777 : 0755) == 0);
    if (foreignFolder)
        QVERIFY(::chown(c(shared).constData(), 65534, 65534) == 0);
    const QString link = shared + QStringLiteral("/run.bin");
    QVERIFY(::symlink(c(protectedFile).constData(), c(link).constData()) == 0);
    if (foreignLink)
        QVERIFY(::lchown(c(link).constData(), 65534, 65534) == 0);

    zel::SaveRefusal refusal = zel::SaveRefusal::None;
    if (followed) {
        QCOMPARE(zel::checkSaveTarget(link, &refusal), IoError{});
        QCOMPARE(zel::saveConversation(link, allByteValues(4)), IoError{});
        QCOMPARE(fileContent(protectedFile), asBytes(allByteValues(4)));
    } else {
        QCOMPARE(zel::checkSaveTarget(link, &refusal), IoError{IoError::FileAccessDenied});
        QCOMPARE(refusal, zel::SaveRefusal::ForeignLink);
        QCOMPARE(zel::saveConversation(link, allByteValues(4)), IoError{IoError::FileAccessDenied});
        QCOMPARE(zel::writeConfigFile(link, 4), IoError{IoError::FileAccessDenied});
        QCOMPARE(fileContent(protectedFile), QByteArray("keep me"));
    }
    // Reading follows links by the same rule.
    QByteArray read;
    QCOMPARE(zel::readConversation(link, 16, read), followed ? IoError{} : IoError{IoError::FileAccessDenied});
    QCOMPARE(read, followed ? asBytes(allByteValues(4)) : QByteArray());
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QCOMPARE(entries(shared), QStringList{QStringLiteral("run.bin")});
}

void tst_FileWrite::diskFull_data()
{
    QTest::addColumn<bool>("config");
    QTest::newRow("Config.ini") << true;
    QTest::newRow("conversation") << false;
}

void tst_FileWrite::diskFull()
{
    QFETCH(bool, config);
    QTemporaryDir dir;
    const SmallTmpfs tmpfs(dir.path(), 64);
    if (!tmpfs.mounted())
        QSKIP(qPrintable(tmpfs.whyNot()));

    const QString path = dir.filePath(QStringLiteral("target"));
    writeFile(path, "7\r\n");
    QVERIFY(tmpfs.fill());
    const QStringList before = entries(dir.path());

    const IoError error = config ? zel::writeConfigFile(path, 12)
                                 : zel::saveConversation(path, allByteValues(2048));
    QCOMPARE(error, IoError{IoError::DiskFull});
    QCOMPARE(fileContent(path), QByteArray("7\r\n"));
    QCOMPARE(entries(dir.path()), before);
}

void tst_FileWrite::readOnlyFile()
{
    ZEL_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    writeFile(path, "as it was");
    QVERIFY(::chmod(c(path).constData(), 0444) == 0);
    QCOMPARE(zel::replaceFileContents(path, "new"), IoError{IoError::FileAccessDenied});
    QCOMPARE(fileContent(path), QByteArray("as it was"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out")});
}

void tst_FileWrite::readOnlyDirectory()
{
    // A writable file in a directory that takes no new names: written in
    // place, as a plain open would; a new name there is refused.
    ZEL_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    writeFile(path, "a longer old text");
    QVERIFY(::chmod(c(dir.path()).constData(), 0555) == 0);
    const auto restore = qScopeGuard([&] { ::chmod(c(dir.path()).constData(), 0755); });

    QCOMPARE(zel::replaceFileContents(path, "new"), IoError{});
    QCOMPARE(fileContent(path), QByteArray("new"));
    QCOMPARE(zel::replaceFileContents(dir.filePath(QStringLiteral("other")), "x"),
             IoError{IoError::FileAccessDenied});
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out")});
}

void tst_FileWrite::conversation_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("size");

    QTest::newRow("nothing captured, new file") << QByteArray() << 0;
    QTest::newRow("nothing captured, over a file") << QByteArray(3000, 'o') << 0;
    QTest::newRow("one byte") << QByteArray() << 1;
    QTest::newRow("a dump over a longer file") << QByteArray(3000, 'o') << 1026;
    QTest::newRow("full capture") << QByteArray("short") << 2048;
}

void tst_FileWrite::conversation()
{
    QFETCH(QByteArray, old);
    QFETCH(int, size);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rozmowa"));
    if (!old.isEmpty())
        writeFile(path, old);
    const std::vector<uint8_t> bytes = allByteValues(size_t(size));
    QCOMPARE(zel::saveConversation(path, bytes), IoError{});
    QCOMPARE(fileContent(path), asBytes(bytes));

    // The second save to the same name replaces the first.
    const std::vector<uint8_t> again(7, 0xa5);
    QCOMPARE(zel::saveConversation(path, again), IoError{});
    QCOMPARE(fileContent(path), asBytes(again));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("rozmowa")});
}

void tst_FileWrite::conversationReadOnly()
{
    ZEL_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rozmowa.bin"));
    writeFile(path, "earlier capture");
    QVERIFY(::chmod(c(path).constData(), 0444) == 0);
    QCOMPARE(zel::saveConversation(path, allByteValues(2048)), IoError{IoError::FileAccessDenied});
    QCOMPARE(fileContent(path), QByteArray("earlier capture"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("rozmowa.bin")});
}

void tst_FileWrite::interruptedSave()
{
    // A save killed half-way, as by a power cut: here the file size limit
    // stops it with SIGXFSZ in the middle of writing the new content.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rozmowa.bin"));
    writeFile(path, "earlier capture");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit noCore = {0, 0};
        const rlimit small = {4096, 4096};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        zel::replaceFileContents(path, QByteArray(1 << 16, 'n'));
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, "the save was not cut off");
    QCOMPARE(fileContent(path), QByteArray("earlier capture"));
    const QStringList left = entries(dir.path());
    QCOMPARE(left.size(), 2);

    // The next save of the same file takes the leftover away.
    QCOMPARE(zel::replaceFileContents(path, "next"), IoError{});
    QCOMPARE(fileContent(path), QByteArray("next"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("rozmowa.bin")});
}

void tst_FileWrite::leftovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, locked (a save still writing it), folder, link, foreign
    QTest::addColumn<bool>("removed");

    const QString pattern = QStringLiteral(".rozmowa.bin.Qw3rT9.zelvanor-tmp");
    QTest::newRow("left by an earlier save") << pattern << "file" << true;
    QTest::newRow("a save still writing") << pattern << "locked" << false;
    QTest::newRow("a folder") << pattern << "folder" << false;
    QTest::newRow("a link") << pattern << "link" << false;
    QTest::newRow("another user's") << pattern << "foreign" << false;
    QTest::newRow("another file's") << QStringLiteral(".rozmowa.bix.Qw3rT9.zelvanor-tmp") << "file" << false;
    QTest::newRow("a name that only begins alike")
        << QStringLiteral(".rozmowa.bin.old.Qw3rT9.zelvanor-tmp") << "file" << false;
    QTest::newRow("five random letters") << QStringLiteral(".rozmowa.bin.Qw3rT.zelvanor-tmp") << "file" << false;
    QTest::newRow("not a random letter") << QStringLiteral(".rozmowa.bin.Qw3r-9.zelvanor-tmp") << "file" << false;
    QTest::newRow("more after the tail") << pattern + QLatin1Char('~') << "file" << false;
    QTest::newRow("not hidden") << pattern.mid(1) << "file" << false;
    QTest::newRow("an earlier kind of name") << QStringLiteral(".rozmowa.bin.k3j9x0a1") << "file" << false;
}

void tst_FileWrite::leftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rozmowa.bin"));
    const QString other = dir.filePath(name);
    const QString linked = dir.filePath(QStringLiteral("linked"));
    int lockFd = -1;
    const auto unlock = qScopeGuard([&] { if (lockFd >= 0) ::close(lockFd); });
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(name));
    } else if (kind == QLatin1String("link")) {
        writeFile(linked, "linked");
        QVERIFY(::symlink("linked", c(other).constData()) == 0);
    } else {
        writeFile(other, "partial");
    }
    if (kind == QLatin1String("locked")) {
        lockFd = ::open(c(other).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(lockFd >= 0 && ::flock(lockFd, LOCK_EX) == 0);
    }
    if (kind == QLatin1String("foreign")) {
        if (!zel::test::runningAsRoot())
            QSKIP("only root may hand a file to another user");
        QVERIFY(::chown(c(other).constData(), 65534, 65534) == 0);
    }
    const QStringList before = entries(dir.path());

    QCOMPARE(zel::replaceFileContents(path, "new"), IoError{});
    QCOMPARE(fileContent(path), QByteArray("new"));
    QStringList expected = before;
    if (removed)
        expected.removeOne(name);
    if (!before.contains(QStringLiteral("rozmowa.bin")))
        expected.append(QStringLiteral("rozmowa.bin"));
    expected.sort();
    QStringList after = entries(dir.path());
    after.sort();
    QCOMPARE(after, expected);
    if (kind == QLatin1String("link"))
        QCOMPARE(fileContent(linked), QByteArray("linked"));
}

QTEST_GUILESS_MAIN(tst_FileWrite)
#include "tst_filewrite.moc"
