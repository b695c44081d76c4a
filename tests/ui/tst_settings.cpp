// SPDX-License-Identifier: MIT
// The settings window: preselection from Config.ini, OK with and without a
// change, Cancel, a second opening, and the failures of the file.
#include "app/unit1.h"
#include "fakeport.h"
#include "modaldriver.h"
#include "app/unit2.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using zel::test::fileContent;
using zel::test::writeFile;

namespace {

QString portText(int n)
{
    return QString::fromUtf8("Niewłaściwa nazwa portu COM%1 lub jest on aktywny ").arg(n);
}

// A tool started from dir with a given Config.ini, and its settings window.
struct Tool {
    QTemporaryDir dir;
    ModalDriver driver;
    std::unique_ptr<TForm1> form;

    // No file at all without config.
    explicit Tool(const std::optional<QByteArray> &config = std::nullopt)
    {
        if (config)
            writeFile(configPath(), *config);
    }
    void start()
    {
        form = std::make_unique<TForm1>(dir.filePath(QStringLiteral("zelvanor")));
        form->show();
    }
    QString configPath() const { return dir.filePath(QStringLiteral("Config.ini")); }
    QComboBox *combo() const { return form->FormUstaw->findChild<QComboBox *>(QStringLiteral("CBCom")); }
    void click(QWidget *window, const char *name) const
    {
        window->findChild<QAbstractButton *>(QLatin1String(name))->click();
    }
    void openSettings() const { click(form.get(), "Ustawienia"); }
    void ok() const { click(form->FormUstaw, "BBOK"); }
    void cancel() const { click(form->FormUstaw, "BBCancel"); }
};

} // namespace

class tst_Settings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithPortFromFile_data();
    void opensWithPortFromFile();
    void okWithoutChangeSavesAndKeepsPort();
    void okWithChangeReopensAndSaves();
    void okWithNoSelectionChoosesCom0();
    void typedTextSelectsOnlyWhenItNamesAnItem_data();
    void typedTextSelectsOnlyWhenItNamesAnItem();
    void cancelChangesNothing();
    void secondOpeningResetsSelection();
    void missingConfigIsWrittenByTheWindow();
    void invalidConfigKeepsWindowClosed();
    void escapeClicksNothing();
    void readOnlyConfigOpensButCannotSave();
    void unreadableConfigKeepsWindowClosed();
    void shrunkWindowScrollsToItsButtons();
};

void tst_Settings::opensWithPortFromFile_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");

    QTest::newRow("5") << QByteArray("5\r\n") << 4 << "COM5";
    QTest::newRow("32") << QByteArray("32\r\n") << 31 << "COM32";
    // No selection; the field keeps the layout's text.
    QTest::newRow("0") << QByteArray("0\r\n") << -1 << "COM1";
    QTest::newRow("40") << QByteArray("40\r\n") << -1 << "COM1";
}

void tst_Settings::opensWithPortFromFile()
{
    QFETCH(QByteArray, config);
    QFETCH(int, selected);
    QFETCH(QString, text);

    Tool tool(config);
    tool.start();
    QVERIFY(tool.form->FormUstaw->isHidden());
    tool.openSettings();
    QVERIFY(tool.form->FormUstaw->isVisible());
    QVERIFY(!tool.form->FormUstaw->isModal());
    QCOMPARE(tool.form->FormUstaw->windowTitle(), QStringLiteral("Ustawienia"));
    QCOMPARE(tool.form->FormUstaw->selectedIndex(), selected);
    QCOMPARE(tool.combo()->currentText(), text);
    QCOMPARE(tool.combo()->count(), 32);
}

