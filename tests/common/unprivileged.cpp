// SPDX-License-Identifier: MIT
#include "unprivileged.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace zel::test {

namespace {

// Set off from the parent's own lines, whose Totals would otherwise mix with the child's.
QString indented(const QByteArray &output)
{
    QString text = QString::fromLocal8Bit(output).trimmed();
    text.replace(QLatin1Char('\n'), QStringLiteral("\n    | "));
    return QStringLiteral("    | ") + text;
}

} // namespace

UnprivilegedRun rerunCurrentTestAsNobody()
{
    UnprivilegedRun run;
    QString selection = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag(); tag && *tag)
        selection += QLatin1Char(':') + QString::fromUtf8(tag);

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child's own files go to /tmp; root's TMPDIR may be closed to nobody.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TMPDIR"));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), selection});
    if (!child.waitForStarted(30000)) {
        run.output = QStringLiteral("setpriv did not start: ") + child.errorString();
        return run;
    }
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        run.output = QStringLiteral("no end within 240 s:\n") + indented(child.readAll());
        return run;
    }
    const QByteArray output = child.readAll();
    run.output = indented(output);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return run;

    // A child that skipped also exits with 0, and so would anything that is
    // no test program at all.
    if (!output.contains("\nTotals: ")) {
        run.output.prepend(QStringLiteral("no test totals in the child's output:\n"));
        return run;
    }
    static const QRegularExpression skip(QStringLiteral(R"(SKIP\s*:\s*(.*))"));
    if (const QRegularExpressionMatch s = skip.match(QString::fromLocal8Bit(output)); s.hasMatch()) {
        run.outcome = UnprivilegedRun::Skipped;
        run.output = s.captured(1);
        return run;
    }
    run.outcome = UnprivilegedRun::Passed;
    return run;
}

} // namespace zel::test
