// SPDX-License-Identifier: MIT
// What the bytes meant to the devices that sent and took them: each lens on
// the bus traffic it is made for and on traffic it cannot read, the address
// book, and the state a session keeps from one capture to the next.

#include "analysis/capturehistory.h"
#include "analysis/devices.h"
#include "analysis/events.h"
#include "analysis/filter.h"
#include "analysis/formats.h"
#include "core/devicebook.h"
#include "core/devicewatch.h"
#include "buscaptures.h"
#include "sim/scenario.h"
#include "testfiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <system_error>


using namespace zel;
using zel::test::captureOf;

namespace {

// The meaning of each transaction, one string each, in order.
QStringList meanings(DeviceSession &session, const test::Dump &d)
{
    QStringList out;
    for (const TransactionMeaning &m : session.addCapture(d))
        out << m.text();
    return out;
}

// Two chips as maps describe them: a 2-byte pointer that moves on a byte
// at a time over registers of several widths and orders, and a 1-byte
// pointer that stays on its register.
RegisterMapSet testMaps()
{
    RegisterMapSet maps;
    maps.insert(*parseRegisterMap(u"kind wide\npointer 2\nautoincrement yes\nbyteorder le\n"
                                  u"[0x0100 id 8 r reset=0x5A]\n[0x0101 count 16 rw]\nscale lsb=0.5 unit=V digits=1\n"
                                  u"[0x0103 big 24 be rw]\n[0x0106 cmd 8 w]\nfield GO 0: 0=stop; 1=go\n"));
    maps.insert(*parseRegisterMap(u"kind plain\n[0x00 temp 16 r]\nscale bits=15-4 signed lsb=0.0625 unit=°C digits=4\n"
                                  u"[0x01 conf 8 rw]\nfield ON 0: 0=off; 1=on\n"));
    return maps;
}

test::Dump scenarioDump(const QString &name)
{
    QFile f(QStringLiteral(ZELVANOR_SOURCE_DIR "/sim/scenarios/") + name + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read scenario %s", qPrintable(name));
    QString error;
    const auto scenario = sim::parseScenario(QString::fromUtf8(f.readAll()), &error);
    if (!scenario)
        qFatal("scenario %s: %s", qPrintable(name), qPrintable(error));
    return sim::buildDump(*scenario);
}

} // namespace

class tst_Devices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lenses_data();
    void lenses();
    void scenarios_data();
    void scenarios();
    void acrossCaptures();
    void honestState_data();
    void honestState();
    void busyIsNoProblem_data();
    void busyIsNoProblem();
    void book_data();
    void book();
    void bookChangeKeepsState();
    void bookFiles();
    void watchFollowsTheFile_data();
    void watchFollowsTheFile();
    void outputs();
    void mappedChips_data();
    void mappedChips();
    void mappedState();
    void jsonHoldsNoInfinity();
    void mappedHonesty_data();
    void mappedHonesty();
};

