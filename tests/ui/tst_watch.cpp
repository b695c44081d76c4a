// SPDX-License-Identifier: MIT
// Watching the bus through the real windows against the simulated board:
// "Powtarzaj" and Ctrl+R, stopping on a condition, the history of captures
// with its choice and its save, the filter row of "Transakcje", and a
// repeat that loses its port.
#include "app/showncapture.h"
#include "app/capturewatch.h"
#include "app/historymodel.h"
#include "app/transactionswindow.h"
#include "app/unit1.h"
#include "testfiles.h"
#include "toolrig.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using zel::test::fileContent;

namespace {

zel::ShownCapture *menuOf(const ToolRig &rig)
{
    return rig.form->findChild<zel::ShownCapture *>();
}

TFormTransakcje *openTransactions(const ToolRig &rig)
{
    menuOf(rig)->showTransactions();
    return menuOf(rig)->transactionsWindow();
}

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

QString labelText(QWidget *window, const char *name)
{
    return window->findChild<QLabel *>(QLatin1String(name))->text();
}

QStringList column(const QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

int getI2CCount(ToolRig &rig)
{
    return int(rig.board.commandsReceived().count(zel::CmdGetI2C));
}

} // namespace

class tst_Watch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ctrlRTogglesInBothWindows_data();
    void ctrlRTogglesInBothWindows();
    void stopsOnAMatchAndKeepsTheHistory();
    void filterRow();
    void historyOfAThousandCaptures();
    void historyModelDropsTheOldest();
    void stopMenuStaysOpenWhileTicking();
    void portGoesAwayDuringARepeat();
    void unfinishedHistoryNamedAndReplaced();
};

void tst_Watch::ctrlRTogglesInBothWindows_data()
{
    QTest::addColumn<bool>("inTransakcje");
    QTest::newRow("main window") << false;
    QTest::newRow("Transakcje") << true;
}

void tst_Watch::ctrlRTogglesInBothWindows()
{
    QFETCH(bool, inTransakcje);
    ToolRig rig;
    QVERIFY(rig.start());
    TFormTransakcje *window = openTransactions(rig);
    zel::CaptureWatch *watch = menuOf(rig)->watch();
    QWidget *target = inTransakcje ? static_cast<QWidget *>(window) : rig.form.get();
    QVERIFY(activate(target));
    // "Start przed każdym" sends Start ahead of every Get I2C.
    window->findChild<QCheckBox *>(QStringLiteral("StartKazdy"))->setChecked(true);

    QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(watch->repeating());
    QVERIFY(window->findChild<QCheckBox *>(QStringLiteral("Powtarzaj"))->isChecked());
    QVERIFY(rig.waitForEnd());
    QVERIFY(rig.waitForEnd()); // the second one ran by itself
    QTRY_COMPARE(getI2CCount(rig), 3);
    QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(!watch->repeating());
    QVERIFY(!window->findChild<QCheckBox *>(QStringLiteral("Powtarzaj"))->isChecked());
    // The acquisition under way ends as usual; none follows it.
    QVERIFY(rig.waitForEnd());
    QTest::qWait(1500);
    QCOMPARE(rig.board.commandsReceived(), (QList<uint8_t>{zel::CmdStart, zel::CmdGetI2C, zel::CmdStart, zel::CmdGetI2C,
                                                           zel::CmdStart, zel::CmdGetI2C}));
    QCOMPARE(watch->history().history().size(), size_t(3));
    QVERIFY(rig.driver.boxes.isEmpty());
}

