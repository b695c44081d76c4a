// SPDX-License-Identifier: MIT
// The save dialog behind the diskette: built on first use, never at
// start-up; it offers the name chosen last; and a typed name is saved to
// exactly the path typed, quotes included. The open dialog behind Ctrl+O
// leaves nothing behind that would take the next click.
#include "app/showncapture.h"
#include "app/unit1.h"
#include "fakeport.h"
#include "modaldriver.h"
#include "app/unit2.h"
#include "testfiles.h"

#include "app/filedialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

using zel::test::fileContent;
using zel::test::writeFile;

namespace {

// The tool with Config.ini holding 1, a port that opens and a short capture.
struct Desk {
    QTemporaryDir dir;
    FakePort port{dir.path(), 1};
    std::unique_ptr<TForm1> form;
    const QByteArray bytes{"\x10\x40\xA0\x45\x20", 5};

    Desk()
    {
        writeFile(dir.filePath(QStringLiteral("Config.ini")), "1\r\n");
        form = std::make_unique<TForm1>(dir.filePath(QStringLiteral("zelvanor")));
        form->show();
        std::copy(bytes.cbegin(), bytes.cend(), form->Acquisition.CaptureBuffer.begin());
        form->Acquisition.CaptureCount = uint32_t(bytes.size());
    }
    void clickDiskette() const { form->findChild<QAbstractButton *>(QStringLiteral("Zapisz"))->click(); }
};

// When the file dialog comes, notes the name it offers and cancels it.
QString offeredName(const Desk &desk)
{
    QString offered = QStringLiteral("<no dialog>");
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            offered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject();
        }
    });
    poll.start();
    desk.clickDiskette();
    return offered;
}

} // namespace

class tst_SaveDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtOnFirstUseAndOffersLastName();
    void typedNameSavedExactly_data();
    void typedNameSavedExactly();
    void openTakesQuotedNameAsTyped();
    void firstClickAfterOpeningActs();
    void folderTypedNewIsChosen_data();
    void folderTypedNewIsChosen();
};

void tst_SaveDialog::builtOnFirstUseAndOffersLastName()
{
    Desk desk;
    // Start-up builds no file dialog: it reads settings, lists a folder and
    // starts a thread, all before the first frame.
    QVERIFY(!desk.form->SaveDialog1.dialog());
    QVERIFY(desk.form->findChildren<QFileDialog *>().isEmpty());

    QCOMPARE(offeredName(desk), QString()); // the first save offers no name
    QVERIFY(desk.form->SaveDialog1.dialog());

    const QString path = desk.dir.filePath(QStringLiteral("rozmowa.bin"));
    {
        ModalDriver driver;
        driver.saveAs(path);
        desk.clickDiskette();
        QCOMPARE(driver.fileDialogs, 1);
    }
    QCOMPARE(fileContent(path), desk.bytes);

    // Offered again, also after a cancelled save; one dialog all along.
    QCOMPARE(offeredName(desk), QStringLiteral("rozmowa.bin"));
    QCOMPARE(desk.form->SaveDialog1.dialog()->directory().absolutePath(), QDir(desk.dir.path()).absolutePath());
    QCOMPARE(offeredName(desk), QStringLiteral("rozmowa.bin"));
    QCOMPARE(desk.form->findChildren<QFileDialog *>().size(), 1);
}

void tst_SaveDialog::typedNameSavedExactly_data()
{
    QTest::addColumn<QString>("folder"); // made first, inside the test's folder; empty for none
    QTest::addColumn<QString>("name");   // typed after the test folder's path

    QTest::newRow("quote inside") << "" << R"(a"b.bin)";
    QTest::newRow("whole name quoted") << "" << R"("quoted.bin")";
    // Qt's dialog would read this as a list of two names.
    QTest::newRow("two quoted parts") << "" << R"("x" "y.bin")";
    QTest::newRow("quote in the folder's name") << R"(q"d)" << R"(q"d/z.bin)";
    QTest::newRow("no quote") << "" << "plain.bin";
}