void tst_Settings::okWithoutChangeSavesAndKeepsPort()
{
    // COM5 has no device yet: OK with the same port tries it again, since
    // none is open, and shows the port message again.
    Tool tool("  5\r\nrest of the file\r\n");
    tool.start();
    QCOMPARE(tool.driver.boxes.size(), 1);
    tool.openSettings();
    tool.ok();
    QCOMPARE(tool.driver.boxes.size(), 2);
    QCOMPARE(fileContent(tool.configPath()), QByteArray("5\r\n"));
    QVERIFY(tool.form->FormUstaw->isHidden());

    // Once it is there, OK opens it; with the port open, OK leaves it be.
    FakePort port5(tool.dir.path(), 5);
    tool.openSettings();
    tool.ok();
    QVERIFY(tool.form->Link.isOpen());
    QCOMPARE(tool.form->Link.PortName(), QStringLiteral("COM5"));
    // With the link gone, a reopen would fail with the port message.
    QFile::remove(tool.dir.filePath(QStringLiteral("ports/COM5")));
    tool.openSettings();
    tool.ok();
    QVERIFY(tool.form->Link.isOpen());
    QCOMPARE(tool.driver.boxes.size(), 2);
}

void tst_Settings::okWithChangeReopensAndSaves()
{
    Tool tool("5\r\n");
    FakePort port7(tool.dir.path(), 7);
    tool.start();
    tool.openSettings();
    tool.combo()->setCurrentIndex(6);
    tool.ok();
    QCOMPARE(tool.driver.boxes.size(), 1); // COM5 at start-up only
    QVERIFY(tool.form->Link.isOpen());
    QCOMPARE(tool.form->Link.PortName(), QStringLiteral("COM7"));
    QCOMPARE(int(tool.form->PortNumber), 7);
    QCOMPARE(fileContent(tool.configPath()), QByteArray("7\r\n"));
    QVERIFY(tool.form->FormUstaw->isHidden());
}

void tst_Settings::okWithNoSelectionChoosesCom0()
{
    Tool tool("40\r\n");
    tool.start();
    tool.openSettings();
    tool.ok();
    QCOMPARE(tool.driver.boxes.size(), 2);
    QCOMPARE(tool.driver.boxes.last().text, portText(0));
    QCOMPARE(int(tool.form->PortNumber), 0);
    QCOMPARE(fileContent(tool.configPath()), QByteArray("0\r\n"));
    QVERIFY(tool.form->FormUstaw->isHidden());
}

void tst_Settings::typedTextSelectsOnlyWhenItNamesAnItem_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("an item") << "COM12" << QByteArray("12\r\n");
    QTest::newRow("an item in lower case") << "com3" << QByteArray("3\r\n");
    QTest::newRow("no item") << "ttyUSB0" << QByteArray("0\r\n");
    QTest::newRow("beyond the list") << "COM33" << QByteArray("0\r\n");
}

void tst_Settings::typedTextSelectsOnlyWhenItNamesAnItem()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);

    Tool tool("0\r\n");
    tool.start();
    tool.openSettings();
    QLineEdit *edit = tool.combo()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // Enter in the field clicks OK, the default button.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(tool.form->FormUstaw->isHidden());
    QCOMPARE(fileContent(tool.configPath()), saved);
}

void tst_Settings::cancelChangesNothing()
{
    Tool tool("5\r\n");
    tool.start();
    tool.openSettings();
    tool.combo()->setCurrentIndex(1);
    tool.cancel();
    QVERIFY(tool.form->FormUstaw->isHidden());
    QCOMPARE(int(tool.form->PortNumber), 5);
    QCOMPARE(fileContent(tool.configPath()), QByteArray("5\r\n"));
    QCOMPARE(tool.driver.boxes.size(), 1);
    tool.openSettings();
    QCOMPARE(tool.form->FormUstaw->selectedIndex(), 4);
}

