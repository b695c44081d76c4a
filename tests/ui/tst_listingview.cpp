// SPDX-License-Identifier: MIT
// The listing view after one acquisition and after several in a row: its
// lines, where it is scrolled, and the program counter's caption.
#include "analysis/dump.h"
#include "analysis/listing.h"
#include "app/unit1.h"
#include "modaldriver.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

class tst_ListingView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void traceAfterTrace_data();
    void traceAfterTrace();
    void sameValueReturnsToSamePosition();

private:
    // Ends an acquisition whose capture holds only this program counter.
    void endAcquisition(uint16_t pc);
    QStringList viewLines() const;

    QTemporaryDir m_dir;
    ModalDriver *m_driver = nullptr;
    TForm1 *m_form = nullptr;
    QPlainTextEdit *m_view = nullptr;
};

void tst_ListingView::initTestCase()
{
    m_driver = new ModalDriver; // answers the missing Config.ini's box
    m_form = new TForm1(m_dir.filePath(QStringLiteral("zelvanor")));
    m_form->show();
    m_view = m_form->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit2"));
    QVERIFY(m_view);
}

void tst_ListingView::cleanupTestCase()
{
    delete m_form;
    delete m_driver;
}

void tst_ListingView::endAcquisition(uint16_t pc)
{
    zel::Acquisition &acq = m_form->Acquisition;
    acq.CaptureBuffer.fill(0);
    acq.CaptureBuffer[zel::dump::PcHigh] = uint8_t(pc >> 8);
    acq.CaptureBuffer[zel::dump::PcLow] = uint8_t(pc);
    acq.Tag = 1;
    acq.Timer2Timer();
}

QStringList tst_ListingView::viewLines() const
{
    QStringList lines;
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void tst_ListingView::traceAfterTrace_data()
{
    QTest::addColumn<QList<int>>("pcs"); // in this order; the last one is checked

    QTest::newRow("123") << QList<int>{123};
    QTest::newRow("123 then 104") << QList<int>{123, 104};
    QTest::newRow("123 then 300") << QList<int>{123, 300};
    QTest::newRow("300 then 96") << QList<int>{300, 96};
    QTest::newRow("187, the longest line") << QList<int>{104, 187};
    QTest::newRow("194, near the end") << QList<int>{176, 194};
    QTest::newRow("177 goes to the top") << QList<int>{194, 177};
    QTest::newRow("0") << QList<int>{150, 0};
}

void tst_ListingView::traceAfterTrace()
{
    QFETCH(QList<int>, pcs);
    for (int pc : pcs)
        endAcquisition(uint16_t(pc));
    const uint16_t pc = uint16_t(pcs.last());
    const zel::ListingTrace trace = zel::traceListing(pc);

    // Exactly the listing with at most the one marked line, then the three
    // empty lines it was created with.
    const QStringList expected = zel::tracedListing(pc) + QStringList(3, QString());
    QCOMPARE(viewLines(), expected);
    QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("Label1"))->text(), trace.caption);
    if (trace.markedLine >= 0) {
        // At the top, unless the view cannot scroll that far.
        const QScrollBar *bar = m_view->verticalScrollBar();
        QCOMPARE(bar->value(), std::min(trace.markedLine, bar->maximum()));
        // The last lines cannot reach the top: 194 marks line 231, and the
        // view then shows the end of its text.
        QVERIFY(bar->maximum() < int(zel::ListingLines) - 1);
    }
}

void tst_ListingView::sameValueReturnsToSamePosition()
{
    endAcquisition(123);
    const int at = m_view->verticalScrollBar()->value();
    m_view->verticalScrollBar()->setValue(0); // the user scrolls away
    endAcquisition(123);
    QCOMPARE(m_view->verticalScrollBar()->value(), at);
    QCOMPARE(at, 61);
}

QTEST_MAIN(tst_ListingView)
#include "tst_listingview.moc"