void tst_Devices::lenses_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QStringList>("expected");

    // The LM75 case that needs the pointer: written, then a repeated start
    // and the read; the next read without a pointer keeps it.
    QTest::newRow("lm75 pointer, repeated start, read")
        << QString() << QByteArray("S 90 00 S 91 19 80n P  S 91 1A 00n P")
        << QStringList{"temperature 25.5 °C", "temperature 26.0 °C"};
    QTest::newRow("lm75 below zero, whole degrees from one byte")
        << QString() << QByteArray("S 90 00 S 91 FF 80n P  S 90 00 S 91 E7 00n P  S 91 E7n P")
        << QStringList{"temperature -0.5 °C", "temperature -25.0 °C",
                       "temperature -25.0 °C (partial: 1 of the register's 2 bytes read, whole degrees only)"};
    QTest::newRow("lm75 registers")
        << QString() << QByteArray("S 90 03 50 00 P  S 90 02 S 91 4B 00n P  S 90 01 02 P  S 90 01 P  S 91 02n P")
        << QStringList{"sensor set overtemperature = 80.0 °C", "sensor hysteresis = 75.0 °C",
                       "sensor set configuration = 0x02", "sensor select configuration",
                       "sensor configuration = 0x02"};
    QTest::newRow("lm75 read before any pointer")
        << QString() << QByteArray("S 91 19 00n P")
        << QStringList{"temperature 25.0 °C (no pointer written before: taken as temperature, the power-on value)"};
    QTest::newRow("lm75 pointer past its registers")
        << QString() << QByteArray("S 90 07 S 91 12 34n P")
        << QStringList{"unreadable: pointer 0x07: an LM75 has registers 0 to 3"};

    QTest::newRow("24c02 byte write, current-address read")
        << QString() << QByteArray("S A0 10 5A P  S A0n P  S A0 P  S A1 77n P")
        << QStringList{"EEPROM write 1 byte at 0x0010: 5A", "EEPROM busy (writing)",
                       "EEPROM ready (the write has ended)", "EEPROM read 1 byte at 0x0011: 77"};
    QTest::newRow("24c02 page write across the page end")
        << QString() << QByteArray("S A0 0E 01 02 03 P  S A0 08 S A1 03 FF FF FF FF FF 01 02n P")
        << QStringList{"EEPROM write 3 bytes at 0x000E: 01 02 03 (the write crosses the end of its page: it wrapped to 0x0008)",
                       "EEPROM read 8 bytes at 0x0008: 03 FF FF FF FF FF 01 02"};
    QTest::newRow("24c02 page write longer than its page")
        << QString() << QByteArray("S A0 00 00 01 02 03 04 05 06 07 08 09 P")
        << QStringList{"EEPROM write 10 bytes at 0x0000: 00 01 02 03 04 05 06 07 08 09 (10 bytes is more than the "
                       "8-byte page: the address wrapped within the page and the first 2 were written over)"};
    QTest::newRow("24c02 read before the counter is known")
        << QString() << QByteArray("S A1 12 34n P")
        << QStringList{"EEPROM read 2 bytes at the current address: 12 34 (the address counter is not known yet, so the bytes have no place)"};
    QTest::newRow("24c02 sequential read rolls over")
        << QString() << QByteArray("S A0 FF S A1 11 22n P")
        << QStringList{"EEPROM read 2 bytes at 0x00FF: 11 22 (the read rolled over from the last byte to 0x0000)"};
    QTest::newRow("24c02 nothing answers")
        << QString() << QByteArray("S A0n P") << QStringList{"unreadable: no device answered"};
    QTest::newRow("24c16 block bits from the device address")
        << QStringLiteral("0x50 24c16") << QByteArray("S A6 20 AB P  S A0 00 S A1 00n P  S A6 20 S A7 ABn P")
        << QStringList{"EEPROM write 1 byte at 0x0320: AB", "EEPROM read 1 byte at 0x0000: 00",
                       "EEPROM read 1 byte at 0x0320: AB"};
    QTest::newRow("24c32 two-byte word address")
        << QStringLiteral("0x50 24c32 Pamięć konfiguracji") << QByteArray("S A0 01 23 44 55 P  S A0 01 S A1 66n P")
        << QStringList{"EEPROM write 2 bytes at 0x0123: 44 55",
                       "unreadable: only 1 byte of the 2-byte word address before a read"};

    QTest::newRow("ds1307 set, read one by one")
        << QString()
        << QByteArray("S D0 00 30 45 12 03 15 12 26 P  S D0 00 S D1 31n P  S D0 02 S D1 72n P  S D0 00 80 P")
        << QStringList{"clock set to 2026-12-15T12:45:30",
                       "clock read seconds = 0x31; time 2026-12-15T12:45:31 (seconds from this transaction, the rest from #1, capture 1)",
                       "clock read hours = 0x72; time 2026-12-15T12:45:31 (hours from this transaction, the rest from #2, "
                       "capture 1 and #1, capture 1)",
                       "clock write seconds = 0x80; time 2026-12-15T12:45:00 (the clock is halted; seconds from this "
                       "transaction, the rest from #1, capture 1 and #3, capture 1)"};
    QTest::newRow("ds1307 time not valid")
        << QString() << QByteArray("S D0 00 30 45 12 03 32 12 26 P")
        << QStringList{"clock write seconds = 0x30, minutes = 0x45, hours = 0x12, day = 0x03, date = 0x32, month = 0x12, "
                       "year = 0x26 (the time registers hold no valid time)"};
    QTest::newRow("ds3231 control and status by name")
        << QStringLiteral("0x68 ds3231") << QByteArray("S D0 0E 1C P  S D0 0F S D1 88n P  S D0 11 S D1 19 40n P")
        << QStringList{"clock write control = 0x1C", "clock read status = 0x88",
                       "clock read temperature MSB = 0x19, temperature LSB = 0x40; temperature 25.25 °C"};

    QTest::newRow("pcf8574 pins out and in")
        << QString() << QByteArray("S 40 F0 P  S 41 A5n P  S 40 01 02 03 P")
        << QStringList{"port write pins 1111 0000", "port pins 1010 0101",
                       "port write pins 0000 0011 (last of 3: 01 02 03)"};
    QTest::newRow("tca6408 registers")
        << QStringLiteral("0x20 tca6408") << QByteArray("S 40 03 0F P  S 40 01 A0 P  S 40 00 S 41 5Cn P")
        << QStringList{"port set configuration 0000 1111 (1 = input)", "port set output 1010 0000",
                       "port input 0101 1100"};

    QTest::newRow("registers")
        << QString() << QByteArray("S 3C 10 12 34 P  S 3C 10 S 3D 12 34n P  S 3C 05 P  S 3D 99n P  S 3D 01n P")
        << QStringList{"reg 0x10 ← 12 34", "reg 0x10 → 12 34", "reg select 0x05", "reg 0x05 → 99", "reg 0x06 → 01"};
    QTest::newRow("registers read before any select")
        << QString() << QByteArray("S 3D 01n P")
        << QStringList{"reg read 01 (no register was selected before, so the register is not known)"};

    // Bad input: a note, never a dropped transaction.
    QTest::newRow("cut mid-transaction")
        << QString() << QByteArray("S A0 10 48 65")
        << QStringList{"EEPROM write 2 bytes at 0x0010: 48 65 (not stored: an EEPROM writes only at a Stop; "
                       "the capture ends inside this transaction)"};
    QTest::newRow("began mid-transfer")
        << QString() << QByteArray("48 65n P  S A0 P")
        << QStringList{"unreadable: no address byte (the capture began inside this transfer)", "EEPROM answered"};
    QTest::newRow("buffer full inside a read")
        << QString() << QByteArray("S 90 00 S 91 19 F")
        << QStringList{"temperature 25.0 °C (partial: 1 of the register's 2 bytes read, whole degrees only; "
                       "Buffer Full: the rest was not recorded)"};
    QTest::newRow("repeated start to another address")
        << QString() << QByteArray("S 90 00 S A1 12n P")
        << QStringList{"sensor select temperature; unreadable: a repeated start to another address (0x50)"};
    QTest::newRow("data refused")
        << QString() << QByteArray("S 3C 10 12n P")
        << QStringList{"reg 0x10 ← 12 (data byte 1 was not acknowledged)"};
    // Which byte was refused: the word address or register pointer, or a
    // data byte counted after it.
    QTest::newRow("word address refused")
        << QString() << QByteArray("S A0 10n P  S A0 10 5A 6Bn P  S 3C 05n P  S 40 01 02n P")
        << QStringList{"EEPROM select 0x0010 (the word address was not acknowledged)",
                       "EEPROM write 2 bytes at 0x0010: 5A 6B (data byte 2 was not acknowledged)",
                       "reg select 0x05 (the register pointer was not acknowledged)",
                       "port write pins 0000 0010 (last of 2: 01 02) (data byte 2 was not acknowledged)"};
    QTest::newRow("24c32 second word address byte refused")
        << QStringLiteral("0x50 24c32") << QByteArray("S A0 01 23n P")
        << QStringList{"EEPROM select 0x0123 (the word address was not acknowledged)"};
}

