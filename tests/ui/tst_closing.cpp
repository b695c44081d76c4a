// SPDX-License-Identifier: MIT
// Closing the main window, as its close box does: the port is free for
// another program at once, and the program's event loop ends with status 0
// (which main() returns), also while the settings window is open.
#include "app/unit2.h"
#include "toolrig.h"

#include "testfiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

// Another program takes the terminal's lock, as a second copy of the tool would.
bool anotherProgramLocks(const QString &terminal)
{
    QProcess flock;
    flock.start(QStringLiteral("flock"), {QStringLiteral("--nonblock"), QStringLiteral("--exclusive"), terminal,
                                          QStringLiteral("true")});
    return flock.waitForFinished(10000) && flock.exitStatus() == QProcess::NormalExit && flock.exitCode() == 0;
}

// A virtual X server with a client of its own, to do to the real tool's
// windows what a window manager and a user would: click, and ask a window
// to close as its close box does.
class VirtualDisplay {
public:
    ~VirtualDisplay()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    bool start()
    {
        // The server names its display on standard output once it listens.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24")});
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains('\n') && timer.elapsed() < 20000 && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            out += m_server.readAllStandardOutput();
        }
        if (!out.contains('\n'))
            return false;
        name = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        m_conn = xcb_connect(name.toLatin1().constData(), nullptr);
        return m_conn && !xcb_connection_has_error(m_conn);
    }

    // A shown top-level window with this title, or 0.
    xcb_window_t window(const QByteArray &title)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, root), nullptr);
        if (!tree)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable)
                continue;
            xcb_get_property_reply_t *name = xcb_get_property_reply(
                m_conn, xcb_get_property(m_conn, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
            if (name && QByteArray(static_cast<const char *>(xcb_get_property_value(name)),
                                   xcb_get_property_value_length(name))
                            == title)
                found = children[i];
            free(name);
        }
        free(tree);
        return found;
    }

    // A click of the left button at x, y within the window.
    void click(xcb_window_t window, int x, int y)
    {
        for (uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
            xcb_button_press_event_t e{};
            e.response_type = type;
            e.detail = 1;
            e.event = window;
            e.root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
            e.event_x = int16_t(x);
            e.event_y = int16_t(y);
            e.same_screen = 1;
            e.state = type == XCB_BUTTON_RELEASE ? uint16_t(XCB_BUTTON_MASK_1) : uint16_t(0);
            xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        }
        xcb_flush(m_conn);
    }

    // What the window manager sends when the user clicks the close box.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        xcb_flush(m_conn);
    }

    QString name;

private:
    xcb_atom_t atom(const char *atomName)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(atomName)), atomName), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    QProcess m_server;
    xcb_connection_t *m_conn = nullptr;
};

} // namespace

class tst_Closing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingReleasesThePortAndEnds_data();
    void closingReleasesThePortAndEnds();
    void closingTheToolsWindowEndsIt_data();
    void closingTheToolsWindowEndsIt();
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

void tst_Closing::closingTheToolsWindowEndsIt_data()
{
    closingReleasesThePortAndEnds_data();
}

// The real program, closed through its close box on a virtual X server,
// ends with status 0 and leaves the port to the next program.
void tst_Closing::closingTheToolsWindowEndsIt()
{
    QFETCH(bool, settingsOpen);
    VirtualDisplay display;
    if (!display.start())
        QSKIP("Xvfb could not start");

    // The tool finds Config.ini and ports/ beside its executable.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("zelvanor"));
    QVERIFY(QFile::copy(QStringLiteral(ZELVANOR_TOOL), tool));
    QVERIFY(zel::test::writeFileOk(dir.filePath(QStringLiteral("Config.ini")), "1\r\n"));
    zel::SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM1")), {QStringLiteral("--silent")}),
             qPrintable(board.errorString()));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name);
    // Built with the leak checker, the tool would report the D-Bus library's
    // own leak, which only the X11 platform brings in; leaks of our own show
    // in every other window test.
    const QString suppressions = dir.filePath(QStringLiteral("lsan.supp"));
    QVERIFY(zel::test::writeFileOk(suppressions, "leak:libdbus-1.so\n"));
    env.insert(QStringLiteral("LSAN_OPTIONS"), env.value(QStringLiteral("LSAN_OPTIONS"))
                                                   + QStringLiteral(":print_suppressions=0:suppressions=")
                                                   + suppressions);
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(tool);
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    xcb_window_t mainWindow = 0;
    QTRY_VERIFY_WITH_TIMEOUT((mainWindow = display.window("Zelvanor")) != 0, 20000);
    QVERIFY(!anotherProgramLocks(board.terminalPath()));
    if (settingsOpen) {
        display.click(mainWindow, 72, 20); // "Ustawienia"
        QTRY_VERIFY_WITH_TIMEOUT(display.window("Ustawienia") != 0, 20000);
    }

    display.askToClose(mainWindow);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(anotherProgramLocks(board.terminalPath()));
}

QTEST_MAIN(tst_Closing)
#include "tst_closing.moc"
