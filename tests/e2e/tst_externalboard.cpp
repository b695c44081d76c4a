// SPDX-License-Identifier: MIT
// The real window against a board that is already running, on whatever the
// system calls its port: scripts/windows/e2e.sh starts the simulated board,
// maps it (Linux: ports/COMn beside the tool; Windows: the registry), runs
// this program once on each system and compares the two saved files.
//
//   ZELVANOR_TOOL_DIR  the tool's folder: Config.ini names the port
//   ZELVANOR_SAVE_AS   where the diskette saves the conversation
#include "analysis/decoder.h"
#include "analysis/dump.h"
#include "app/unit1.h"
#include "modaldriver.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

class tst_ExternalBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captureAndSave();
};

void tst_ExternalBoard::captureAndSave()
{
    const QString toolDir = qEnvironmentVariable("ZELVANOR_TOOL_DIR");
    const QString saveAs = qEnvironmentVariable("ZELVANOR_SAVE_AS");
    if (toolDir.isEmpty() || saveAs.isEmpty())
        QSKIP("needs a running board: scripts/windows/e2e.sh sets ZELVANOR_TOOL_DIR and ZELVANOR_SAVE_AS");

    ModalDriver driver;
    TForm1 form(QDir(toolDir).filePath(QStringLiteral("zelvanor")));
    form.show();
    QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.boxes.value(0).text));
    QVERIFY(form.Link.isOpen());

    QSignalSpy ended(&form.Acquisition, &zel::Acquisition::captureEnded);
    form.findChild<QAbstractButton *>(QStringLiteral("Button1"))->click();
    QVERIFY(ended.wait(5000));

    const auto &acq = form.Acquisition;
    const QByteArray captured(reinterpret_cast<const char *>(acq.CaptureBuffer.data()), qsizetype(acq.CaptureCount));
    QCOMPARE(captured.size(), qsizetype(zel::dump::Size));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("CRC Ok"));

    const zel::DecodedDump expected =
        zel::decodeDump(std::span<const uint8_t, zel::dump::Size>(acq.CaptureBuffer.data(), zel::dump::Size));
    const QString events = form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText();
    QCOMPARE(events.split(QLatin1Char('\n')), expected.events);
    QCOMPARE(expected.events.value(0), QStringLiteral("I2C Start"));
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label1"))->text().startsWith(
        QStringLiteral("PC = %1").arg(expected.devicePC)));

    // The marked line stands at the top of the listing view.
    auto *listing = form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit2"));
    const int top = listing->verticalScrollBar()->value();
    QVERIFY2(listing->document()->findBlockByNumber(top).text().startsWith(QLatin1String("-->")),
             qPrintable(listing->document()->findBlockByNumber(top).text()));

    driver.saveAs(saveAs);
    form.findChild<QAbstractButton *>(QStringLiteral("Zapisz"))->click();
    QVERIFY(QTest::qWaitFor([&] { return driver.fileDialogs == 1 && QFile::exists(saveAs); }, 5000));
    QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.boxes.value(0).text));
    QFile saved(saveAs);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), captured);
}

QTEST_MAIN(tst_ExternalBoard)
#include "tst_externalboard.moc"