void tst_Devices::lenses()
{
    QFETCH(QString, book);
    QFETCH(QByteArray, events);
    QFETCH(QStringList, expected);

    std::vector<DeviceBookError> errors;
    DeviceSession session(AddressBook::parse(book, &errors));
    QVERIFY(errors.empty());
    QCOMPARE(meanings(session, captureOf(events)), expected);
}

void tst_Devices::scenarios_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("state"); // a line of --format devices

    QTest::newRow("eeprom") << "eeprom"
                            << QStringList{"EEPROM write 5 bytes at 0x0010: 48 65 6C 6C 6F", "EEPROM busy (writing)",
                                           "EEPROM busy (writing)", "EEPROM ready (the write has ended)",
                                           "EEPROM read 5 bytes at 0x0010: 48 65 6C 6C 6F"}
                            << "  0010: 48 65 6C 6C 6F .. .. .. .. .. .. .. .. .. .. ..";
    QTest::newRow("temperature") << "temperature"
                                 << QStringList{"temperature 25.5 °C", "temperature 25.5 °C", "temperature 26.0 °C"}
                                 << "  temperature: 26.0 °C";
    QTest::newRow("clock") << "clock"
                           << QStringList{"clock set to 2026-12-15T12:45:30", "clock write control = 0x10",
                                          "clock reads 2026-12-15T12:45:33",
                                          "clock read seconds = 0x34; time 2026-12-15T12:45:34 (seconds from this "
                                          "transaction, the rest from #3, capture 1)"}
                           << "  time: 2026-12-15T12:45:34";
    QTest::newRow("scan") << "scan"
                          << QStringList{"unreadable: no device answered", "unreadable: no device answered",
                                         "unreadable: no device answered", "clock answered",
                                         "clock read seconds = 0x37"}
                          << "  time: not known";
}

// The simulated board's scenarios, read as they were played.
void tst_Devices::scenarios()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, expected);
    QFETCH(QString, state);

    DeviceSession session;
    QCOMPARE(meanings(session, scenarioDump(scenario)), expected);
    const QStringList states = QString::fromUtf8(session.renderStates()).split(QLatin1Char('\n'));
    QVERIFY2(states.contains(state), qPrintable(states.join(QLatin1Char('\n'))));
}

// What one capture taught stays for the next: the EEPROM's bytes, its
// counter and which bytes the latest capture changed.
void tst_Devices::acrossCaptures()
{
    DeviceSession session;
    session.addCapture(captureOf("S A0 10 48 65 6C 6C 6F P  S 90 01 S 91 00n P"));
    QCOMPARE(meanings(session, captureOf("S A1 6Fn P  S A0 11 61 P  S 91 02n P")),
             (QStringList{"EEPROM read 1 byte at 0x0015: 6F (address counter carried over from capture 1: assumed, as "
                          "the bus between captures is not recorded)",
                          "EEPROM write 1 byte at 0x0011: 61",
                          "sensor configuration = 0x02 (pointer carried over from capture 1: assumed, as the bus between "
                          "captures is not recorded)"}));

    const std::vector<DeviceReport> reports = session.reports();
    QCOMPARE(reports.size(), size_t(2));
    QCOMPARE(reports[0].device.kind, DeviceKind::Lm75);
    const DeviceReport &eeprom = reports[1];
    QCOMPARE(eeprom.device.address, uint8_t(0x50));
    QVERIFY(eeprom.device.guessed);
    QCOMPARE(eeprom.transactions, 3);
    QCOMPARE(eeprom.memory.size(), size_t(256));
    QCOMPARE(eeprom.memory[0x10], int16_t(0x48));
    QCOMPARE(eeprom.memory[0x11], int16_t(0x61));
    QCOMPARE(eeprom.memory[0x15], int16_t(0x6F));
    QCOMPARE(eeprom.memory[0x16], int16_t(-1));
    // The read of 0x15 first showed that byte; the write changed 0x11.
    QCOMPARE(eeprom.changed, (std::vector<uint32_t>{0x11, 0x15}));
    QVERIFY(eeprom.lines.contains(QStringLiteral("0010: 48 61 6C 6C 6F 6F .. .. .. .. .. .. .. .. .. ..")));

    // A capture with no traffic for it changes none of its bytes.
    session.addCapture(captureOf("S 90 00 S 91 19 00n P"));
    QVERIFY(session.reports()[1].changed.empty());
    QCOMPARE(session.captures(), 3);
}

