// SPDX-License-Identifier: MIT
// End to end: zelvanor-capture and the window against the open board's
// firmware running under simavr on a pseudo-terminal, the bus playing a
// scenario after each "Start".

#include "analysis/decoder.h"
#include "analysis/openboard.h"
#include "app/showncapture.h"
#include "app/firmwarewindow.h"
#include "simboard.h"
#include "toolrig.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using namespace zel;

namespace {

QString avrsim() { return QStringLiteral(ZELVANOR_AVRSIM); }

// The event lines zelvanor-decode gives for the simulated board's dump of
// the scenario: what a capture of it has to show.
QStringList expectedEvents(const QString &scenario)
{
    QProcess sim;
    sim.start(SimBoard::program(), {QStringLiteral("--write-dump"), QStringLiteral("-"), QStringLiteral("--scenario"), scenario});
    sim.waitForFinished(30000);
    const QByteArray bytes = sim.readAllStandardOutput();
    if (bytes.size() != qsizetype(dump::Size))
        return {};
    std::array<uint8_t, dump::Size> d{};
    std::copy_n(reinterpret_cast<const uint8_t *>(bytes.constData()), dump::Size, d.begin());
    return decodeDump(d).events;
}

// The original board's reply of the worked example, written to a file.
QString originalDump(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(exampleDump());
    return path;
}

} // namespace

class TestOpenBoardE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void capture_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("bus");
        QTest::newRow("eeprom, 100 kHz") << SimBoard::scenarioFile(QStringLiteral("eeprom")) << QStringList{};
        QTest::newRow("clock, 400 kHz") << SimBoard::scenarioFile(QStringLiteral("clock"))
                                        << QStringList{QStringLiteral("--clock"), QStringLiteral("400000")};
        QTest::newRow("power, Fast-mode minimum") << SimBoard::scenarioFile(QStringLiteral("power"))
                                                  << QStringList{QStringLiteral("--fast-minimum")};
    }

    // zelvanor-capture --start: "Start" and "Get I2C" back to back.
    void capture()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, bus);
        QTemporaryDir dir;
        SimBoard board;
        board.setProgram(avrsim());
        const QString port = dir.filePath(QStringLiteral("ports/COM1"));
        QVERIFY2(board.start(port, QStringList{QStringLiteral("--scenario"), scenario} + bus), qPrintable(board.errorString()));

        QProcess tool;
        tool.start(QStringLiteral(ZELVANOR_CAPTURE), {QStringLiteral("--port"), port, QStringLiteral("--start")});
        QVERIFY(tool.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(tool.exitCode() == 0, qPrintable(err));
        QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("CRC Ok"));
        const QStringList want = expectedEvents(scenario);
        QVERIFY(!want.isEmpty());
        QCOMPARE(lines.mid(0, want.size()), want);
        QCOMPARE(lines.mid(want.size() + 1, 2), (QStringList{QStringLiteral("R19 = 79"), QStringLiteral("R20 = 66")}));
        QCOMPARE(board.commandsReceived(), (QList<uint8_t>{0x55, 0x17}));
    }

    // --repeat with --start-each: every capture is armed afresh, so each one
    // holds the scenario the bus played after its own "Start".
    void repeatStartsEach()
    {
        const QString scenario = SimBoard::scenarioFile(QStringLiteral("eeprom"));
        QTemporaryDir dir;
        SimBoard board;
        board.setProgram(avrsim());
        const QString port = dir.filePath(QStringLiteral("ports/COM1"));
        QVERIFY2(board.start(port, QStringList{QStringLiteral("--scenario"), scenario}), qPrintable(board.errorString()));

        QProcess tool;
        tool.start(QStringLiteral(ZELVANOR_CAPTURE),
                   {QStringLiteral("--port"), port, QStringLiteral("--start-each"), QStringLiteral("--repeat"), QStringLiteral("2")});
        QVERIFY(tool.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(tool.exitCode() == 0, qPrintable(err));
        const QStringList want = expectedEvents(scenario);
        QVERIFY(!want.isEmpty());
        QList<QStringList> captures;
        for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("# capture")))
                captures.append(QStringList{});
            else if (!captures.isEmpty())
                captures.last() << line;
        }
        QCOMPARE(captures.size(), 2);
        for (const QStringList &lines : captures) {
            QCOMPARE(lines.mid(0, want.size()), want);
            QCOMPARE(lines.last(), QStringLiteral("CRC Ok"));
        }
        QCOMPARE(board.commandsReceived(), (QList<uint8_t>{0x55, 0x17, 0x55, 0x17}));
    }

    // The window: "Start", then "Get I2C".
    void window()
    {
        ToolRig rig;
        rig.board.setProgram(avrsim());
        const QString scenario = SimBoard::scenarioFile(QStringLiteral("temperature"));
        QVERIFY(rig.start({QStringLiteral("--scenario"), scenario, QStringLiteral("--clock"), QStringLiteral("400000")}));
        rig.clickStart();
        QVERIFY(rig.board.waitForCommands(1));
        rig.getI2C();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
        QCOMPARE(rig.events(), expectedEvents(scenario));
        QCOMPARE(rig.text("L_R19"), QStringLiteral("R19 = 79"));
        QCOMPARE(rig.text("L_R20"), QStringLiteral("R20 = 66"));
        // The main window's listing stays the original board's: this PC is
        // none of its.
        QVERIFY2(rig.text("Label1").contains(QStringLiteral("Nieobsługiwana")), qPrintable(rig.text("Label1")));

        // "Firmware płytki" marks the open firmware's line instead.
        ShownCapture *menu = rig.form->findChild<ShownCapture *>();
        menu->showFirmware();
        TFormFirmware *fw = menu->firmwareWindow();
        QVERIFY(fw && fw->isVisible());
        QCOMPARE(fw->windowTitle(), QStringLiteral("Firmware płytki"));
        QVERIFY(fw->markedLine() > 0);
        QCOMPARE(openboard::listing().at(fw->markedLine() - 1), QStringLiteral("idle_window:"));
        QVERIFY2(fw->status().contains(QStringLiteral("przy wolnej magistrali")), qPrintable(fw->status()));
        QVERIFY(!fw->geometry().intersects(rig.form->frameGeometry()) || QGuiApplication::platformName() == QLatin1String("offscreen"));

        // A dump of the original board, opened from a file: the window says so.
        QVERIFY(menu->reopen(originalDump(rig.dir.filePath(QStringLiteral("original.bin")))));
        QCOMPARE(fw->markedLine(), -1);
        QVERIFY2(fw->status().startsWith(QStringLiteral("Ten zrzut nie pochodzi z otwartej płytki")), qPrintable(fw->status()));
    }
};

QTEST_MAIN(TestOpenBoardE2e)
#include "tst_openboard_e2e.moc"
