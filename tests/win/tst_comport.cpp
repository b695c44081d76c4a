// SPDX-License-Identifier: MIT
// The Win32 side of the serial layer: the line and timeouts it asks for,
// the names it opens, and the exclusive open. Rows that open a real port
// take it from ZELVANOR_TEST_COM (for example COM3), a port nothing else
// uses; under Wine one mapped to a pseudo-terminal in HKLM\Software\Wine\Ports.

#include "link/portdiagnostics.h"
#include "link/portlink.h"
#include "link/serialport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <cstring>

using namespace zel;

namespace {

// "COM3" from the environment, or empty.
QString testPort()
{
    return qEnvironmentVariable("ZELVANOR_TEST_COM").trimmed().toUpper();
}

uint8_t testPortNumber()
{
    return uint8_t(testPort().mid(3).toUInt());
}

#define REQUIRE_TEST_PORT()                                                                                               \
    do {                                                                                                                  \
        if (testPortNumber() == 0)                                                                                        \
            QSKIP("no port to open: set ZELVANOR_TEST_COM to a COM port nothing else uses (under Wine, one mapped "      \
                  "to a pseudo-terminal)");                                                                               \
    } while (false)

// Wine on a pseudo-terminal keeps neither parity nor two stop bits, and
// reads 8N1 back.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

class TestComPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makeLineRequestsTheBoardsLine_data();
    void makeLineRequestsTheBoardsLine();
    void readsReturnAtOnce();
    void portNamesMapToDevices_data();
    void portNamesMapToDevices();
    void whatIsNoPortDoesNotOpen_data();
    void whatIsNoPortDoesNotOpen();
    void openSetsTheLineAndTimeouts();
    void secondOpenerIsRefused();
    void closedPortIsSilent();
};

// Parity and stop bits cannot be read back from a pseudo-terminal under
// Wine, so the fields the layer asks for are checked here, starting from
// settings it must override.
void TestComPort::makeLineRequestsTheBoardsLine_data()
{
    QTest::addColumn<bool>("startAllSet");
    QTest::newRow("from all fields clear") << false;
    QTest::newRow("from all fields set") << true;
}

void TestComPort::makeLineRequestsTheBoardsLine()
{
    QFETCH(bool, startAllSet);
    DCB dcb;
    std::memset(&dcb, startAllSet ? 0xFF : 0x00, sizeof dcb);
    SerialPort::makeLine(dcb);

    QCOMPARE(dcb.DCBlength, DWORD(28));
    QCOMPARE(dcb.BaudRate, DWORD(19200));
    QCOMPARE(int(dcb.ByteSize), 8);
    QCOMPARE(int(dcb.Parity), ODDPARITY);
    QCOMPARE(int(dcb.StopBits), TWOSTOPBITS);
    QCOMPARE(dcb.fBinary, DWORD(TRUE)); // the only mode Windows has
    QCOMPARE(dcb.fParity, DWORD(TRUE));
    QCOMPARE(dcb.fDtrControl, DWORD(DTR_CONTROL_ENABLE));
    QCOMPARE(dcb.fRtsControl, DWORD(RTS_CONTROL_ENABLE));
    // No flow control of any kind, and no byte replaced, dropped or turned
    // into an error that stops the transfers.
    QCOMPARE(dcb.fOutxCtsFlow, DWORD(0));
    QCOMPARE(dcb.fOutxDsrFlow, DWORD(0));
    QCOMPARE(dcb.fDsrSensitivity, DWORD(0));
    QCOMPARE(dcb.fTXContinueOnXoff, DWORD(0));
    QCOMPARE(dcb.fOutX, DWORD(0));
    QCOMPARE(dcb.fInX, DWORD(0));
    QCOMPARE(dcb.fErrorChar, DWORD(0));
    QCOMPARE(dcb.fNull, DWORD(0));
    QCOMPARE(dcb.fAbortOnError, DWORD(0));
}

// A read takes what waits and never waits for more; a write gives up after
// a second rather than hang the window.
void TestComPort::readsReturnAtOnce()
{
    COMMTIMEOUTS t;
    std::memset(&t, 0x55, sizeof t);
    SerialPort::makeTimeouts(t);
    QCOMPARE(t.ReadIntervalTimeout, DWORD(MAXDWORD));
    QCOMPARE(t.ReadTotalTimeoutMultiplier, DWORD(0));
    QCOMPARE(t.ReadTotalTimeoutConstant, DWORD(0));
    QCOMPARE(t.WriteTotalTimeoutMultiplier, DWORD(0));
    QCOMPARE(t.WriteTotalTimeoutConstant, DWORD(1000));
}

void TestComPort::portNamesMapToDevices_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM0 names no device") << 0 << QString();
    QTest::newRow("COM1") << 1 << QStringLiteral("\\\\.\\COM1");
    // Above 9 a port exists only in the device namespace.
    QTest::newRow("COM10") << 10 << QStringLiteral("\\\\.\\COM10");
    QTest::newRow("COM32") << 32 << QStringLiteral("\\\\.\\COM32");
    QTest::newRow("COM255") << 255 << QStringLiteral("\\\\.\\COM255");
}