// What the captures did not see is not made up: a transfer cut short leaves
// the device's position unknown, state from an earlier capture is said to
// be assumed, a write to a read-only register changes nothing, a partial
// register or a time pieced together says so.
void tst_Devices::honestState_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QList<QByteArray>>("captures");
    QTest::addColumn<QStringList>("expected"); // the meanings of every capture in turn
    QTest::addColumn<QString>("state");        // a line of --format devices at the end

    using Captures = QList<QByteArray>;
    QTest::newRow("eeprom read cut by Buffer Full")
        << QString() << Captures{"S A0 10 S A1 11 22 F", "S A1 33n P"}
        << QStringList{"EEPROM read 2 bytes at 0x0010: 11 22 (Buffer Full: the rest was not recorded)",
                       "EEPROM read 1 byte at the current address: 33 (the address counter is not known after #1 in "
                       "capture 1 was cut short by Buffer Full, so the bytes have no place)"}
        << "  2 of 256 bytes seen; address counter not known after #1 in capture 1 was cut short by Buffer Full";
    QTest::newRow("eeprom read acknowledged to the end of the capture")
        << QString() << Captures{"S A0 10 S A1 11 22", "S A1 33n P"}
        << QStringList{"EEPROM read 2 bytes at 0x0010: 11 22 (the capture ends inside this transaction)",
                       "EEPROM read 1 byte at the current address: 33 (the address counter is not known after #1 in "
                       "capture 1 went on past the end of the capture, so the bytes have no place)"}
        << "  2 of 256 bytes seen; address counter not known after #1 in capture 1 went on past the end of the capture";
    // The master's Nack ended the read: the counter is known, but only
    // assumed to stand while nothing was recorded.
    QTest::newRow("eeprom read ended, counter carried over")
        << QString() << Captures{"S A0 10 S A1 11 22n", "S A1 33n P"}
        << QStringList{"EEPROM read 2 bytes at 0x0010: 11 22 (the capture ends inside this transaction)",
                       "EEPROM read 1 byte at 0x0012: 33 (address counter carried over from capture 1: assumed, as "
                       "the bus between captures is not recorded)"}
        << "  3 of 256 bytes seen; address counter 0x0013";
    QTest::newRow("eeprom busy is not carried into the next capture")
        << QString() << Captures{"S A0 10 5A P", "S A0n P"}
        << QStringList{"EEPROM write 1 byte at 0x0010: 5A", "unreadable: no device answered"}
        << "  1 of 256 bytes seen; address counter 0x0011";
    QTest::newRow("lm75 pointer after a cut write")
        << QString() << Captures{"S 90 03 4B", "S 91 19 00n P"}
        << QStringList{"sensor set overtemperature = 75.0 °C (partial: 1 of the register's 2 bytes written, so its "
                       "whole value is not known; the capture ends inside this transaction)",
                       "sensor read 19 00 (the pointer is not known after #1 in capture 1 went on past the end of the "
                       "capture, so the register is not known)"}
        << "  no register read or written yet";
    QTest::newRow("clock pointer after Buffer Full")
        << QString() << Captures{"S D0 00 S D1 30 45 F", "S D1 12n P"}
        << QStringList{"clock read seconds = 0x30, minutes = 0x45 (Buffer Full: the rest was not recorded)",
                       "clock read 12 (the pointer is not known after #1 in capture 1 was cut short by Buffer Full, so "
                       "the register is not known)"}
        << "  pointer: not known";
    QTest::newRow("register pointer carried over")
        << QString() << Captures{"S 3C 05 P", "S 3D 99n P"}
        << QStringList{"reg select 0x05", "reg 0x05 → 99 (pointer carried over from capture 1: assumed, as the bus "
                                          "between captures is not recorded)"}
        << "  pointer: 0x06";
    QTest::newRow("clock seconds after 23:59:59")
        << QString() << Captures{"S D0 00 S D1 59 59 23 03 31 12 26n P", "S D0 00 00 P"}
        << QStringList{"clock reads 2026-12-31T23:59:59",
                       "clock write seconds = 0x00; time 2026-12-31T23:59:00 (seconds from this transaction, the "
                       "rest from #1, capture 1)"}
        << "  time: 2026-12-31T23:59:00";
    QTest::newRow("lm75 temperature is read-only")
        << QString() << Captures{"S 90 00 19 80 P"}
        << QStringList{"sensor write to the read-only temperature register: 19 80 (the sensor ignores it)"}
        << "  no register read or written yet";
    QTest::newRow("lm75 one byte of a two-byte limit")
        << QString() << Captures{"S 90 02 4B 00 P  S 90 02 4C P"}
        << QStringList{"sensor set hysteresis = 75.0 °C",
                       "sensor set hysteresis = 76.0 °C (partial: 1 of the register's 2 bytes written, so its whole "
                       "value is not known)"}
        << "  no register read or written yet";
    QTest::newRow("tca6408 input is read-only")
        << QStringLiteral("0x20 tca6408") << Captures{"S 40 00 FF P"}
        << QStringList{"port write to the read-only input register: FF (the port ignores it)"} << "  input: not known";
    QTest::newRow("ds3231 temperature")
        << QStringLiteral("0x68 ds3231") << Captures{"S D0 11 S D1 E7 C0n P"}
        << QStringList{"clock read temperature MSB = 0xE7, temperature LSB = 0xC0; temperature -24.25 °C"}
        << "  temperature: -24.25 °C";
    QTest::newRow("ds1307 bits it keeps at 0, day of the week 0")
        << QString() << Captures{"S D0 00 30 45 92 00 15 92 26 P"}
        << QStringList{"clock set to 2026-12-15T12:45:30 (day of the week 0x00 is outside 1 to 7; bit 7 of the hours "
                       "register is set; bit 7 of the month register is set)"}
        << "  time: 2026-12-15T12:45:30 (day of the week 0x00 is outside 1 to 7; bit 7 of the hours register is "
           "set; bit 7 of the month register is set)";
    QTest::newRow("ds1307 day of the week 8")
        << QString() << Captures{"S D0 00 30 45 12 08 15 12 26 P"}
        << QStringList{"clock set to 2026-12-15T12:45:30 (day of the week 0x08 is outside 1 to 7)"}
        << "  time: 2026-12-15T12:45:30 (day of the week 0x08 is outside 1 to 7)";
}

void tst_Devices::honestState()
{
    QFETCH(QString, book);
    QFETCH(QList<QByteArray>, captures);
    QFETCH(QStringList, expected);
    QFETCH(QString, state);

    DeviceSession session(AddressBook::parse(book));
    QStringList found;
    for (const QByteArray &events : captures)
        found += meanings(session, captureOf(events));
    QCOMPARE(found, expected);
    const QStringList states = QString::fromUtf8(session.renderStates()).split(QLatin1Char('\n'));
    QVERIFY2(states.contains(state), qPrintable(states.join(QLatin1Char('\n'))));
}