void tst_Watch::stopsOnAMatchAndKeepsTheHistory()
{
    ToolRig rig;
    QVERIFY(rig.start({QStringLiteral("--scenario"), QStringLiteral("eeprom"), QStringLiteral("--nack-every"),
                       QStringLiteral("3")}));
    TFormTransakcje *window = openTransactions(rig);
    zel::CaptureWatch *watch = menuOf(rig)->watch();
    // The EEPROM's acknowledge polling is no device answering; only the
    // refused data byte of every third reply stops the run.
    window->setStopConditions({{zel::CaptureCondition::Kind::Nack, 0}, {zel::CaptureCondition::Kind::BufferFull, 0}});
    window->hide();
    QSignalSpy stopped(watch, &zel::CaptureWatch::stoppedOnMatch);
    window->findChild<QCheckBox *>(QStringLiteral("Powtarzaj"))->click();
    QVERIFY(stopped.wait(10000));
    QCOMPARE(stopped.first().first().toLongLong(), qint64(3));
    QVERIFY(!watch->repeating());
    // Both windows come to the front; the main window shows the match.
    QVERIFY(window->isVisible());
    QVERIFY(rig.events().contains(QStringLiteral("I2C &H10 Nack")));
    QTest::qWait(1500);
    QCOMPARE(getI2CCount(rig), 3);

    QTableView *history = window->historyView();
    QAbstractItemModel *model = history->model();
    QCOMPARE(model->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Nr", "godzina", "werdykt", "transakcje", "problemy"}));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("3"));
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("CRC Ok"));
    QCOMPARE(model->index(2, 3).data().toString(), QStringLiteral("5"));
    // The acknowledge polling after a write is the EEPROM busy, no problem;
    // after the write whose word address it refused nothing explains it.
    QCOMPARE(model->index(2, 4).data().toString(), QStringLiteral("3"));
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("0"));
    QVERIFY2(labelText(window, "HistoriaOpis").contains(QStringLiteral("Zatrzymano na nr 3")),
             qPrintable(labelText(window, "HistoriaOpis")));

    // Choosing the first shows it as a reopened file, and the diskette saves it.
    const QByteArray first = watch->history().history().at(0).bytes;
    history->setCurrentIndex(model->index(0, 0));
    QVERIFY(rig.events().contains(QStringLiteral("I2C &H10 Ack")));
    QCOMPARE(rig.captured(), first);
    const QString saved = rig.dir.filePath(QStringLiteral("first.bin"));
    rig.driver.saveAs(saved);
    rig.click("Zapisz");
    QTRY_COMPARE(fileContent(saved), first);

    // "Zapisz historię…": numbered files and their index, in a folder that
    // exists, chosen as a folder.
    const QString folder = rig.dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(folder));
    rig.driver.saveAs(folder);
    window->findChild<QPushButton *>(QStringLiteral("ZapiszHistorie"))->click();
    QTRY_VERIFY(!menuOf(rig)->watch()->saver().running());
    QCOMPARE(rig.driver.fileDialogs, 2);
    QVERIFY2(labelText(window, "HistoriaOpis").endsWith(QStringLiteral("historia zapisana w %1 (liczba pobrań: 3)").arg(folder)),
             qPrintable(labelText(window, "HistoriaOpis")));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"capture-00001.bin", "capture-00002.bin", "capture-00003.bin", "index.csv"}));
    QCOMPARE(fileContent(folder + QStringLiteral("/capture-00001.bin")), first);
    QCOMPARE(fileContent(folder + QStringLiteral("/index.csv")).count('\n'), 4);
    QVERIFY(rig.driver.boxes.isEmpty());
}