void tst_SaveDialog::typedNameSavedExactly()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);

    Desk desk;
    if (!folder.isEmpty())
        QVERIFY(QDir(desk.dir.path()).mkdir(folder));
    const QStringList before = QDir(desk.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ModalDriver driver;
    const QString path = desk.dir.path() + QLatin1Char('/') + name;
    driver.saveAs(path);
    desk.clickDiskette();

    QCOMPARE(driver.fileDialogs, 1);
    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(fileContent(path), desk.bytes);
    QCOMPARE(desk.form->SaveDialog1.lastName(), path);
    // Nothing else written beside it.
    QStringList after = QDir(desk.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (folder.isEmpty())
        after.removeOne(name);
    QCOMPARE(after, before);
}

void tst_SaveDialog::openTakesQuotedNameAsTyped()
{
    QTemporaryDir dir;
    const QString quoted = dir.filePath(QStringLiteral(R"(a"b.bin)"));
    writeFile(quoted, "quoted");
    writeFile(dir.filePath(QStringLiteral("b.bin")), "the part after the quote");
    zel::FileNameDialog open(nullptr, zel::FileNameDialog::Mode::Open);
    ModalDriver driver;

    driver.saveAs(quoted);
    QCOMPARE(open.ask(), quoted);

    // A quoted name that does not exist is reported as typed, and the dialog
    // stays open (then cancelled) instead of opening b.bin.
    driver.saveAs(dir.filePath(QStringLiteral(R"(c"b.bin)")));
    driver.saveAs(QString());
    QCOMPARE(open.ask(), QString());
    QCOMPARE(driver.fileDialogs, 3);
    QCOMPARE(driver.boxes.size(), 1);
    QVERIFY2(driver.boxes.constFirst().text.startsWith(QStringLiteral(R"(c"b.bin)")),
             qPrintable(driver.boxes.constFirst().text));
    QCOMPARE(open.lastName(), quoted);
}

void tst_SaveDialog::firstClickAfterOpeningActs()
{
    Desk desk;
    const QString path = desk.dir.filePath(QStringLiteral("rozmowa.bin"));
    writeFile(path, QByteArray("\x10\x40\xA1\x45", 4));
    // A name typed key by key and Enter at once, before the dialog has
    // finished reading the folder the name completes in. The keys go
    // through the window system, to whatever has them there: the name
    // field, or the completion list once it is up.
    QTimer poll;
    poll.setInterval(5);
    QElapsedTimer open;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow())
            return;
        if (!open.isValid()) {
            open.start();
            QWindow *window = dialog->windowHandle();
            for (const QChar c : path)
                QTest::keyClick(window, c.toLatin1());
            QTest::keyClick(window, Qt::Key_Return);
        } else if (open.elapsed() > 5000) {
            dialog->reject(); // Enter did not open the file
        }
    });
    poll.start();
    desk.form->findChild<zel::ShownCapture *>()->openConversation();
    poll.stop();
    QCOMPARE(desk.form->Acquisition.CaptureCount, 4u);

    // Once the folder is read, nothing has come up to take the next click:
    // it reaches the button it is aimed at.
    QTest::qWait(500);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    auto *settings = desk.form->findChild<QAbstractButton *>(QStringLiteral("Ustawienia"));
    QTest::mouseClick(settings, Qt::LeftButton);
    QVERIFY(desk.form->FormUstaw->isVisible());
}

// The history's folder dialog takes a folder that does not exist yet, as the
// save then makes it: its button is enabled for the typed name and choosing
// it brings no box. A folder in a folder that is missing is still refused.
void tst_SaveDialog::folderTypedNewIsChosen_data()
{
    QTest::addColumn<QString>("typed"); // in the test's folder
    QTest::addColumn<bool>("chosen");

    QTest::newRow("a new folder") << "run-2" << true;
    QTest::newRow("a new folder, a trailing slash") << "run-2/" << true;
    QTest::newRow("an existing folder") << "old" << true;
    QTest::newRow("a missing parent") << "none/run-2" << false;
}

void tst_SaveDialog::folderTypedNewIsChosen()
{
    QFETCH(QString, typed);
    QFETCH(bool, chosen);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
    QWidget parent;
    parent.show();
    zel::FileNameDialog folders(&parent, zel::FileNameDialog::Mode::Folder, QStringLiteral("Zapisz historię do folderu"));
    const QString path = dir.filePath(typed);
    bool enabled = false;
    QStringList boxes;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            box->buttons().constFirst()->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (!dialog->property("typed").isValid()) {
                dialog->setProperty("typed", true);
                dialog->setDirectory(dir.path());
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
                QPushButton *choose = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
                enabled = choose && choose->isEnabled();
                if (enabled)
                    choose->click();
            } else if (boxes.size() > 0 || !enabled) {
                dialog->reject();
            }
        }
    });
    poll.start();
    const QString got = folders.ask();
    QCOMPARE(enabled, chosen);
    QCOMPARE(QDir::cleanPath(got), chosen ? QDir::cleanPath(path) : QString());
    QCOMPARE(boxes, QStringList());
}

QTEST_MAIN(tst_SaveDialog)
#include "tst_savedialog.moc"