// An EEPROM polled while it writes is busy: no problem for the filter, the
// history's counts or the conditions, which still catch a device missing.
void tst_Devices::busyIsNoProblem_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QList<int>>("problems"); // the transactions "problems only" keeps
    QTest::addColumn<bool>("noDevice");
    QTest::addColumn<bool>("busy");

    QTest::newRow("polling after a write")
        << QByteArray("S A0 10 5A P  S A0n P  S A0n P  S A0 P") << QList<int>{} << false << true;
    QTest::newRow("polling and a device missing")
        << QByteArray("S A0 10 5A P  S A0n P  S 3Cn P") << QList<int>{3} << true << true;
    QTest::newRow("no write before")
        << QByteArray("S A0n P") << QList<int>{1} << true << false;
    QTest::newRow("busy, then a repeated start to a missing device")
        << QByteArray("S A0 10 5A P  S A0n S 3Cn P") << QList<int>{2} << true << false;
}

void tst_Devices::busyIsNoProblem()
{
    QFETCH(QByteArray, events);
    QFETCH(QList<int>, problems);
    QFETCH(bool, noDevice);
    QFETCH(bool, busy);

    const test::Dump d = captureOf(events);
    DeviceSession session;
    const CaptureMeaning meaning = session.addCapture(d);
    const Grouping g = groupTransactions(decodeEvents(d));
    TransactionFilter filter;
    filter.problemsOnly = true;
    QList<int> kept;
    for (size_t k : filterTransactions(g, filter, &meaning))
        kept << g.transactions[k].number;
    QCOMPARE(kept, problems);

    const CaptureSummary s = summarizeCapture(d, &meaning);
    QCOMPARE(s.noDevice, noDevice);
    QCOMPARE(s.busy, busy);
    QCOMPARE(s.matches(*conditionFromText(u"busy", nullptr)), busy);
    QCOMPARE(s.matches(*conditionFromText(u"no-device", nullptr)), noDevice);
    QCOMPARE(s.problems, int(problems.size()));
    const CaptureRecord record = makeCaptureRecord(1, 0, std::span<const uint8_t>(d.data(), d.size()), &meaning);
    QCOMPARE(record.problems, int(problems.size()));

    // The outputs word it the same way; without the meaning every Nack is
    // still a device that did not answer.
    RenderOptions options;
    options.meaning = &meaning;
    const QByteArray text = renderDump(OutputFormat::Transactions, d, options);
    QCOMPARE(text.contains("  busy"), busy);
    QVERIFY(!summarizeCapture(d).busy);
}

void tst_Devices::book_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries"); // deviceTitle of each
    QTest::addColumn<QStringList>("errors");  // "line: message"

    QTest::newRow("examples, comments, blank lines")
        << QStringLiteral("# the board's devices\n0x50 24c32 Pamięć konfiguracji\n\n  0x48  LM75   Czujnik zasilacza  # near the regulator\r\n")
        << QStringList{"0x48 lm75 Czujnik zasilacza", "0x50 24c32 Pamięć konfiguracji"} << QStringList();
    QTest::newRow("24c16 takes eight addresses")
        << QStringLiteral("0x53 24c16\n0x55 lm75\n0x58 registers Przetwornik")
        << QStringList{"0x50-0x57 24c16", "0x58 registers Przetwornik"}
        << QStringList{"1: '0x53 24c16' takes 0x50 to 0x57, the block of 8 addresses a 24C16 answers at",
                       "2: '0x55 lm75' and line 1, '0x53 24c16' (0x50 to 0x57), both take address 0x55"};
    // The clash is at an address neither line names: both are named as written.
    QTest::newRow("widened blocks clash")
        << QStringLiteral("0x50 24c16\n0x55 24c04 # too\n0x59 24c04")
        << QStringList{"0x50-0x57 24c16", "0x58-0x59 24c04"}
        << QStringList{"2: '0x55 24c04' (0x54 to 0x55) and line 1, '0x50 24c16' (0x50 to 0x57), both take address 0x54",
                       "3: '0x59 24c04' takes 0x58 to 0x59, the block of 2 addresses a 24C04 answers at"};
    QTest::newRow("wrong lines, the rest applies")
        << QStringLiteral("0x50 24c99\n0x48\n50 lm75\n0xA0 24c02\n0x200 lm75\n0x68 ds3231 Zegar\n0x68 ds1307")
        << QStringList{"0x68 ds3231 Zegar"}
        << QStringList{"1: unknown kind '24c99': use one of " + deviceKindNames(),
                       "2: '0x48' is not ADDRESS KIND [NAME], for example: 0x50 24c32 Pamięć konfiguracji",
                       "3: address '50' is not a hexadecimal number with 0x, for example 0x50",
                       "4: address 0xA0 is above 0x7F: give the 7-bit address (0x50 for 0xA0)",
                       "5: address 0x200 is above 0x7F: give the 7-bit address",
                       "7: '0x68 ds1307' and line 6, '0x68 ds3231 Zegar', both take address 0x68"};
    QTest::newRow("CR, LF and CR LF each end a line")
        << QStringLiteral("0x50 24c02 Pamięć\r0x48 lm75\r\n0x68 ds1307 Zegar\n\r0x20 pcf8574\r50 lm75")
        << QStringList{"0x20 pcf8574", "0x48 lm75", "0x50 24c02 Pamięć", "0x68 ds1307 Zegar"}
        << QStringList{"6: address '50' is not a hexadecimal number with 0x, for example 0x50"};
    QTest::newRow("hex digits alone after 0x")
        << QStringLiteral("0x0x23 lm75\n0x+24 lm75\n0x-1 lm75\n0x lm75\n0X4a lm75")
        << QStringList{"0x4A lm75"}
        << QStringList{"1: address '0x0x23' is not a hexadecimal number with 0x, for example 0x50",
                       "2: address '0x+24' is not a hexadecimal number with 0x, for example 0x50",
                       "3: address '0x-1' is not a hexadecimal number with 0x, for example 0x50",
                       "4: address '0x' is not a hexadecimal number with 0x, for example 0x50"};
}

