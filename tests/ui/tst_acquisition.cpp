// SPDX-License-Identifier: MIT
// "Get I2C" and "Start" end to end: the real window and its timers against
// the simulated board on a pseudo-terminal.
#include "analysis/decoder.h"
#include "analysis/listing.h"
#include "app/unit1.h"
#include "toolrig.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using zel::Acquisition;
using zel::SimBoard;


class tst_Acquisition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeReplyIsShown();
    void repliesOfAMisbehavingBoard_data();
    void repliesOfAMisbehavingBoard();
    void secondGetWhileWaitingKeepsSchedule();
    void getWhileCollectingRestarts();
    void startDuringAcquisitionChangesNothing();
    void staleInputIsDiscarded();
    void savedConversationDecodesAsShown();
};

void tst_Acquisition::wholeReplyIsShown()
{
    ToolRig rig;
    QVERIFY(rig.start());
    rig.getI2C();
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Waiting);
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Done);
    QCOMPARE(rig.acq().Tag, 2);
    QCOMPARE(rig.board.commandsReceived(), QList<uint8_t>{zel::CmdGetI2C});
    QCOMPARE(rig.captured(), exampleDump());

    const QStringList events = rig.events();
    QCOMPARE(events.size(), 1018);
    QCOMPARE(events.mid(0, 6), (QStringList{"I2C Start", "I2C &HA0 Ack", "I2C &H33 Nack", "I2C Stop",
                                            "Buffer Full", "Nothing"}));
    QCOMPARE(rig.text("Label1"), QStringLiteral("PC = 123"));
    QCOMPARE(rig.text("L_R19"), QStringLiteral("R19 = 18"));
    QCOMPARE(rig.text("L_R20"), QStringLiteral("R20 = 160"));
    QCOMPARE(rig.text("L_R21"), QStringLiteral("R21 = 4"));
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
    auto *label2 = rig.form->findChild<QLabel *>(QStringLiteral("Label2"));
    QCOMPARE(label2->palette().color(QPalette::WindowText), QColor(0, 200, 0));

    // Line 61 is marked and stands at the top of the listing view.
    auto *view = rig.form->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit2"));
    QCOMPARE(view->document()->findBlockByNumber(61).text(), QStringLiteral("-->  bst R19, 2"));
    QCOMPARE(view->verticalScrollBar()->value(), 61);
    QCOMPARE(view->document()->blockCount(), 235);
}

void tst_Acquisition::repliesOfAMisbehavingBoard_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("minCount"); // bytes captured, as a range: the line is timed
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("firstEvent");

    // Nothing arrives: every offset reads 0.
    QTest::newRow("silent") << QStringList{"--silent"} << 0 << 0 << "CRC Error" << "Nothing";
    // Missing offsets read 0: the checksum byte is gone.
    QTest::newRow("short") << QStringList{"--bytes", "500"} << 500 << 500 << "CRC Error" << "I2C Start";
    // Stray bytes come first and shift every field of the dump.
    QTest::newRow("stray bytes first") << QStringList{"--stray", "3"} << 1029 << 1029 << "CRC Error" << "";
    // Bytes past the dump change nothing.
    QTest::newRow("long") << QStringList{"--extra", "300"} << 1326 << 1326 << "CRC Ok" << "I2C Start";
    QTest::newRow("bad checksum") << QStringList{"--bad-checksum"} << 1026 << 1026 << "CRC Error" << "I2C Start";
    // Begins 300 ms after the command and ends about 940 ms after it, just
    // before the last poll: every byte counts, so the polls must be close.
    QTest::newRow("late, ends just in time") << QStringList{"--delay", "300"} << 1026 << 1026 << "CRC Ok" << "I2C Start";
    // Begins 600 ms after the command: its tail comes after the last poll.
    QTest::newRow("late") << QStringList{"--delay", "600"} << 400 << 1000 << "CRC Error" << "I2C Start";
}

