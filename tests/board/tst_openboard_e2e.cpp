// SPDX-License-Identifier: MIT
// End to end: zelvanor-capture and the window against the open board's
// firmware running under simavr on a pseudo-terminal, the bus playing a
// scenario after each "Start".

#include "analysis/decoder.h"
#include "analysis/openboard.h"
#include "simboard.h"
#include "toolrig.h"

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
    }
};

QTEST_MAIN(TestOpenBoardE2e)
#include "tst_openboard_e2e.moc"