void tst_Watch::filterRow()
{
    ToolRig rig;
    QVERIFY(rig.start({QStringLiteral("--scenario"), QStringLiteral("eeprom")}));
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    TFormTransakcje *window = openTransactions(rig);
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("Tabela"));
    auto *address = window->findChild<QComboBox *>(QStringLiteral("Adres"));
    auto *direction = window->findChild<QComboBox *>(QStringLiteral("Kierunek"));
    auto *problems = window->findChild<QCheckBox *>(QStringLiteral("TylkoProblemy"));
    QCOMPARE(labelText(window, "Licznik"), QStringLiteral("Transakcje: 5 z 5"));
    QCOMPARE(address->count(), 2);
    QCOMPARE(address->itemText(1), QStringLiteral("0x50"));

    // The columns keep their widths whatever the rows: "Opis" takes the
    // rest, cut at its end, the whole text in its tooltip.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto widths = [&] {
        QList<int> out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << table->columnWidth(c);
        return out;
    };
    const QList<int> laidOut = widths();
    const int aboutColumn = table->columnCount() - 1;
    for (int r = 0; r < table->rowCount(); ++r)
        QCOMPARE(table->item(r, aboutColumn)->toolTip(), table->item(r, aboutColumn)->text());
    problems->setChecked(true);
    QCOMPARE(widths(), laidOut);
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    problems->setChecked(false);
    QCOMPARE(widths(), laidOut);

    direction->setCurrentIndex(2); // odczyt
    QCOMPARE(widths(), laidOut);
    QCOMPARE(column(table, 0), (QStringList{"5", "5"}));
    QCOMPARE(labelText(window, "Licznik"), QStringLiteral("Transakcje: 1 z 5"));
    direction->setCurrentIndex(0);
    // The EEPROM polled while it writes (#2, #3) is busy: no problem.
    problems->setChecked(true);
    QCOMPARE(column(table, 0), QStringList());
    QCOMPARE(labelText(window, "Licznik"), QStringLiteral("Transakcje: 0 z 5"));
    problems->setChecked(false);
    address->setCurrentIndex(1);
    QCOMPARE(labelText(window, "Licznik"), QStringLiteral("Transakcje: 5 z 5"));
    QVERIFY(table->item(1, 5)->text().contains(QStringLiteral("urządzenie zajęte")));

    // A double click takes the event list to the transaction's first event.
    QVERIFY(activate(window));
    const QRect cell = table->visualItemRect(table->item(2, 0));
    QSignalSpy chosen(window, &TFormTransakcje::eventChosen);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(chosen.size(), 1);
    auto *events = rig.form->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
    QCOMPARE(events->textCursor().blockNumber(), 12); // transaction 3 begins with the 13th event
    QCOMPARE(events->textCursor().selectedText(), QStringLiteral("I2C Start"));
    QCOMPARE(events->verticalScrollBar()->value(), std::min(12, events->verticalScrollBar()->maximum()));
}

