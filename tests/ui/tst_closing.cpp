// Closing the main window, as its close box does: the port is free for
// another program at once, and the program's event loop ends with status 0
// (which main() returns), also while the settings window is open.
#include "settings/unit2.h"
#include "toolrig.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

// Another program takes the terminal's lock, as a second copy of the tool would.
bool anotherProgramLocks(const QString &terminal)
{
    QProcess flock;
    flock.start(QStringLiteral("flock"), {QStringLiteral("--nonblock"), QStringLiteral("--exclusive"), terminal,
                                          QStringLiteral("true")});
    return flock.waitForFinished(10000) && flock.exitStatus() == QProcess::NormalExit && flock.exitCode() == 0;
}

} // namespace

class tst_Closing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingReleasesThePortAndEnds_data();
    void closingReleasesThePortAndEnds();
};

void tst_Closing::closingReleasesThePortAndEnds_data()
{
    QTest::addColumn<bool>("settingsOpen");
    QTest::newRow("settings window hidden") << false;
    QTest::newRow("settings window open") << true;
}

void tst_Closing::closingReleasesThePortAndEnds()
{
    QFETCH(bool, settingsOpen);
    ToolRig rig;
    QVERIFY(rig.start());
    if (settingsOpen) {
        rig.click("Ustawienia");
        QVERIFY(rig.form->FormUstaw->isVisible());
    }
    QVERIFY(!anotherProgramLocks(rig.board.terminalPath()));

    bool freeAtOnce = false;
    QTimer::singleShot(0, rig.form.get(), [&] {
        rig.form->close();
        freeAtOnce = anotherProgramLocks(rig.board.terminalPath());
    });
    // A window that stays would keep the loop running: end it with 1 then.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(freeAtOnce);
    QVERIFY(!rig.form->isVisible());
    QVERIFY(!rig.form->FormUstaw->isVisible());
    QVERIFY(rig.driver.boxes.isEmpty());
}

QTEST_MAIN(tst_Closing)
#include "tst_closing.moc"