void TestComPort::portNamesMapToDevices()
{
    QFETCH(int, number);
    QFETCH(QString, device);
    PortLink link(QDir::currentPath());
    QCOMPARE(link.devicePath(uint8_t(number)), device);
    if (number == 0) {
        QVERIFY(!link.OpenPort(0));
        QCOMPARE(link.PortName(), QStringLiteral("COM0"));
        QCOMPARE(portFailureText(link.PortName()), QStringLiteral("Niewłaściwa nazwa portu COM0 lub jest on aktywny "));
    }
}

void TestComPort::whatIsNoPortDoesNotOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("a port that does not exist") << "missing" << "no such port";
    QTest::newRow("the NUL device") << "nul" << "not a serial port";
    QTest::newRow("a regular file") << "file" << "not a serial port";
}

void TestComPort::whatIsNoPortDoesNotOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString device;
    if (kind == QLatin1String("missing")) {
        // Past the numbers Wine gives ports (1-256): under Wine here each of
        // those is mapped, to nothing, so that no test reaches a real port.
        device = QStringLiteral("\\\\.\\COM300");
    } else if (kind == QLatin1String("nul")) {
        device = QStringLiteral("\\\\.\\NUL");
    } else {
        device = QDir::toNativeSeparators(dir.filePath(QStringLiteral("port.bin")));
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    SerialPort port;
    QVERIFY(!port.open(device));
    QVERIFY(!port.isOpen());
    QVERIFY(port.error() != 0);
    const QString text = openFailureText(QStringLiteral("COM300"), device, port.error());
    QVERIFY2(text.contains(told), qPrintable(text));
}

void TestComPort::openSetsTheLineAndTimeouts()
{
    REQUIRE_TEST_PORT();
    const PortLink link(QDir::currentPath());
    const QString device = link.devicePath(testPortNumber());
    SerialPort port;
    QVERIFY2(port.open(device), qPrintable(openFailureText(testPort(), device, port.error())));
    const HANDLE h = reinterpret_cast<HANDLE>(port.nativeHandle());
    COMMTIMEOUTS expected{}, got{};
    SerialPort::makeTimeouts(expected);
    QVERIFY(GetCommTimeouts(h, &got));
    QCOMPARE(got.ReadIntervalTimeout, expected.ReadIntervalTimeout);
    QCOMPARE(got.ReadTotalTimeoutMultiplier, expected.ReadTotalTimeoutMultiplier);
    QCOMPARE(got.ReadTotalTimeoutConstant, expected.ReadTotalTimeoutConstant);
    QCOMPARE(got.WriteTotalTimeoutMultiplier, expected.WriteTotalTimeoutMultiplier);
    QCOMPARE(got.WriteTotalTimeoutConstant, expected.WriteTotalTimeoutConstant);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    QVERIFY(GetCommState(h, &dcb));
    QCOMPARE(dcb.BaudRate, DWORD(19200));
    QCOMPARE(dcb.fOutxCtsFlow, DWORD(0));
    QCOMPARE(dcb.fOutX, DWORD(0));
    QCOMPARE(dcb.fInX, DWORD(0));
    if (!underWine()) {
        QCOMPARE(int(dcb.ByteSize), 8);
        QCOMPARE(int(dcb.Parity), ODDPARITY);
        QCOMPARE(int(dcb.StopBits), TWOSTOPBITS);
    }

    // Nothing waits: a read returns at once with nothing.
    uint8_t buffer[16] = {1};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port.read(buffer, sizeof buffer), size_t(0));
    QCOMPARE(buffer[0], uint8_t(1));
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
}

// No sharing: a second opener, another copy of the tool as much as this
// one, is refused with the port message until the first lets go.
void TestComPort::secondOpenerIsRefused()
{
    REQUIRE_TEST_PORT();
    const uint8_t number = testPortNumber();
    PortLink first(QDir::currentPath()), second(QDir::currentPath());
    QVERIFY(first.OpenPort(number));
    QVERIFY(!second.OpenPort(number));
    QVERIFY(!second.isOpen());
    QVERIFY2(second.lastError() == ERROR_ACCESS_DENIED || second.lastError() == ERROR_SHARING_VIOLATION,
             qPrintable(QString::number(second.lastError())));
    QCOMPARE(portFailureText(second.PortName()), QStringLiteral("Niewłaściwa nazwa portu %1 lub jest on aktywny ").arg(testPort()));
    const QString told = openFailureText(second.PortName(), second.devicePath(number), second.lastError());
    QVERIFY2(told.contains(QLatin1String("in use by another program")), qPrintable(told));

    first.ClosePort();
    QVERIFY(second.OpenPort(number));
}

void TestComPort::closedPortIsSilent()
{
    SerialPort port;
    uint8_t byte = 0x17;
    uint8_t buffer[4] = {1, 2, 3, 4};
    port.send(&byte, 1);
    QCOMPARE(port.waiting(), size_t(0));
    QCOMPARE(port.read(buffer, sizeof buffer), size_t(0));
    QCOMPARE(buffer[0], uint8_t(1));
    QVERIFY(!port.wentAway());
    QCOMPARE(port.nativeHandle(), intptr_t(-1));
}

QTEST_GUILESS_MAIN(TestComPort)
#include "tst_comport.moc"
