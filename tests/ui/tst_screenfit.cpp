// SPDX-License-Identifier: MIT
// Windows and captions that fit: the windows keep their laid-out places
// where the screen allows and are otherwise moved the least distance onto
// it; the widest captions fit their places in the font the tool uses. The
// offscreen screen here is 640 by 480, smaller than the laid-out place needs.
#include "app/placement.h"
#include "app/unit1.h"
#include "analysis/dump.h"
#include "desk.h"
#include "fakeport.h"
#include "modaldriver.h"
#include "app/unit2.h"
#include "testfiles.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using zel::test::writeFile;

namespace {

constexpr QSize Screen(640, 480);


} // namespace

class tst_ScreenFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data();
    void placement();
    void windowsOnSmallScreen();
    void widestCaptionsFit_data();
    void widestCaptionsFit();
};

void tst_ScreenFit::placement_data()
{
    QTest::addColumn<QRect>("frame"); // as laid out
    QTest::addColumn<QList<QRect>>("areas"); // available areas, the primary screen's first
    QTest::addColumn<QPoint>("place");

    const QRect main(205, 117, 527, 380);
    QTest::newRow("fits: stays") << main << QList<QRect>{{0, 0, 1024, 768}} << QPoint(205, 117);
    QTest::newRow("touches the edges: stays") << main << QList<QRect>{{0, 0, 732, 497}} << QPoint(205, 117);
    QTest::newRow("small screen") << main << QList<QRect>{{0, 0, 640, 480}} << QPoint(113, 100);
    // 1366 by 768 at 2x scaling is 683 by 384, with a 14-pixel panel on top.
    QTest::newRow("2x scaling, panel on top") << main << QList<QRect>{{0, 14, 683, 370}} << QPoint(156, 14);
    QTest::newRow("larger than the screen: title bar on it") << main << QList<QRect>{{0, 0, 400, 300}} << QPoint(0, 0);
    QTest::newRow("panel at the left: stays") << main << QList<QRect>{{48, 0, 976, 768}} << QPoint(205, 117);
    QTest::newRow("panel at the left, small screen") << main << QList<QRect>{{220, 0, 580, 600}} << QPoint(220, 117);
    // The primary screen on the right, a lower monitor on the left: the
    // window stands mostly on the left one and moves down onto it.
    QTest::newRow("monitor to the left, lower")
        << main << QList<QRect>{{1280, 0, 1920, 1080}, {0, 300, 1280, 1024}} << QPoint(205, 300);
    QTest::newRow("across two monitors: onto the one it covers most")
        << QRect(1100, 117, 527, 380) << QList<QRect>{{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}}
        << QPoint(1280, 117);
    QTest::newRow("on no screen: onto the primary")
        << main << QList<QRect>{{1920, 0, 1920, 1080}, {0, 600, 800, 600}} << QPoint(1920, 117);
    QTest::newRow("settings window, small screen") << QRect(197, 119, 187, 105) << QList<QRect>{{0, 0, 320, 200}}
                                                   << QPoint(133, 95);
}

void tst_ScreenFit::placement()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, place);
    QCOMPARE(zel::placedOnScreen(frame, areas), place);
}

void tst_ScreenFit::windowsOnSmallScreen()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(QPoint(0, 0), Screen));
    Desk desk;
    QVERIFY(QTest::qWaitForWindowExposed(desk.form.get()));
    // Frame included, flush with the right and bottom edges: the least move.
    const QRect frame = desk.form->frameGeometry();
    QCOMPARE(frame.right(), Screen.width() - 1);
    QCOMPARE(frame.bottom(), Screen.height() - 1);

    // The settings window fits where it was laid out and stays there.
    desk.form->findChild<QPushButton *>(QStringLiteral("Ustawienia"))->click();
    QVERIFY(QTest::qWaitForWindowExposed(desk.form->FormUstaw));
    QCOMPARE(desk.form->FormUstaw->frameGeometry().topLeft(), QPoint(197, 119));
}

void tst_ScreenFit::widestCaptionsFit_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rightNeighbour"); // a label beside it, or empty for the window's edge

    // PC 65535 is no program address: the longest caption; all registers
    // at 255 and a wrong checksum.
    const QString pc = QString::fromUtf8("PC = 65535  (Nieobsługiwana wartość)");
    QTest::newRow("program counter") << "Label1" << pc << "L_R19";
    QTest::newRow("checksum verdict") << "Label2" << "CRC Error" << "L_R20";
    QTest::newRow("R19") << "L_R19" << "R19 = 255" << "";
    QTest::newRow("R20") << "L_R20" << "R20 = 255" << "";
    QTest::newRow("R21") << "L_R21" << "R21 = 255" << "";
}

void tst_ScreenFit::widestCaptionsFit()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, rightNeighbour);

    Desk desk;
    auto &acq = desk.form->Acquisition;
    acq.CaptureBuffer.fill(0);
    acq.CaptureBuffer[zel::dump::PcHigh] = 0xFF;
    acq.CaptureBuffer[zel::dump::PcLow] = 0xFF;
    acq.CaptureBuffer[zel::dump::R19] = acq.CaptureBuffer[zel::dump::R20] = acq.CaptureBuffer[zel::dump::R21] = 255;
    acq.CaptureBuffer[zel::dump::Checksum] = uint8_t(zel::dump::checksum(std::span<const uint8_t, zel::dump::Size>(
                                                         acq.CaptureBuffer.data(), zel::dump::Size))
                                                     + 1);
    acq.CaptureCount = uint32_t(zel::dump::Size);
    Q_EMIT acq.captureEnded();

    const QLabel *l = desk.form->findChild<QLabel *>(label);
    QCOMPARE(l->text(), text);
    // Measured in the font the label draws with: where the chosen one is
    // missing, fontconfig gives a wider one and the captions collide again.
    const QFontMetrics metrics(l->font());
    const QString family = QFontInfo(l->font()).family();
    const int textRight = l->x() + l->contentsRect().left() + metrics.horizontalAdvance(text);
    QVERIFY2(l->width() >= metrics.horizontalAdvance(text), "the label clips its text");
    QVERIFY2(metrics.height() <= l->height(), "the text is taller than its line");
    if (rightNeighbour.isEmpty()) {
        QVERIFY2(textRight <= desk.form->width(), qPrintable(QStringLiteral("%1 ends at %2").arg(family).arg(textRight)));
    } else {
        const QLabel *n = desk.form->findChild<QLabel *>(rightNeighbour);
        // The neighbour's line lies beside this one: they share rows of pixels.
        QVERIFY(n->geometry().top() < l->geometry().bottom() && l->geometry().top() < n->geometry().bottom());
        QVERIFY2(textRight <= n->x(), qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                                                     .arg(family)
                                                     .arg(textRight)
                                                     .arg(rightNeighbour)
                                                     .arg(n->x())));
    }
}

int main(int argc, char **argv)
{
    // One small screen, before the application opens the platform.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/zelvanor-screen-XXXXXX.json"));
    if (!config.open())
        return 2;
    config.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
                                    "logicalDpi": 96, "dpr": 1}]})")
                     .arg(Screen.width())
                     .arg(Screen.height())
                     .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    tst_ScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
