// SPDX-License-Identifier: MIT
// The windows' own typeface: registered from inside the program, it is the
// face the windows get, and the widest captions fit their places with it.
// Run once with the system's fonts and once with none of them (CTest's
// tst_windowfont_bare: an empty fontconfig; under Wine, its own fonts only).
#include "app/unit1.h"
#include "app/windowfont.h"
#include "modaldriver.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class tst_WindowFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void familiesRegistered();
    void captionsFit_data();
    void captionsFit();
};

void tst_WindowFont::familiesRegistered()
{
    zel::loadWindowFonts();
    const QStringList families = QFontDatabase::families();
    QVERIFY2(families.contains(QStringLiteral("Liberation Sans Narrow")), qPrintable(families.join(u", ")));
    QVERIFY2(families.contains(QStringLiteral("Liberation Mono")), qPrintable(families.join(u", ")));
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Liberation Sans Narrow"), 8)).family(),
             QStringLiteral("Liberation Sans Narrow"));
}

void tst_WindowFont::captionsFit_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::newRow("program counter") << QStringLiteral("Label1")
                                     << QStringLiteral("PC = 65535  (Nieobsługiwana wartość)");
    QTest::newRow("checksum") << QStringLiteral("Label2") << QStringLiteral("CRC Error");
    QTest::newRow("register") << QStringLiteral("L_R19") << QStringLiteral("R19 = 255");
}

void tst_WindowFont::captionsFit()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    ModalDriver driver; // answers the missing Config.ini's box
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    auto *place = form.findChild<QLabel *>(label);
    QVERIFY(place);
    QCOMPARE(QFontInfo(place->font()).family(), QStringLiteral("Liberation Sans Narrow"));
    const int width = place->fontMetrics().horizontalAdvance(caption);
    QVERIFY2(width <= place->width(), qPrintable(QStringLiteral("%1 px in %2").arg(width).arg(place->width())));
}

QTEST_MAIN(tst_WindowFont)
#include "tst_windowfont.moc"
