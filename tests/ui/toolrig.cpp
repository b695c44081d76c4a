// SPDX-License-Identifier: MIT
#include "toolrig.h"

#include "app/windowtexts.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using zel::test::writeFileOk;

QByteArray exampleDump()
{
    QByteArray d(int(zel::dump::Size), '\0');
    const char events[] = {0x10, 0x40, char(0xA0), 0x45, 0x33, 0x20, char(0x80)};
    std::copy(std::begin(events), std::end(events), d.begin());
    d[1020] = 0x00;
    d[1021] = 0x7B;
    d[1022] = 0x12;
    d[1023] = char(0xA0);
    d[1024] = 0x04;
    d[1025] = 0x66;
    return d;
}

bool ToolRig::start(QStringList options)
{
    const QString replay = dir.filePath(QStringLiteral("reply.bin"));
    if (!writeFileOk(replay, exampleDump()) || !writeFileOk(dir.filePath(QStringLiteral("Config.ini")), "1\r\n"))
        return false;
    if (!options.contains(QStringLiteral("--scenario")) && !options.contains(QStringLiteral("--replay")))
        options << QStringLiteral("--replay") << replay;
    if (!board.start(dir.filePath(QStringLiteral("ports/COM1")), options))
        return false;
    zel::installWindowTexts(); // as the window program does
    form = std::make_unique<TForm1>(dir.filePath(QStringLiteral("zelvanor")));
    form->show();
    return form->Link.isOpen() && driver.boxes.isEmpty();
}

void ToolRig::click(const char *name) const
{
    form->findChild<QAbstractButton *>(QLatin1String(name))->click();
}

bool ToolRig::waitForEnd(int timeoutMs) const
{
    // With its capture, or without one when the port's device went away.
    QSignalSpy ended(&form->Acquisition, &zel::Acquisition::captureEnded);
    QSignalSpy lost(&form->Acquisition, &zel::Acquisition::captureLost);
    return QTest::qWaitFor([&] { return ended.count() + lost.count() > 0; }, timeoutMs);
}

QString ToolRig::text(const char *label) const
{
    return form->findChild<QLabel *>(QLatin1String(label))->text();
}

QStringList ToolRig::events() const
{
    const QString t = form->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

QByteArray ToolRig::captured() const
{
    return QByteArray(reinterpret_cast<const char *>(acq().CaptureBuffer.data()), qsizetype(acq().CaptureCount));
}
