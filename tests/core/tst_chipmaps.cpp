// SPDX-License-Identifier: MIT
// The shipped maps of chips beyond the first fourteen, each against its own
// datasheet: the identification register's value, a conversion worked from
// the datasheet's resolution or example, and the values after reset. The
// expected texts come from the datasheets, never from the tool's output:
// the bytes are run through the map lens as the bus would carry them.

#include "analysis/devices.h"
#include "settings/mapfiles.h"
#include "buscaptures.h"

#include <QTest>

using namespace zel;
using zel::test::captureOf;

namespace {

const QString ShippedMaps = QStringLiteral(ZELVANOR_SOURCE_DIR "/devices");

const RegisterMapSet &shippedMaps()
{
    static const LoadedMaps loaded = loadRegisterMaps({ShippedMaps});
    return loaded.maps;
}

} // namespace

class tst_ChipMaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void datasheetRows_data();
    void datasheetRows();
    void resetValues_data();
    void resetValues();
};

void tst_ChipMaps::initTestCase()
{
    const LoadedMaps loaded = loadRegisterMaps({ShippedMaps});
    QVERIFY2(loaded.warnings.isEmpty(), qPrintable(loaded.warnings.join(u'\n')));
}

// Bus events as the board records them (8-bit address bytes: 0x30 writes
// to 0x18, 0x31 reads it), and what each transaction meant.
void tst_ChipMaps::datasheetRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QStringList>("expected");

    // WHO_AM_I, and 1 g in normal mode at ±2 g (4 mg a digit: 250 digits,
    // left-justified: 250 << 6 = 0x3E80); a burst of X, Y and Z.
    QTest::newRow("lis3dh WHO_AM_I") << "lis3dh" << 0x18 << QByteArray("S 30 0F S 31 33n P")
                                     << QStringList{"LIS3DH read WHO_AM_I = 0x33"};
    QTest::newRow("lis3dh 1 g on Z") << "lis3dh" << 0x18 << QByteArray("S 30 28 S 31 00 00 00 00 80 3En P")
                                     << QStringList{"LIS3DH read OUT_X = 0x0000 → 0.000 g; OUT_Y = 0x0000 → 0.000 g; "
                                                    "OUT_Z = 0x3E80 → 1.000 g"};
    QTest::newRow("lis3dh -1 g") << "lis3dh" << 0x18 << QByteArray("S 30 28 S 31 80 C1n P")
                                 << QStringList{"LIS3DH read OUT_X = 0xC180 → -1.000 g"};
    QTest::newRow("lis3dh CTRL_REG1 100 Hz") << "lis3dh" << 0x18 << QByteArray("S 30 20 57 P")
        << QStringList{"LIS3DH write CTRL_REG1 = 0x57 (ODR=100 Hz, LPen=normal or high resolution, Zen=1, Yen=1, Xen=1)"};

    // 0.061 mg and 8.75 mdps a count at the reset ranges; 16 counts a
    // degree around 25 °C.
    QTest::newRow("lsm6ds3 WHO_AM_I") << "lsm6ds3" << 0x6A << QByteArray("S D4 0F S D5 69n P")
                                      << QStringList{"LSM6DS3 read WHO_AM_I = 0x69"};
    QTest::newRow("lsm6ds3 temperature") << "lsm6ds3" << 0x6A << QByteArray("S D4 20 S D5 50 00n P")
                                         << QStringList{"LSM6DS3 read OUT_TEMP = 0x0050 → 30.00 °C"};
    QTest::newRow("lsm6ds3 gyro and accel")
        << "lsm6ds3" << 0x6A << QByteArray("S D4 22 S D5 E8 03 00 00 00 00 E8 03 00 00 00 00n P")
        << QStringList{"LSM6DS3 read OUTX_G = 0x03E8 → 8.750 dps; OUTY_G = 0x0000 → 0.000 dps; OUTZ_G = 0x0000 → 0.000 dps; "
                       "OUTX_XL = 0x03E8 → 0.0610 g; OUTY_XL = 0x0000 → 0.0000 g; OUTZ_XL = 0x0000 → 0.0000 g"};
    QTest::newRow("lsm6ds3 CTRL1_XL") << "lsm6ds3" << 0x6A << QByteArray("S D4 10 60 P")
        << QStringList{"LSM6DS3 write CTRL1_XL = 0x60 (ODR_XL=416 Hz, FS_XL=±2 g, BW_XL=400 Hz)"};

    // 12000 counts a gauss at ±2 G, low byte first.
    QTest::newRow("qmc5883l chip id") << "qmc5883l" << 0x0D << QByteArray("S 1A 0D S 1B FFn P")
                                      << QStringList{"QMC5883L read chip id = 0xFF"};
    QTest::newRow("qmc5883l 1 G on X") << "qmc5883l" << 0x0D << QByteArray("S 1A 00 S 1B E0 2E 00 00 20 D1n P")
        << QStringList{"QMC5883L read data X = 0x2EE0 → 1.0000 G; data Y = 0x0000 → 0.0000 G; data Z = 0xD120 → -1.0000 G"};
    QTest::newRow("qmc5883l continuous") << "qmc5883l" << 0x0D << QByteArray("S 1A 09 1D P")
        << QStringList{"QMC5883L write control 1 = 0x1D (OSR=512, RNG=8 G, ODR=200 Hz, MODE=continuous)"};

    // "H43" in the identification registers; 1090 counts a gauss at the
    // reset gain.
    QTest::newRow("hmc5883l identification") << "hmc5883l" << 0x1E << QByteArray("S 3C 0A S 3D 48 34 33n P")
        << QStringList{"HMC5883L read identification A = 0x48; identification B = 0x34; identification C = 0x33"};
    QTest::newRow("hmc5883l X Z Y") << "hmc5883l" << 0x1E << QByteArray("S 3C 03 S 3D 04 42 00 00 FB BEn P")
        << QStringList{"HMC5883L read data X = 0x0442 → 1.0000 Ga; data Z = 0x0000 → 0.0000 Ga; data Y = 0xFBBE → -1.0000 Ga"};
    QTest::newRow("hmc5883l continuous") << "hmc5883l" << 0x1E << QByteArray("S 3C 02 00 P")
        << QStringList{"HMC5883L write mode = 0x00 (MD=continuous)"};

    // 16384 counts a g, 16.4 counts a °/s; 0x0000 is 23 °C, 2^9 counts a
    // kelvin.
    QTest::newRow("bmi160 CHIP_ID") << "bmi160" << 0x68 << QByteArray("S D0 00 S D1 D1n P")
                                    << QStringList{"BMI160 read CHIP_ID = 0xD1"};
    QTest::newRow("bmi160 1 g on Z") << "bmi160" << 0x68 << QByteArray("S D0 16 S D1 00 40n P")
                                     << QStringList{"BMI160 read DATA_ACC_Z = 0x4000 → 1.0000 g"};
    QTest::newRow("bmi160 gyro 100 °/s") << "bmi160" << 0x68 << QByteArray("S D0 0C S D1 68 06n P")
                                          << QStringList{"BMI160 read DATA_GYR_X = 0x0668 → 100.00 °/s"};
    QTest::newRow("bmi160 temperature") << "bmi160" << 0x68 << QByteArray("S D0 20 S D1 FF 7Fn P  S D0 20 S D1 01 80n P")
        << QStringList{"BMI160 read TEMPERATURE = 0x7FFF → 86.998 °C", "BMI160 read TEMPERATURE = 0x8001 → -40.998 °C"};
    QTest::newRow("bmi160 accelerometer normal") << "bmi160" << 0x68 << QByteArray("S D0 7E 11 P")
        << QStringList{"BMI160 write CMD = 0x11 (cmd=accelerometer normal)"};
}

