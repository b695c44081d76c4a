// SPDX-License-Identifier: MIT
// Files that fail, through the real window: the conversation file saved with
// Zapisz and Config.ini read and saved by the settings window, on a missing
// folder, a folder in the file's place, a file nobody may write, and a full
// disk. Each failure shows its message and leaves every existing file as it was.
#include "app/unit1.h"
#include "fakeport.h"
#include "app/unit2.h"
#include "testfiles.h"
#include "toolrig.h"
#include "unprivileged.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using zel::test::Absent;
using zel::test::Device;
using zel::test::fileContent;
using zel::test::SmallTmpfs;
using zel::test::writeFile;

namespace {

QByteArray shown(const QByteArray &content)
{
    if (content.startsWith('<') || content.size() <= 24)
        return content.isEmpty() ? QByteArray("<empty>") : content;
    return QByteArray::number(content.size()) + " bytes";
}

// The save dialog answered with path, as a user types it.
void save(ToolRig &rig, const QString &path)
{
    rig.driver.saveAs(path);
    rig.click("Zapisz");
}

void verifyReport(const ModalDriver &driver, int count, const QString &text)
{
    QCOMPARE(driver.boxes.size(), count);
    const ModalDriver::Box &box = driver.boxes.constLast();
    QCOMPARE(box.caption, QStringLiteral("zelvanor"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

} // namespace

class tst_FileFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesWhatWasCaptured();
    void conversationFailures_data();
    void conversationFailures();
    void fullFileSystem_data();
    void fullFileSystem();
    void configSaveFailures_data();
    void configSaveFailures();
    void configIsAFolderAtStartUp();
};

void tst_FileFaults::savesWhatWasCaptured()
{
    ToolRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    const QString path = rig.dir.filePath(QStringLiteral("rozmowa.bin"));
    writeFile(path, "an earlier, longer capture");

    // Nothing captured yet: the existing file is emptied.
    save(rig, path);
    QCOMPARE(fileContent(path), QByteArray());

    // The bytes as the board sent them, replacing the file again.
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.board.repliesSent(), QList<qsizetype>{exampleDump().size()});
    save(rig, path);
    QCOMPARE(fileContent(path), exampleDump());

    // A name without an extension stays without one.
    const QString bare = rig.dir.filePath(QStringLiteral("rozmowa"));
    save(rig, bare);
    QCOMPARE(fileContent(bare), exampleDump());
    QVERIFY(rig.driver.boxes.isEmpty());
    QCOMPARE(rig.driver.fileDialogs, 3);

    // The dialog offers the name chosen last.
    QCOMPARE(rig.form->SaveDialog1.dialog()->selectedFiles().value(0), bare);

    // A full capture: all 2048 bytes.
    for (size_t k = 0; k < rig.acq().CaptureBuffer.size(); ++k)
        rig.acq().CaptureBuffer[k] = uint8_t(k * 7);
    rig.acq().CaptureCount = 2048;
    save(rig, path);
    QCOMPARE(fileContent(path), rig.captured());
    QCOMPARE(fileContent(path).size(), 2048);
}

void tst_FileFaults::conversationFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("message"); // empty: no message, the save succeeds or never happens
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // "<dump>": the bytes captured

    const QByteArray earlier("an earlier capture");
    QTest::newRow("missing folder") << "missing folder" << false << "Invalid filename." << Absent << Absent;
    // The dialog opens a folder whose name is typed instead of saving over it.
    QTest::newRow("a folder typed as the name") << "folder" << false << "" << QByteArray("<folder: inside>")
                                                << QByteArray("<folder: inside>");
    // Only a regular file is written: a device would take the bytes in,
    // the board's own port as commands.
    QTest::newRow("a device") << "full device" << false << "File access denied." << Device << Device;
    QTest::newRow("the board's port") << "port" << false << "File access denied." << Device << Device;
    QTest::newRow("read-only file") << "read-only file" << true << "File access denied." << earlier << earlier;
    QTest::newRow("new file in a read-only folder") << "read-only folder" << true << "File access denied." << Absent
                                                    << Absent;
    // Writing needs no right to read: the save replaces the content.
    QTest::newRow("write-only file") << "write-only file" << true << "" << earlier << QByteArray("<dump>");
}

void tst_FileFaults::conversationFailures()
{
    QFETCH(QString, kind);
    QFETCH(bool, asNobody);
    QFETCH(QString, message);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (asNobody)
        ZEL_RUN_UNPRIVILEGED();

    ToolRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.captured(), exampleDump());

    QString path = rig.dir.filePath(QStringLiteral("rozmowa.bin"));
    QString folder = rig.dir.path();
    if (kind == QLatin1String("missing folder")) {
        folder = rig.dir.filePath(QStringLiteral("gone"));
        path = folder + QStringLiteral("/rozmowa.bin");
    } else if (kind == QLatin1String("folder")) {
        path = rig.dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(path));
        writeFile(path + QStringLiteral("/inside"), "kept");
    } else if (kind == QLatin1String("full device")) {
        path = QStringLiteral("/dev/full");
    } else if (kind == QLatin1String("port")) {
        path = rig.board.terminalPath();
    } else if (kind == QLatin1String("read-only file")) {
        writeFile(path, before);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    } else if (kind == QLatin1String("read-only folder")) {
        folder = rig.dir.filePath(QStringLiteral("locked"));
        path = folder + QStringLiteral("/rozmowa.bin");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    } else if (kind == QLatin1String("write-only file")) {
        writeFile(path, before);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    }
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (kind != QLatin1String("write-only file"))
        QCOMPARE(fileContent(path), before);

    save(rig, path);

    if (message.isEmpty())
        QVERIFY(rig.driver.boxes.isEmpty());
    else
        verifyReport(rig.driver, 1, message);
    if (kind == QLatin1String("write-only file")) {
        struct stat st{};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0200));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    }
    if (kind == QLatin1String("port")) {
        QTest::qWait(100);
        QCOMPARE(rig.board.commandsReceived(), QList<uint8_t>{zel::CmdGetI2C});
    }
    const QByteArray got = fileContent(path);
    QCOMPARE(got, after == "<dump>" ? exampleDump() : after);
    // No file left beside the target, none made in its place.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entriesBefore);
    qInfo("%s: message \"%s\", before %s, after %s", qPrintable(kind),
          qPrintable(message.isEmpty() ? QStringLiteral("none") : message), shown(before).constData(),
          shown(got).constData());
}