void tst_Devices::book()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, errors);

    std::vector<DeviceBookError> found;
    const AddressBook book = AddressBook::parse(text, &found);
    QStringList titles, messages;
    for (const DeviceEntry &e : book.entries())
        titles << deviceTitle(e);
    for (const DeviceBookError &e : found)
        messages << QStringLiteral("%1: %2").arg(e.line).arg(e.message);
    QCOMPARE(titles, entries);
    QCOMPARE(messages, errors);
    // What the book does not name is guessed, and says so.
    QCOMPARE(deviceTitle(book.lookup(0x1E)), QStringLiteral("0x1E registers (guessed)"));
}

// A changed address book keeps what the devices of unchanged kind learnt.
void tst_Devices::bookChangeKeepsState()
{
    DeviceSession session;
    session.addCapture(captureOf("S A0 10 48 P  S 90 00 S 91 19 00n P"));
    session.setBook(AddressBook::parse(QStringLiteral("0x50 24c02 Pamięć\n0x48 registers")));
    const std::vector<DeviceReport> reports = session.reports();
    QCOMPARE(reports.size(), size_t(2));
    QCOMPARE(deviceTitle(reports[0].device), QStringLiteral("0x48 registers"));
    QCOMPARE(reports[0].transactions, 0);
    QCOMPARE(deviceTitle(reports[1].device), QStringLiteral("0x50 24c02 Pamięć"));
    QCOMPARE(reports[1].memory[0x10], int16_t(0x48));
    QCOMPARE(meanings(session, captureOf("S 91 19 00n P")),
             QStringList{"reg read 19 00 (no register was selected before, so the register is not known)"});
}

// The address book as a file: read whole, wrong lines reported, and what
// is no regular file refused without waiting on it.
void tst_Devices::bookFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Devices.ini"));
    test::writeFile(path, "\xEF\xBB\xBF" "0x50 24c64 Pamięć\n0x51 eeprom\n");
    QString error;
    std::vector<DeviceBookError> problems;
    AddressBook book = readAddressBook(path, &error, &problems);
    QCOMPARE(error, QString());
    QCOMPARE(book.lookup(0x50).kind, DeviceKind::Eeprom24c64);
    QCOMPARE(book.lookup(0x50).name, QStringLiteral("Pamięć"));
    QCOMPARE(problems.size(), size_t(1));
    QCOMPARE(deviceBookMessages(path, problems).constFirst(),
             path + QStringLiteral(" line 2: unknown kind 'eeprom': use one of ") + deviceKindNames()
                 + QStringLiteral("; the line is left out, the others apply."));

    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    if (test::makeFifo(fifo)) {
        book = readAddressBook(fifo, &error, &problems);
        QCOMPARE(error, QStringLiteral("a named pipe, not a file"));
        QVERIFY(book.entries().empty());
        // Asked to take a pipe, the reader does not wait for a writer either.
        error.clear();
        book = readAddressBook(fifo, &error, &problems, nullptr, true);
        QCOMPARE(error, QString());
        QVERIFY(book.entries().empty());
    }
    readAddressBook(dir.filePath(QStringLiteral("none.ini")), &error, &problems);
    QCOMPARE(error, QStringLiteral("File not found"));
}

// Devices.ini made, changed, replaced and removed while the watch runs:
// every change shows, however the file was written.
void tst_Devices::watchFollowsTheFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("written in place") << "in place";
    QTest::newRow("replaced by a rename") << "rename";
    QTest::newRow("removed and made again") << "recreate";
}

void tst_Devices::watchFollowsTheFile()
{
    QFETCH(QString, how);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Devices.ini"));
    DeviceWatch watch(path);
    QVERIFY(!watch.bookPresent());
    const auto named = [&] { return watch.session().book().lookup(0x50).name; };

    // Made after the watch started, then edited in place.
    test::writeFile(path, "0x50 24c02 Pierwsza\n");
    QTRY_COMPARE(named(), QStringLiteral("Pierwsza"));
    test::writeFile(path, "0x50 24c02 Druga\n");
    QTRY_COMPARE(named(), QStringLiteral("Druga"));

    const auto change = [&](const QByteArray &text) {
        if (how == QLatin1String("rename")) {
            const QString next = dir.filePath(QStringLiteral("Devices.ini.new"));
            test::writeFile(next, text);
            // Over the old file at once, as an editor saves; Windows' rename() refuses an existing target.
            std::error_code e;
            std::filesystem::rename(QFile::encodeName(next).toStdString(), QFile::encodeName(path).toStdString(), e);
            QVERIFY2(!e, e.message().c_str());
        } else if (how == QLatin1String("recreate")) {
            QVERIFY(QFile::remove(path));
            QTRY_VERIFY(!watch.bookPresent());
            test::writeFile(path, text);
        } else {
            test::writeFile(path, text);
        }
    };
    change("0x50 24c02 Trzecia\n");
    QTRY_COMPARE(named(), QStringLiteral("Trzecia"));
    // And the file that now stands there is followed in its turn.
    test::writeFile(path, "0x50 24c02 Czwarta\n");
    QTRY_COMPARE(named(), QStringLiteral("Czwarta"));
}