void tst_ChipMaps::datasheetRows()
{
    QFETCH(QString, kind);
    QFETCH(int, address);
    QFETCH(QByteArray, events);
    QFETCH(QStringList, expected);
    const RegisterMapSet &maps = shippedMaps();
    QVERIFY2(maps.find(kind), qPrintable(kind));
    std::vector<DeviceBookError> errors;
    DeviceSession session(
        AddressBook::parse(QStringLiteral("0x%1 %2\n").arg(address, 2, 16, QLatin1Char('0')).arg(kind), &errors, &maps));
    QVERIFY(errors.empty());
    session.setMaps(maps);
    QStringList found;
    for (const TransactionMeaning &m : session.addCapture(captureOf(events)))
        found << m.text();
    QCOMPARE(found, expected);
}

// The values the datasheets give after power-on or reset, as the map reads
// them.
void tst_ChipMaps::resetValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("text");

    QTest::newRow("lis3dh CTRL_REG1") << "lis3dh" << 0x20
        << "CTRL_REG1 = 0x07 (ODR=power-down, LPen=normal or high resolution, Zen=1, Yen=1, Xen=1)";
    QTest::newRow("lis3dh CTRL_REG0") << "lis3dh" << 0x1E << "CTRL_REG0 = 0x10 (SDO_PU_DISC=pull-up on SA0)";
    QTest::newRow("lsm6ds3 CTRL3_C") << "lsm6ds3" << 0x12
        << "CTRL3_C = 0x04 (BOOT=0, BDU=continuous update, H_LACTIVE=interrupts active high, PP_OD=push-pull, "
           "SIM=4-wire SPI, IF_INC=pointer moves on, BLE=low byte first, SW_RESET=0)";
    QTest::newRow("hmc5883l configuration A") << "hmc5883l" << 0x00
        << "configuration A = 0x10 (MA=1 sample, DO=15 Hz, MS=normal)";
    QTest::newRow("hmc5883l configuration B") << "hmc5883l" << 0x01 << "configuration B = 0x20 (GN=±1.3 Ga, 1090 LSb/Ga)";
    QTest::newRow("hmc5883l mode") << "hmc5883l" << 0x02 << "mode = 0x01 (MD=single)";
    QTest::newRow("bmi160 ACC_CONF") << "bmi160" << 0x40 << "ACC_CONF = 0x28 (acc_us=no undersampling, acc_bwp=2, acc_odr=100 Hz)";
    QTest::newRow("bmi160 ACC_RANGE") << "bmi160" << 0x41 << "ACC_RANGE = 0x03 (acc_range=±2 g)";
    QTest::newRow("bmi160 GYR_RANGE") << "bmi160" << 0x43 << "GYR_RANGE = 0x00 (gyr_range=±2000 °/s)";
}

void tst_ChipMaps::resetValues()
{
    QFETCH(QString, kind);
    QFETCH(int, reg);
    QFETCH(QString, text);
    const RegisterMap *map = shippedMaps().find(kind);
    QVERIFY2(map, qPrintable(kind));
    const MapRegister *r = map->find(uint32_t(reg));
    QVERIFY(r && r->reset);
    QCOMPARE(registerMeaning(*r, *r->reset).text, text);
}

QTEST_GUILESS_MAIN(tst_ChipMaps)
#include "tst_chipmaps.moc"