void tst_FileFaults::fullFileSystem_data()
{
    QTest::addColumn<bool>("config");
    QTest::newRow("conversation file") << false;
    QTest::newRow("Config.ini") << true;
}

void tst_FileFaults::fullFileSystem()
{
    QFETCH(bool, config);

    // The tool's whole folder, Config.ini and the board's link included, on
    // a file system of 64 KiB that is then filled up.
    ToolRig rig;
    const SmallTmpfs tmpfs(rig.dir.path(), 64);
    if (!tmpfs.mounted())
        QSKIP(qPrintable(tmpfs.whyNot()));
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    const QString conversation = rig.dir.filePath(QStringLiteral("rozmowa.bin"));
    const QString configPath = rig.dir.filePath(QStringLiteral("Config.ini"));
    writeFile(conversation, "an earlier capture");
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QVERIFY(tmpfs.fill());
    const QStringList entries = QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString path = config ? configPath : conversation;
    const QByteArray before = fileContent(path);

    if (config) {
        rig.click("Ustawienia");
        QVERIFY(rig.form->FormUstaw->isVisible());
        rig.form->FormUstaw->findChild<QAbstractButton *>(QStringLiteral("BBOK"))->click();
        // The save failed: the window stays open for another try.
        QVERIFY(rig.form->FormUstaw->isVisible());
        QVERIFY(rig.form->Link.isOpen());
    } else {
        save(rig, conversation);
    }
    verifyReport(rig.driver, 1, QStringLiteral("Disk full."));
    const QByteArray got = fileContent(path);
    QCOMPARE(got, before);
    QCOMPARE(fileContent(configPath), QByteArray("1\r\n"));
    QCOMPARE(fileContent(conversation), QByteArray("an earlier capture"));
    QCOMPARE(QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    qInfo("full tmpfs, %s: message \"Disk full.\", before %s, after %s", config ? "Config.ini" : "conversation file",
          shown(before).toHex(' ').constData(), shown(got).toHex(' ').constData());
}

void tst_FileFaults::configSaveFailures_data()
{
    QTest::addColumn<bool>("folderGone"); // else a folder takes Config.ini's place
    QTest::addColumn<QString>("message");
    QTest::newRow("the tool's folder gone") << true << "Invalid filename.";
    QTest::newRow("a folder in Config.ini's place") << false << "File access denied.";
}

void tst_FileFaults::configSaveFailures()
{
    QFETCH(bool, folderGone);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString configPath = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(configPath, "1\r\n");
    FakePort com1(dir.path(), 1);
    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    form.show();
    QVERIFY(driver.boxes.isEmpty());

    form.findChild<QAbstractButton *>(QStringLiteral("Ustawienia"))->click();
    QVERIFY(form.FormUstaw->isVisible());
    if (folderGone) {
        QVERIFY(QDir(dir.path()).removeRecursively());
    } else {
        QVERIFY(QFile::remove(configPath));
        QVERIFY(QDir().mkpath(configPath));
        writeFile(configPath + QStringLiteral("/inside"), "kept");
    }
    const QByteArray before = fileContent(configPath);
    form.FormUstaw->findChild<QAbstractButton *>(QStringLiteral("BBOK"))->click();

    // The port stays in use; the save failed and the window stays open.
    verifyReport(driver, 1, message);
    QVERIFY(driver.boxes.constLast().mainWindowShown);
    QCOMPARE(form.Link.PortName(), QStringLiteral("COM1"));
    QVERIFY(form.Link.isOpen());
    QVERIFY(form.FormUstaw->isVisible());
    const QByteArray after = fileContent(configPath);
    QCOMPARE(after, before);
    qInfo("Config.ini, %s: message \"%s\", before %s, after %s", QTest::currentDataTag(), qPrintable(message),
          before.constData(), after.constData());
}

void tst_FileFaults::configIsAFolderAtStartUp()
{
    QTemporaryDir dir;
    const QString configPath = dir.filePath(QStringLiteral("Config.ini"));
    QVERIFY(QDir().mkpath(configPath));
    writeFile(configPath + QStringLiteral("/inside"), "kept");
    FakePort com1(dir.path(), 1);
    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    form.show();

    // Reported before the window, which then runs without a port and cannot
    // open its settings.
    verifyReport(driver, 1, QStringLiteral("File access denied."));
    QVERIFY(!driver.boxes.constFirst().mainWindowShown);
    QVERIFY(!form.Link.isOpen());
    form.findChild<QAbstractButton *>(QStringLiteral("Ustawienia"))->click();
    verifyReport(driver, 2, QStringLiteral("File access denied."));
    QVERIFY(form.FormUstaw->isHidden());
    QCOMPARE(fileContent(configPath), QByteArray("<folder: inside>"));
}

QTEST_MAIN(tst_FileFaults)
#include "tst_filefaults.moc"
