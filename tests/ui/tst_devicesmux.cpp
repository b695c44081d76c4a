// SPDX-License-Identifier: MIT
// The Urządzenia window with a mux and chips read through command maps:
// two sensors at one address behind two channels are two tabs, each saying
// its channel, their state in Polish; a command map edited beside the book
// is read again at once.
#include "../core/buscaptures.h"
#include "app/deviceswindow.h"
#include "app/windowtexts.h"
#include "core/devicewatch.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using zel::test::writeFile;

class tst_DevicesMux : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { zel::installWindowTexts(); }
    void channelsAndCommands();
};

void tst_DevicesMux::channelsAndCommands()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("Devices.ini"));
    const QString maps = dir.filePath(QStringLiteral("devices"));
    writeFile(book, "0x70 tca9548a Rozgałęźnik\n0x44 sht3x Wilgotność\n");
    QVERIFY(QDir().mkpath(maps));
    QFile shipped(QStringLiteral(ZELVANOR_SOURCE_DIR "/devices/sht3x.cmd"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    writeFile(maps + QStringLiteral("/sht3x.cmd"), shipped.readAll());
    zel::DeviceWatch watch(book);
    watch.setMapFolders({maps});
    TFormUrzadzenia window(watch);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    watch.addCapture(zel::test::captureOf("S E0 02 P  S 88 24 00 P  S 89 66 66 93 80 00 A2n P  S E0 04 P  S 88 30 A2 P"));

    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("Zakladki"));
    auto titles = [&] {
        QStringList out;
        for (int k = 0; k < tabs->count(); ++k)
            out << tabs->tabText(k);
        return out;
    };
    QCOMPARE(titles(), (QStringList{"0x44 sht3x Wilgotność · kanał 1", "0x44 sht3x Wilgotność · kanał 2",
                                    "0x70 tca9548a Rozgałęźnik"}));
    auto page = [&](int tab) {
        tabs->setCurrentIndex(tab);
        const QString about = tabs->widget(tab)->findChild<QLabel *>(QStringLiteral("Opis"))->text();
        return about + QLatin1Char('\n') + tabs->widget(tab)->findChild<QPlainTextEdit *>(QStringLiteral("Stan"))->toPlainText();
    };
    QVERIFY2(page(0).contains(QStringLiteral("Za multiplekserem: kanał 1\nostatnie polecenie: single shot high repeatability\n"
                                             "odczyt zwróci teraz: measurement\ntemperature = 25.00 °C\nhumidity = 50.00 %")),
             qPrintable(page(0)));
    QVERIFY2(page(1).contains(QStringLiteral("Za multiplekserem: kanał 2\nostatnie polecenie: soft reset")), qPrintable(page(1)));
    QVERIFY2(page(2).endsWith(QStringLiteral("wybrany: kanał 2 (rejestr sterujący 0000 0100)")), qPrintable(page(2)));

    // The sensor behind channel 2 stays in front when a capture comes,
    // though the one behind channel 1 has its address.
    tabs->setCurrentIndex(1);
    watch.addCapture(zel::test::captureOf("S 88 30 A2 P"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), QStringLiteral("0x44 sht3x Wilgotność · kanał 2"));

    // The command map edited: the sensors start again, read as it says now.
    writeFile(maps + QStringLiteral("/sht3x.cmd"), "kind sht3x\ncommand 30 A2: reset\n");
    QTRY_COMPARE(titles(), (QStringList{"0x44 sht3x Wilgotność", "0x70 tca9548a Rozgałęźnik"}));
    watch.addCapture(zel::test::captureOf("S 88 30 A2 P"));
    QTRY_COMPARE(titles(), (QStringList{"0x44 sht3x Wilgotność · kanał 2", "0x70 tca9548a Rozgałęźnik"}));
    QVERIFY2(page(0).contains(QStringLiteral("ostatnie polecenie: reset")), qPrintable(page(0)));
}

QTEST_MAIN(tst_DevicesMux)
#include "tst_devicesmux.moc"