void tst_Acquisition::repliesOfAMisbehavingBoard()
{
    QFETCH(QStringList, options);
    QFETCH(int, minCount);
    QFETCH(int, maxCount);
    QFETCH(QString, verdict);
    QFETCH(QString, firstEvent);

    ToolRig rig;
    QVERIFY2(rig.start(options), qPrintable(rig.board.errorString()));
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    const int count = int(rig.acq().CaptureCount);
    QVERIFY2(count >= minCount && count <= maxCount, qPrintable(QString::number(count)));
    QVERIFY(std::all_of(rig.acq().CaptureBuffer.begin() + count, rig.acq().CaptureBuffer.end(),
                        [](uint8_t b) { return b == 0; }));
    QCOMPARE(rig.text("Label2"), verdict);
    // What is shown is the decode of what arrived, whatever it is.
    const zel::DecodedDump expected = zel::decodeDump(
        std::span<const uint8_t, zel::dump::Size>(rig.acq().CaptureBuffer.data(), zel::dump::Size));
    QCOMPARE(rig.events(), expected.events);
    if (!firstEvent.isEmpty())
        QCOMPARE(rig.events().value(0), firstEvent);
}

void tst_Acquisition::secondGetWhileWaitingKeepsSchedule()
{
    ToolRig rig;
    QVERIFY(rig.start());
    rig.getI2C();
    // Part of the first reply arrives before the second click's flush.
    QTest::qWait(250);
    rig.getI2C();
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Waiting);
    QCOMPARE(rig.acq().CaptureCount, 0u);
    // The phase timer was not restarted: its tick is due within 250 ms.
    QVERIFY2(rig.acq().Timer2.remainingTime() <= 300, qPrintable(QString::number(rig.acq().Timer2.remainingTime())));
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Done);
    // The capture starts inside the first reply, past what the flush discarded.
    const QByteArray got = rig.captured();
    QVERIFY(got.size() > 100);
    const qsizetype at = exampleDump().indexOf(got.left(16));
    QVERIFY2(at > 0, qPrintable(QString::number(at)));
    QCOMPARE(rig.board.commandsReceived(), (QList<uint8_t>{zel::CmdGetI2C, zel::CmdGetI2C}));
}

void tst_Acquisition::getWhileCollectingRestarts()
{
    ToolRig rig;
    QVERIFY(rig.start());
    rig.getI2C();
    QTRY_COMPARE_WITH_TIMEOUT(rig.acq().phase(), Acquisition::Phase::Collecting, 2000);
    QVERIFY(rig.board.waitForReplies(1)); // the first reply is out
    QTest::qWait(20);
    rig.getI2C();
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Restarted);
    QCOMPARE(rig.acq().CaptureCount, 0u);
    QVERIFY(rig.waitForEnd(3000));
    // The restarted capture holds the whole second reply from its start.
    QCOMPARE(rig.captured(), exampleDump());
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
}

void tst_Acquisition::startDuringAcquisitionChangesNothing()
{
    ToolRig rig;
    QVERIFY(rig.start());
    rig.getI2C();
    QTRY_COMPARE_WITH_TIMEOUT(rig.acq().phase(), Acquisition::Phase::Collecting, 2000);
    const int remaining = rig.acq().Timer2.remainingTime();
    rig.clickStart();
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Collecting);
    QVERIFY(rig.acq().Timer2.remainingTime() <= remaining);
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.captured(), exampleDump());
    QCOMPARE(rig.board.commandsReceived(), (QList<uint8_t>{zel::CmdGetI2C, zel::CmdStart}));
}

void tst_Acquisition::staleInputIsDiscarded()
{
    // A second of flood waits unread when "Get I2C" is clicked.
    ToolRig rig;
    QVERIFY(rig.start({"--flood-seconds", "1"}));
    QTest::qWait(1300);
    QVERIFY(rig.form->Link.isOpen());
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.captured(), exampleDump());
}

void tst_Acquisition::savedConversationDecodesAsShown()
{
    // A scenario of the board, saved with Zapisz, then read back by the
    // command-line decoder: the same texts as the window.
    ToolRig rig;
    QVERIFY(rig.start({"--scenario", "temperature"}));
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    const QString path = rig.dir.filePath(QStringLiteral("rozmowa.bin"));
    rig.driver.saveAs(path);
    rig.click("Zapisz");
    QVERIFY(rig.driver.boxes.isEmpty());

    QProcess decode;
    decode.start(QStringLiteral(ZELVANOR_DECODE), {path});
    QVERIFY(decode.waitForFinished(10000));
    QCOMPARE(decode.exitCode(), 0);
    QStringList expected = rig.events();
    for (const char *label : {"Label1", "L_R19", "L_R20", "L_R21", "Label2"})
        expected << rig.text(label);
    QCOMPARE(QString::fromUtf8(decode.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
}

QTEST_MAIN(tst_Acquisition)
#include "tst_acquisition.moc"