void tst_Settings::secondOpeningResetsSelection()
{
    Tool tool("5\r\n");
    tool.start();
    tool.openSettings();
    tool.combo()->setCurrentIndex(9);
    writeFile(tool.configPath(), "3\r\n"); // edited by hand meanwhile
    tool.openSettings();
    QVERIFY(tool.form->FormUstaw->isVisible());
    QCOMPARE(tool.form->FormUstaw->selectedIndex(), 2);
    // From a selection to none: both the selection and the text go.
    writeFile(tool.configPath(), "0\r\n");
    tool.openSettings();
    QCOMPARE(tool.form->FormUstaw->selectedIndex(), -1);
    QCOMPARE(tool.combo()->currentText(), QString());
}

void tst_Settings::missingConfigIsWrittenByTheWindow()
{
    // A first start without the file: the report names it and says where
    // it is made; the window opens, no port chosen, and OK writes the file.
    Tool tool;
    FakePort port3(tool.dir.path(), 3);
    tool.start();
    QCOMPARE(tool.driver.boxes.size(), 1);
    QCOMPARE(tool.driver.boxes.last().text, QStringLiteral("File not found."));
    QVERIFY2(tool.driver.boxes.last().note.contains(QDir::toNativeSeparators(tool.configPath())),
             qPrintable(tool.driver.boxes.last().note));
    QVERIFY(tool.driver.boxes.last().note.contains(QString::fromUtf8("„Ustawienia”")));
    tool.openSettings();
    QCOMPARE(tool.driver.boxes.size(), 1);
    QVERIFY(tool.form->FormUstaw->isVisible());
    QCOMPARE(tool.form->FormUstaw->selectedIndex(), -1);
    tool.combo()->setCurrentIndex(2);
    tool.ok();
    QVERIFY(tool.form->FormUstaw->isHidden());
    QCOMPARE(fileContent(tool.configPath()), QByteArray("3\r\n"));
    QVERIFY(tool.form->Link.isOpen());
    QCOMPARE(tool.form->Link.PortName(), QStringLiteral("COM3"));
    QCOMPARE(tool.driver.boxes.size(), 1);

    // Deleted while the tool runs: the window opens with the port in use
    // and writes the file again.
    QVERIFY(QFile::remove(tool.configPath()));
    tool.openSettings();
    QCOMPARE(tool.driver.boxes.size(), 1);
    QVERIFY(tool.form->FormUstaw->isVisible());
    QCOMPARE(tool.form->FormUstaw->selectedIndex(), 2);
    tool.ok();
    QCOMPARE(fileContent(tool.configPath()), QByteArray("3\r\n"));
    QVERIFY(tool.form->Link.isOpen());
}

void tst_Settings::invalidConfigKeepsWindowClosed()
{
    // A file that is there but says no number is the user's to mend.
    Tool tool("5\r\n");
    tool.start();
    writeFile(tool.configPath(), "12abc\r\n");
    tool.openSettings();
    QVERIFY(tool.form->FormUstaw->isHidden());
    QCOMPARE(tool.driver.boxes.last().text, QStringLiteral("Invalid numeric input."));
    QCOMPARE(tool.driver.boxes.last().caption, QStringLiteral("zelvanor"));
    QCOMPARE(tool.driver.boxes.last().note, QStringLiteral("Plik: %1").arg(QDir::toNativeSeparators(tool.configPath())));

    // A window that was open when the file went bad can still write it anew.
    writeFile(tool.configPath(), "5\r\n");
    tool.openSettings();
    writeFile(tool.configPath(), "12abc\r\n");
    tool.ok();
    QCOMPARE(fileContent(tool.configPath()), QByteArray("5\r\n"));
}

void tst_Settings::escapeClicksNothing()
{
    Tool tool("5\r\n");
    tool.start();
    tool.openSettings();
    tool.combo()->setCurrentIndex(2);
    QTest::keyClick(tool.form->FormUstaw, Qt::Key_Escape);
    QVERIFY(tool.form->FormUstaw->isVisible());
    QCOMPARE(fileContent(tool.configPath()), QByteArray("5\r\n"));
    // Enter clicks OK, the default button.
    QTest::keyClick(tool.form->FormUstaw, Qt::Key_Return);
    QVERIFY(tool.form->FormUstaw->isHidden());
    QCOMPARE(fileContent(tool.configPath()), QByteArray("3\r\n"));
}