void tst_Watch::historyOfAThousandCaptures()
{
    ToolRig rig;
    QVERIFY(rig.start());
    TFormTransakcje *window = openTransactions(rig);
    zel::CaptureWatch *watch = menuOf(rig)->watch();
    // Each one as the board would have ended it: a capture with its number
    // in its first event byte.
    for (int n = 1; n <= 1000; ++n) {
        rig.acq().CaptureBuffer.fill(0);
        rig.acq().CaptureBuffer[0] = 0x40;
        rig.acq().CaptureBuffer[1] = uint8_t(n & 0xFE);
        rig.acq().CaptureCount = 1026;
        Q_EMIT rig.acq().captureEnded();
    }
    const zel::CaptureHistory &h = watch->history().history();
    QCOMPARE(h.size(), size_t(1000));
    QCOMPARE(h.at(999).number, qint64(1000));
    QCOMPARE(window->historyView()->model()->rowCount(), 1000);
    QCOMPARE(labelText(window, "HistoriaOpis"), QStringLiteral("Pobrania: 1000"));
    window->historyView()->setCurrentIndex(window->historyView()->model()->index(499, 0));
    QCOMPARE(rig.captured(), h.at(499).bytes);
    QCOMPARE(uint8_t(rig.captured().at(1)), uint8_t(500 & 0xFE));

    // Saved in the background: the window answers while a progress bar and
    // Cancel stand in for the button.
    const zel::HistorySaver &saver = watch->saver();
    auto *save = window->findChild<QPushButton *>(QStringLiteral("ZapiszHistorie"));
    auto *cancel = window->findChild<QPushButton *>(QStringLiteral("AnulujZapis"));
    auto *progress = window->findChild<QProgressBar *>(QStringLiteral("PostepZapisu"));
    const QString folder = rig.dir.filePath(QStringLiteral("thousand"));
    QVERIFY(QDir().mkdir(folder));
    QElapsedTimer clock;
    qint64 longestGapMs = 0, last = 0;
    QTimer beat;
    beat.setInterval(5);
    connect(&beat, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, clock.elapsed() - last);
        last = clock.elapsed();
    });
    rig.driver.saveAs(folder);
    save->click();
    QVERIFY(saver.running());
    QVERIFY(progress->isVisible());
    QVERIFY(cancel->isVisible());
    QVERIFY(!save->isEnabled());
    clock.start();
    beat.start();
    QTRY_VERIFY_WITH_TIMEOUT(!saver.running(), 60000);
    qInfo("1000 captures saved in %lld ms; the event loop waited at most %lld ms", clock.elapsed(), longestGapMs);
    beat.stop();
    QVERIFY(!progress->isVisible());
    QVERIFY(save->isEnabled());
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1001);
    QVERIFY(labelText(window, "HistoriaOpis").endsWith(QStringLiteral("(liczba pobrań: 1000)")));
    QVERIFY(rig.driver.boxes.isEmpty());

    // The same folder again: the question comes first (answered yes), then
    // Cancel ends the save with the saved history as it was.
    const QByteArray index = fileContent(folder + QStringLiteral("/index.csv"));
    QFile::remove(folder + QStringLiteral("/capture-00001.bin"));
    rig.driver.saveAs(folder);
    save->click();
    QCOMPARE(rig.driver.boxes.size(), 1);
    QCOMPARE(rig.driver.boxes[0].caption, rig.form->ApplicationTitle);
    QVERIFY(rig.driver.boxes[0].text.contains(QStringLiteral("zawiera już zapisaną historię")));
    QVERIFY(saver.running());
    cancel->click();
    QTRY_VERIFY(!saver.running());
    QVERIFY(labelText(window, "HistoriaOpis").endsWith(QStringLiteral("zapis historii anulowany: nic nie zapisano")));
    QCOMPARE(fileContent(folder + QStringLiteral("/index.csv")), index);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/capture-00001.bin")));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1000);

    // A link planted at a name the save chooses is refused by that name,
    // and what it points at stays as it was.
    const QString planted = rig.dir.filePath(QStringLiteral("planted"));
    const QString elsewhere = rig.dir.filePath(QStringLiteral("elsewhere.txt"));
    QVERIFY(QDir().mkdir(planted));
    zel::test::writeFile(elsewhere, "keep");
    QVERIFY(QFile::link(elsewhere, planted + QStringLiteral("/capture-00007.bin")));
    rig.driver.saveAs(planted);
    save->click();
    QCOMPARE(rig.driver.boxes.size(), 2); // "a saved history is there" (capture-*.bin): yes
    QTRY_COMPARE(rig.driver.boxes.size(), 3);
    const QString refusal = rig.driver.boxes[2].text;
    QVERIFY2(refusal.startsWith(QStringLiteral("capture-00007.bin: ")) && refusal.contains(QStringLiteral("index.csv nie został zapisany")),
             qPrintable(refusal));
    QCOMPARE(fileContent(elsewhere), QByteArray("keep"));
    QCOMPARE(QDir(planted).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"capture-00007.bin"});

    QVERIFY(window->historyView()->selectionModel()->hasSelection());

    // A file opened (Ctrl+O) is none of them: no capture stays chosen.
    const QString file = rig.dir.filePath(QStringLiteral("opened.bin"));
    zel::test::writeFile(file, exampleDump());
    QVERIFY(menuOf(rig)->reopen(file));
    QCOMPARE(rig.captured(), exampleDump());
    QVERIFY(!window->historyView()->selectionModel()->hasSelection());
    QVERIFY(!window->historyView()->currentIndex().isValid());
}

