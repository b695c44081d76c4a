// SPDX-License-Identifier: MIT
// Start-up of the main window: Config.ini read, port opened, and the
// messages that come before the window, in their order.
#include "app/reports.h"
#include "app/unit1.h"
#include "fakeport.h"
#include "modaldriver.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>


class tst_Startup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void configAndPort_data();
    void configAndPort();
    void titleFollowsExecutableName();
    void commandsWithoutPortGoNowhere();
    void closingReleasesPort();
};

void tst_Startup::configAndPort_data()
{
    QTest::addColumn<QByteArray>("config"); // "<none>": no file at all
    QTest::addColumn<QString>("caption");   // of the one box expected, empty for none
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<int>("portNumber");

    QTest::newRow("no file") << QByteArray("<none>") << "zelvanor" << "File not found." << false << 0;
    QTest::newRow("invalid number") << QByteArray("12abc\r\n") << "zelvanor" << "Invalid numeric input." << false << 0;
    // An empty file is port 0: COM0 has no device.
    QTest::newRow("empty file") << QByteArray("") << "Error"
                                << QString::fromUtf8("Niewłaściwa nazwa portu COM0 lub jest on aktywny ") << false << 0;
    // A pipe without a writer once held start-up in open(), deaf to signals.
    QTest::newRow("a named pipe") << QByteArray("<fifo>") << "zelvanor" << "File access denied." << false << 0;
    QTest::newRow("port 1 present") << QByteArray("1\r\n") << "" << "" << true << 1;
    QTest::newRow("port 7 absent") << QByteArray("7\r\n") << "Error"
                                   << QString::fromUtf8("Niewłaściwa nazwa portu COM7 lub jest on aktywny ") << false << 7;
}

void tst_Startup::configAndPort()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(bool, portOpen);
    QFETCH(int, portNumber);

    QTemporaryDir dir;
    FakePort port(dir.path(), 1);
    if (config == "<fifo>") {
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Config.ini"))).constData(), 0600) == 0);
    } else if (config != "<none>") {
        QFile f(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
    }
    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    form.show();

    if (caption.isEmpty()) {
        QVERIFY(driver.boxes.isEmpty());
    } else {
        QCOMPARE(driver.boxes.size(), 1);
        const ModalDriver::Box &box = driver.boxes.constFirst();
        QCOMPARE(box.caption, caption);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!box.mainWindowShown);
        // Wide enough for its caption beside the title bar's buttons.
        QVERIFY2(box.width >= zel::captionRoom(caption, QApplication::font("QMessageBox")),
                 qPrintable(QString::number(box.width)));
    }
    QCOMPARE(form.Link.isOpen(), portOpen);
    QCOMPARE(int(form.PortNumber), portNumber);
    QCOMPARE(form.windowTitle(), QStringLiteral("Zelvanor"));
    QCOMPARE(form.size(), QSize(527, 380));
    QCOMPARE(form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit2"))->blockCount(), 235);
}

void tst_Startup::titleFollowsExecutableName()
{
    QTemporaryDir dir;
    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("PortTool.exe")));
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes.constFirst().caption, QStringLiteral("Porttool"));
}

void tst_Startup::commandsWithoutPortGoNowhere()
{
    QTemporaryDir dir;
    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    form.show();
    QSignalSpy ended(&form.Acquisition, &zel::Acquisition::captureEnded);
    form.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QVERIFY(ended.wait(3000));
    QCOMPARE(form.Acquisition.CaptureCount, 0u);
    const QString events = form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText();
    QCOMPARE(events.split(QLatin1Char('\n')), QStringList(1020, QStringLiteral("Nothing")));
    QCOMPARE(driver.boxes.size(), 1); // only the missing file at start-up
}

void tst_Startup::closingReleasesPort()
{
    QTemporaryDir dir;
    FakePort port(dir.path(), 1);
    QFile f(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\r\n");
    f.close();
    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    form.show();
    QVERIFY(form.Link.isOpen());
    QVERIFY(form.close());
    QVERIFY(!form.Link.isOpen());
    // Released: another open of the same port succeeds.
    zel::PortLink other(dir.path());
    QVERIFY(other.OpenPort(1));
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