void tst_Settings::readOnlyConfigOpensButCannotSave()
{
    ZEL_RUN_UNPRIVILEGED();
    Tool tool("5\r\n");
    FakePort port7(tool.dir.path(), 7);
    QVERIFY(QFile::setPermissions(tool.configPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    tool.start();
    tool.openSettings();
    QVERIFY(tool.form->FormUstaw->isVisible());
    tool.combo()->setCurrentIndex(6);
    tool.ok();
    // The new port is in use, the save failed and the window stays open.
    QCOMPARE(tool.form->Link.PortName(), QStringLiteral("COM7"));
    QVERIFY(tool.form->Link.isOpen());
    QCOMPARE(tool.driver.boxes.last().text, QStringLiteral("File access denied."));
    QVERIFY(tool.form->FormUstaw->isVisible());
    QCOMPARE(fileContent(tool.configPath()), QByteArray("5\r\n"));
    tool.cancel();
    QVERIFY(tool.form->FormUstaw->isHidden());
}

void tst_Settings::unreadableConfigKeepsWindowClosed()
{
    ZEL_RUN_UNPRIVILEGED();
    Tool tool("5\r\n");
    QVERIFY(QFile::setPermissions(tool.configPath(), QFile::WriteOwner));
    tool.start();
    QCOMPARE(tool.driver.boxes.size(), 1);
    QCOMPARE(tool.driver.boxes.last().text, QStringLiteral("File access denied."));
    QVERIFY(!tool.form->Link.isOpen());
    tool.openSettings();
    QCOMPARE(tool.driver.boxes.size(), 2);
    QVERIFY(tool.form->FormUstaw->isHidden());
}

void tst_Settings::shrunkWindowScrollsToItsButtons()
{
    Tool tool("5\r\n");
    tool.start();
    tool.openSettings();
    TFormUstaw *window = tool.form->FormUstaw;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *area = window->findChild<QScrollArea *>();
    QVERIFY(area);
    QScrollBar *across = area->horizontalScrollBar();
    QScrollBar *down = area->verticalScrollBar();
    // At its laid-out size every control is in view, with no scroll bar,
    // and stands where the window lays it out.
    QVERIFY(!across->isVisible());
    QVERIFY(!down->isVisible());
    const auto placeIn = [window](const char *name) {
        QWidget *w = window->findChild<QWidget *>(QLatin1String(name));
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    };
    QCOMPARE(placeIn("CBCom"), QRect(8, 8, 65, 21));
    QCOMPARE(placeIn("BBOK"), QRect(8, 40, 75, 25));
    QCOMPARE(placeIn("BBCancel"), QRect(88, 40, 75, 25));

    const auto inView = [area](QWidget *w) {
        return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    };
    const auto clickInView = [&](const char *name, int acrossTo) {
        auto *button = window->findChild<QPushButton *>(QLatin1String(name));
        across->setValue(acrossTo);
        down->setValue(down->maximum());
        QVERIFY2(inView(button), name);
        QTest::mouseClick(button, Qt::LeftButton);
    };

    // Smaller than its controls: both bars, and each button can be
    // scrolled into view and clicked there.
    window->resize(120, 50);
    QTRY_VERIFY(across->isVisible());
    QVERIFY(down->isVisible());
    QVERIFY(!inView(window->findChild<QPushButton *>(QStringLiteral("BBCancel"))));
    clickInView("BBCancel", across->maximum());
    QVERIFY(window->isHidden());
    QCOMPARE(fileContent(tool.configPath()), QByteArray("5\r\n"));

    tool.openSettings();
    tool.combo()->setCurrentIndex(2);
    clickInView("BBOK", 0);
    QVERIFY(window->isHidden());
    QCOMPARE(fileContent(tool.configPath()), QByteArray("3\r\n"));
}

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