// The meaning where the outputs show it: after the transaction's line, and
// as a "device" object in JSON.
void tst_Devices::outputs()
{
    const test::Dump d = captureOf("S A0 10 5A 6B P  S 90 00 S 91 19 80n P  S D0 00 S D1 30 45 12 03 15 12 26n P  "
                                   "S 40 A5 P  S A0n P  48n P");
    DeviceSession session(AddressBook::parse(QStringLiteral("0x50 24c02 Pamięć")));
    const CaptureMeaning meaning = session.addCapture(d);
    RenderOptions options;
    options.meaning = &meaning;
    const QList<QByteArray> lines = renderDump(OutputFormat::Transactions, d, options).split('\n');
    QCOMPARE(lines.at(0), QByteArray("#1  0x50 W 10 5A 6B  Stop  = EEPROM write 2 bytes at 0x0010: 5A 6B"));
    QCOMPARE(lines.at(5), QByteArray("#6  48 Nack  Stop  incomplete  = unreadable: no address byte (no Start before these bytes)"));

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(renderDump(OutputFormat::Json, d, options), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray transactions = json.object().value(QLatin1String("transactions")).toArray();
    QCOMPARE(transactions.size(), 6);
    auto device = [&](int k) { return transactions.at(k).toObject().value(QLatin1String("device")); };
    auto operation = [&](int k) { return device(k).toObject().value(QLatin1String("operations")).toArray().at(0).toObject(); };

    const QJsonObject eeprom = device(0).toObject();
    QCOMPARE(eeprom.value(QLatin1String("name")).toString(), QStringLiteral("Pamięć"));
    QCOMPARE(eeprom.value(QLatin1String("kind")).toString(), QStringLiteral("24c02"));
    QCOMPARE(eeprom.value(QLatin1String("guessed")).toBool(), false);
    QCOMPARE(operation(0).value(QLatin1String("operation")).toString(), QStringLiteral("write"));
    QCOMPARE(operation(0).value(QLatin1String("memoryAddress")).toInt(), 0x10);
    QCOMPARE(operation(0).value(QLatin1String("data")).toArray(), (QJsonArray{0x5A, 0x6B}));

    QCOMPARE(device(1).toObject().value(QLatin1String("guessed")).toBool(), true);
    QCOMPARE(operation(1).value(QLatin1String("operation")).toString(), QStringLiteral("read"));
    QCOMPARE(operation(1).value(QLatin1String("register")).toString(), QStringLiteral("temperature"));
    QCOMPARE(operation(1).value(QLatin1String("celsius")).toDouble(), 25.5);

    QCOMPARE(operation(2).value(QLatin1String("register")).toInt(), 0);
    QCOMPARE(operation(2).value(QLatin1String("time")).toString(), QStringLiteral("2026-12-15T12:45:30"));
    QCOMPARE(operation(3).value(QLatin1String("pins")).toInt(), 0xA5);
    QCOMPARE(operation(4).value(QLatin1String("operation")).toString(), QStringLiteral("busy"));
    QVERIFY(device(5).isNull());
}

void tst_Devices::mappedChips_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("2-byte pointer across registers")
        << QByteArray("S 60 01 01 S 61 10 00 12 34 56n P")
        << QStringList{"WIDE read count = 0x0010 → 8.0 V; big = 0x123456"};
    QTest::newRow("the pointer moves on after a read")
        << QByteArray("S 60 01 00 S 61 5An P  S 61 10 00n P")
        << QStringList{"WIDE read id = 0x5A", "WIDE read count = 0x0010 → 8.0 V"};
    QTest::newRow("inside a register, then past the map")
        << QByteArray("S 60 01 05 S 61 56 01 AAn P")
        << QStringList{"WIDE read 0x0105 = 56; cmd = 0x01 (GO=go); 0x0107 = AA (0x0105 is byte 3 of big; cmd is write-only; "
                       "register 0x0107 is not in the wide map)"};
    QTest::newRow("one byte of a 2-byte pointer")
        << QByteArray("S 60 01 P") << QStringList{"unreadable: 1 of the 2 pointer bytes"};
    QTest::newRow("write to a read-only register")
        << QByteArray("S 60 01 00 77 P") << QStringList{"WIDE write id = 0x77 (id is read-only: the write changes nothing)"};
    QTest::newRow("partial register")
        << QByteArray("S 62 00 S 63 19n P") << QStringList{"PLAIN read temp = 19 (temp partial: 1 of its 2 bytes)"};
    QTest::newRow("more bytes than the register, no auto-increment")
        << QByteArray("S 62 00 S 63 19 00 FF FFn P")
        << QStringList{"PLAIN read temp = 0x1900 → 25.0000 °C (temp holds 2 bytes; 4 bytes came)"};
    QTest::newRow("read before any pointer")
        << QByteArray("S 63 19 00n P")
        << QStringList{"PLAIN read 19 00 (no register was selected before, so the register is not known)"};
}

void tst_Devices::mappedChips()
{
    QFETCH(QByteArray, events);
    QFETCH(QStringList, expected);
    const RegisterMapSet maps = testMaps();
    std::vector<DeviceBookError> errors;
    DeviceSession session(AddressBook::parse(QStringLiteral("0x30 wide\n0x31 Plain Czujnik\n"), &errors, &maps));
    QVERIFY(errors.empty());
    session.setMaps(maps);
    QCOMPARE(meanings(session, captureOf(events)), expected);
}