// "Zatrzymaj gdy…" stays open while conditions are ticked, by mouse or by
// keyboard, and closes on Esc.
void tst_Watch::stopMenuStaysOpenWhileTicking()
{
    ToolRig rig;
    QVERIFY(rig.start());
    TFormTransakcje *window = openTransactions(rig);
    QVERIFY(activate(window));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("ZatrzymajGdy"));
    QVERIFY(button && button->menu());
    QMenu *menu = button->menu();
    bool ticked = false;
    QTimer::singleShot(0, menu, [&] {
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction *> actions = menu->actions();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(0)).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(5)).center());
        ticked = menu->isVisible();
        menu->setActiveAction(actions.at(1));
        QTest::keyClick(menu, Qt::Key_Space);
        ticked = ticked && menu->isVisible();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    button->click();
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY2(ticked, "the menu closed on a tick");
    using Kind = zel::CaptureCondition::Kind;
    QCOMPARE(window->stopConditions(), (std::vector<zel::CaptureCondition>{{Kind::Nack, 0}, {Kind::CrcError, 0}, {Kind::NoDevice, 0}}));
    QCOMPARE(button->text(), QStringLiteral("Zatrzymaj gdy… (3)"));
    // The menu's arrow stands beside the text, not over it.
    const int indicator = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    QTRY_VERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()) + indicator,
                 qPrintable(QStringLiteral("%1 px for %2 px of text").arg(button->width()).arg(button->fontMetrics().horizontalAdvance(button->text()))));
}

// Beyond its capacity the list loses its first rows as the model says.
void tst_Watch::historyModelDropsTheOldest()
{
    zel::HistoryModel model(nullptr, 3);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QByteArray bytes(1026, '\0');
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    for (qint64 n = 1; n <= 5; ++n)
        model.add(zel::makeCaptureRecord(n, 0, span));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("3"));
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("5"));
    QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("CRC Error"));
    QCOMPARE(model.history().dropped(), qint64(2));
}

void tst_Watch::portGoesAwayDuringARepeat()
{
    ToolRig rig;
    QVERIFY(rig.start({QStringLiteral("--vanish-after"), QStringLiteral("300")}));
    zel::CaptureWatch *watch = menuOf(rig)->watch();
    watch->setRepeating(true);
    QVERIFY(rig.waitForEnd());
    QTRY_VERIFY(!watch->repeating());
    QTest::qWait(2500);
    QCOMPARE(rig.driver.boxes.size(), 1);
    QCOMPARE(getI2CCount(rig), 1);
    QVERIFY(watch->history().history().size() == 0);
}

// A folder of captures without index.csv, what a save that was killed
// leaves, is named unfinished before it is replaced, and then holds the new
// history alone.
void tst_Watch::unfinishedHistoryNamedAndReplaced()
{
    ToolRig rig;
    QVERIFY(rig.start());
    TFormTransakcje *window = openTransactions(rig);
    zel::CaptureWatch *watch = menuOf(rig)->watch();
    for (int n = 1; n <= 2; ++n) {
        rig.acq().CaptureBuffer.fill(0);
        rig.acq().CaptureBuffer[0] = 0x40;
        rig.acq().CaptureCount = 1026;
        Q_EMIT rig.acq().captureEnded();
    }
    const QString folder = rig.dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(folder));
    for (const char *name : {"capture-00001.bin", "capture-00002.bin", "capture-00003.bin",
                             ".capture-00002.bin.Ab12Cd.zelvanor-tmp"})
        zel::test::writeFile(folder + u'/' + QLatin1String(name), "old");
    rig.driver.saveAs(folder);
    window->findChild<QPushButton *>(QStringLiteral("ZapiszHistorie"))->click();
    QCOMPARE(rig.driver.boxes.size(), 1);
    QVERIFY2(rig.driver.boxes[0].text.contains(QStringLiteral("niedokończony zapis historii")),
             qPrintable(rig.driver.boxes[0].text));
    QTRY_VERIFY(!watch->saver().running());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"capture-00001.bin", "capture-00002.bin", "index.csv"}));
    QCOMPARE(fileContent(folder + QStringLiteral("/capture-00002.bin")).size(), 1026);
}

QTEST_MAIN(tst_Watch)
#include "tst_watch.moc"
