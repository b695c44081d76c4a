// SPDX-License-Identifier: MIT
// The keyboard in both windows: Enter and keypad Enter click the button
// that has the focus (Cancel cancels), Enter elsewhere in the settings
// window clicks OK, Esc clicks nothing; Ctrl+S saves as the diskette does;
// the listing view keeps Tab.
#include "app/unit1.h"
#include "desk.h"
#include "fakeport.h"
#include "modaldriver.h"
#include "app/unit2.h"
#include "testfiles.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using zel::test::fileContent;
using zel::test::writeFile;

namespace {

// Both windows shown and the one under test active, as a user has them.
struct KeyboardDesk : Desk {
    QWidget *window(const QString &name) const
    {
        return name == QLatin1String("main") ? static_cast<QWidget *>(form.get()) : form->FormUstaw;
    }
};

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Gives the focus to a control as Tab would and checks that it took it.
bool focus(QWidget *control)
{
    control->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([control] { return control->hasFocus(); });
}

} // namespace

class tst_Keyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterClicksFocusedButton_data();
    void enterClicksFocusedButton();
    void ctrlSSavesAsTheDiskette();
    void listingKeepsTab();
    void settingsFrameHasMinMaxBoxes();
};

void tst_Keyboard::enterClicksFocusedButton_data()
{
    QTest::addColumn<QString>("window");  // "main" or "settings"
    QTest::addColumn<QString>("control"); // the control with the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clicked"); // the one button clicked, empty for none

    const int ret = Qt::Key_Return;
    const int enter = Qt::Key_Enter; // keypad
    const int esc = Qt::Key_Escape;
    QTest::newRow("main: Enter on Get I2C") << "main" << "Button1" << ret << "Button1";
    QTest::newRow("main: keypad Enter on Get I2C") << "main" << "Button1" << enter << "Button1";
    QTest::newRow("main: Enter on Start") << "main" << "Button2" << ret << "Button2";
    QTest::newRow("main: keypad Enter on Ustawienia") << "main" << "Ustawienia" << enter << "Ustawienia";
    QTest::newRow("main: Enter in the event list") << "main" << "RichEdit1" << ret << "";
    QTest::newRow("main: Esc on Get I2C") << "main" << "Button1" << esc << "";
    QTest::newRow("settings: Enter on OK") << "settings" << "BBOK" << ret << "BBOK";
    // Today's fault: Enter on Anuluj ran OK, reopened the port and rewrote Config.ini.
    QTest::newRow("settings: Enter on Anuluj") << "settings" << "BBCancel" << ret << "BBCancel";
    QTest::newRow("settings: keypad Enter on Anuluj") << "settings" << "BBCancel" << enter << "BBCancel";
    QTest::newRow("settings: Enter in the port field") << "settings" << "CBCom" << ret << "BBOK";
    QTest::newRow("settings: keypad Enter in the port field") << "settings" << "CBCom" << enter << "BBOK";
    QTest::newRow("settings: Esc on Anuluj") << "settings" << "BBCancel" << esc << "";
    QTest::newRow("settings: Esc in the port field") << "settings" << "CBCom" << esc << "";
}

void tst_Keyboard::enterClicksFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(QString, clicked);

    KeyboardDesk desk;
    if (window == QLatin1String("settings")) {
        desk.form->findChild<QPushButton *>(QStringLiteral("Ustawienia"))->click();
        QVERIFY(desk.form->FormUstaw->isVisible());
    }
    QWidget *w = desk.window(window);
    QVERIFY(activate(w));
    auto *target = w->findChild<QWidget *>(control);
    QVERIFY(target);
    QVERIFY(focus(target));

    // Spies on every push button of both windows: exactly the expected one fires.
    QMap<QString, QSharedPointer<QSignalSpy>> spies;
    for (const char *name : {"Ustawienia", "Button1", "Button2", "BBOK", "BBCancel"}) {
        auto *b = desk.form->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(b);
        spies.insert(b->objectName(), QSharedPointer<QSignalSpy>::create(b, &QPushButton::clicked));
    }
    const bool settingsShown = desk.form->FormUstaw->isVisible();

    const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);

    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QVERIFY2(it.value()->count() == (it.key() == clicked ? 1 : 0), qPrintable(it.key()));
    QVERIFY(desk.driver.boxes.isEmpty());
    if (window == QLatin1String("settings")) {
        // OK and Anuluj hide the window; nothing else closes it.
        QCOMPARE(desk.form->FormUstaw->isVisible(), clicked.isEmpty() && settingsShown);
    }
}

void tst_Keyboard::ctrlSSavesAsTheDiskette()
{
    KeyboardDesk desk;
    QVERIFY(activate(desk.form.get()));
    // The listing view has the focus and wants most keys; Ctrl+S still saves.
    QVERIFY(focus(desk.form->findChild<QWidget *>(QStringLiteral("RichEdit2"))));
    const QByteArray bytes("\x10\x40\xA0\x45", 4);
    std::copy(bytes.cbegin(), bytes.cend(), desk.form->Acquisition.CaptureBuffer.begin());
    desk.form->Acquisition.CaptureCount = uint32_t(bytes.size());

    const QString path = desk.dir.filePath(QStringLiteral("rozmowa.bin"));
    desk.driver.saveAs(path);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(desk.driver.fileDialogs, 1);
    QCOMPARE(fileContent(path), bytes);
    QVERIFY(desk.driver.boxes.isEmpty());
}

void tst_Keyboard::listingKeepsTab()
{
    KeyboardDesk desk;
    QVERIFY(activate(desk.form.get()));
    auto *listing = desk.form->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit2"));
    QVERIFY(focus(listing));
    QTest::keyClick(listing, Qt::Key_Tab);
    QVERIFY(listing->hasFocus());
    QTest::keyClick(listing, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(listing->hasFocus());
    QCOMPARE(listing->blockCount(), 235); // read-only: nothing typed into it

    // Elsewhere Tab still moves on, in the laid-out order.
    auto *settings = desk.form->findChild<QWidget *>(QStringLiteral("Ustawienia"));
    QVERIFY(focus(settings));
    QTest::keyClick(settings, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("RichEdit1"));
}

void tst_Keyboard::settingsFrameHasMinMaxBoxes()
{
    KeyboardDesk desk;
    const Qt::WindowFlags flags = desk.form->FormUstaw->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!desk.form->FormUstaw->isModal());
    // The main window's frame stays fixed, with no maximise box.
    QVERIFY(!desk.form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