// What the window's register table shows: each register's last value and
// the capture that changed it; a refused write changes nothing.
void tst_Devices::mappedState()
{
    const RegisterMapSet maps = testMaps();
    DeviceSession session(AddressBook::parse(QStringLiteral("0x31 plain\n"), nullptr, &maps));
    session.setMaps(maps);
    session.addCapture(captureOf("S 62 01 01 P  S 62 00 S 63 19 00n P"));
    session.addCapture(captureOf("S 62 01 01 P  S 62 00 12 34 P"));
    session.addCapture(captureOf("S 62 01 00 P"));
    const std::vector<DeviceReport> reports = session.reports();
    QCOMPARE(reports.size(), size_t(1));
    const DeviceReport &r = reports[0];
    QCOMPARE(deviceTitle(r.device), QStringLiteral("0x31 plain"));
    QCOMPARE(r.lastCapture, 3);
    QCOMPARE(r.registers.size(), size_t(2));
    QCOMPARE(r.registers[0].name, QStringLiteral("temp"));
    QCOMPARE(r.registers[0].value, std::optional<uint32_t>(0x1900));
    QCOMPARE(r.registers[0].meaning, QStringLiteral("25.0000 °C"));
    QCOMPARE(r.registers[0].changedIn, 1);
    QCOMPARE(r.registers[1].meaning, QStringLiteral("ON=off"));
    QCOMPARE(r.registers[1].changedIn, 3);
    QCOMPARE(r.lines, (QStringList{"pointer: conf", "0x00 temp = 0x1900 → 25.0000 °C", "0x01 conf = 0x00 (ON=off)"}));

    // Without its map the device is read as plain registers; a book
    // without maps does not know the kind.
    DeviceSession bare(AddressBook::parse(QStringLiteral("0x31 plain\n"), nullptr, &maps));
    QCOMPARE(meanings(bare, captureOf("S 62 01 01 P")), QStringList{"reg 0x01 ← 01"});
    std::vector<DeviceBookError> errors;
    AddressBook::parse(QStringLiteral("0x31 plain\n"), &errors);
    QCOMPARE(errors.size(), size_t(1));
    errors.clear();
    AddressBook::parse(QStringLiteral("0x31 plane\n"), &errors, &maps);
    QCOMPARE(errors.size(), size_t(1));
    QVERIFY2(errors[0].message.endsWith(QStringLiteral(", or a register map's kind: wide, plain")), qPrintable(errors[0].message));

    // The window's watch: the book read again once the maps are known.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("Devices.ini"));
    test::writeFile(book, "0x31 plain Czujnik\n");
    DeviceWatch watch(book);
    QCOMPARE(watch.bookProblems().size(), size_t(1));
    watch.setMaps(maps, {QStringLiteral("a warning")});
    QVERIFY(watch.bookProblems().empty());
    QCOMPARE(watch.session().book().entries().at(0).mapKind, QStringLiteral("plain"));
    QCOMPARE(watch.mapWarnings(), QStringList{QStringLiteral("a warning")});
    watch.addCapture(captureOf("S 62 01 01 P"));
    QCOMPARE(watch.lastMeaning().at(0).text(), QStringLiteral("PLAIN write conf = 0x01 (ON=on)"));
}

QTEST_GUILESS_MAIN(tst_Devices)
// A mapped chip's pointer is no surer than a built-in one's: lost with a
// transfer the capture cut short, assumed when it comes from an earlier
// capture.
// A scale no map may give (the map's reader refuses it) still leaves JSON
// that parses: a value JSON cannot hold is null, never inf or nan.
void tst_Devices::jsonHoldsNoInfinity()
{
    RegisterMap map = *parseRegisterMap(u"kind huge\n[0x00 big 32 r]\n[0x04 odd 8 r]\n");
    map.registers[0].scale = MapScale{31, 0, false, 1e308, 0, QStringLiteral("V"), 0};
    map.registers[1].scale = MapScale{7, 0, false, std::nan(""), 0, QStringLiteral("V"), 2};
    RegisterMapSet maps;
    maps.insert(map);
    DeviceSession session(AddressBook::parse(QStringLiteral("0x30 huge\n"), nullptr, &maps));
    session.setMaps(maps);
    const test::Dump d = captureOf("S 60 00 S 61 FF FF FF FFn P  S 60 04 S 61 01n P");
    const CaptureMeaning meaning = session.addCapture(d);
    RenderOptions options;
    options.meaning = &meaning;
    const QByteArray out = renderDump(OutputFormat::Json, d, options);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, out.constData());
    const QJsonArray transactions = json.object().value(QLatin1String("transactions")).toArray();
    QCOMPARE(transactions.size(), 2);
    for (const QJsonValue t : transactions) {
        const QJsonObject scaled = t[QLatin1String("device")][QLatin1String("operations")][0][QLatin1String("scaled")].toObject();
        QVERIFY2(scaled.contains(QLatin1String("value")) && scaled.value(QLatin1String("value")).isNull(), out.constData());
    }
}

void tst_Devices::mappedHonesty_data()
{
    QTest::addColumn<QList<QByteArray>>("captures");
    QTest::addColumn<QStringList>("expected");

    using Captures = QList<QByteArray>;
    QTest::newRow("pointer after a cut transfer")
        << Captures{"S 62 00 S 63 19", "S 63 19 00n P"}
        << QStringList{"PLAIN read temp = 19 (temp partial: 1 of its 2 bytes; the capture ends inside this transaction)",
                       "PLAIN read 19 00 (the pointer is not known after #1 in capture 1 went on past the end of the "
                       "capture, so the register is not known)"};
    QTest::newRow("pointer carried over")
        << Captures{"S 62 00 P", "S 63 19 00n P"}
        << QStringList{"PLAIN select temp", "PLAIN read temp = 0x1900 → 25.0000 °C (pointer carried over from capture 1: "
                                            "assumed, as the bus between captures is not recorded)"};
}

void tst_Devices::mappedHonesty()
{
    QFETCH(QList<QByteArray>, captures);
    QFETCH(QStringList, expected);
    const RegisterMapSet maps = testMaps();
    DeviceSession session(AddressBook::parse(QStringLiteral("0x31 plain\n"), nullptr, &maps));
    session.setMaps(maps);
    QStringList found;
    for (const QByteArray &events : captures)
        found += meanings(session, captureOf(events));
    QCOMPARE(found, expected);
}

#include "tst_devices.moc"
