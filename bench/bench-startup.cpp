// SPDX-License-Identifier: MIT
// bench-startup: time from starting the tool to its mapped main window,
// against the same for a minimal Qt program that shows a window of the same
// size and controls, both started as separate processes under a virtual X
// server (Xvfb, no window manager) and timed from the spawn to the X
// server's MapNotify of their first window. Prints the medians and
// "startup-ratio: X" (the tool's median over the floor's). The figures are
// reported, not judged: the exit status is non-zero only when the benchmark
// cannot run.
//
// bench-startup --floor is the minimal program itself.

#include "analysis/listing.h"
#include "bench/median.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WarmUp = 2;
constexpr int DefaultRuns = 21;
constexpr double Target = 1.15;
constexpr int MapTimeoutMs = 20000;

[[noreturn]] void cannotRun(const std::string &why)
{
    std::fprintf(stderr, "bench-startup: %s\n", why.c_str());
    std::exit(1);
}

// The floor: the main window's size and controls, the same font and the
// listing's text, and nothing else.
int runFloor(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zelvanor"));
    window.setFont(QFont(QStringLiteral("Liberation Sans Narrow"), 8));
    window.setFixedSize(527, 380);
    window.move(205, 117);
    auto *save = new QToolButton(&window);
    save->setGeometry(8, 8, 25, 25);
    const std::pair<const char *, QRect> buttons[] = {
        {"Ustawienia", {40, 8, 65, 25}}, {"Get I2C", {112, 8, 75, 25}}, {"Start", {192, 8, 75, 25}}};
    for (const auto &[text, place] : buttons)
        (new QPushButton(QString::fromUtf8(text), &window))->setGeometry(place);
    for (const QRect &place : {QRect(280, 6, 185, 13), QRect(280, 22, 185, 13), QRect(470, 0, 57, 13),
                               QRect(470, 13, 57, 13), QRect(470, 26, 57, 13)})
        (new QLabel(&window))->setGeometry(place);
    auto *events = new QPlainTextEdit(&window);
    events->setGeometry(8, 40, 161, 329);
    auto *listing = new QPlainTextEdit(&window);
    listing->setGeometry(176, 40, 337, 329);
    listing->setLineWrapMode(QPlainTextEdit::NoWrap);
    listing->setPlainText(zel::firmwareListingLines().join(QLatin1Char('\n')));
    window.show();
    return app.exec();
}

struct Child {
    pid_t pid = -1;
};

Child spawn(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Child c;
    const int error = posix_spawn(&c.pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (error)
        cannotRun("cannot start " + args[0] + ": " + std::strerror(error));
    return c;
}

void stop(Child &c)
{
    if (c.pid > 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
        c.pid = -1;
    }
}

struct VirtualDisplay {
    Child server;
    std::string name;
    xcb_connection_t *connection = nullptr;

    VirtualDisplay()
    {
        int n = 90;
        while (n < 130 && fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            ++n;
        name = ":" + std::to_string(n);
        const char *xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0)
            cannotRun("Xvfb is not installed: run scripts/install-deps.sh (package xvfb)");
        server = spawn({xvfb, name, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                       {"PATH=/usr/bin:/bin"});
        for (int i = 0; i < 100 && !connection; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            xcb_connection_t *c = xcb_connect(name.c_str(), nullptr);
            if (xcb_connection_has_error(c))
                xcb_disconnect(c);
            else
                connection = c;
        }
        if (!connection)
            cannotRun("Xvfb " + name + " did not come up");
        // Every top-level window's mapping is reported to us.
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(connection,
                          xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask));
    }
    ~VirtualDisplay()
    {
        if (connection)
            xcb_disconnect(connection);
        stop(server);
    }

    std::string title(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string text;
        if (reply) {
            text.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                        size_t(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return text;
    }

    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(connection))
            std::free(e);
    }

    // Waits for the next MapNotify: the window mapped, or 0 on a timeout or
    // when the child ends first.
    xcb_window_t waitForMap(const Child &child)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(MapTimeoutMs);
        for (;;) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(connection)) {
                xcb_window_t mapped = 0;
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
                    mapped = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
                std::free(e);
                if (mapped)
                    return mapped;
            }
            if (waitpid(child.pid, nullptr, WNOHANG) == child.pid || Clock::now() > deadline)
                return 0;
            pollfd p{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&p, 1, 20);
        }
    }
};

// The tool in a folder of its own, as a user has it: Config.ini holding 1
// and COM1 a terminal that opens, so that no message comes first.
struct ToolFolder {
    fs::path dir;
    int master = -1;

    explicit ToolFolder(const fs::path &tool)
    {
        char pattern[] = "/tmp/zelvanor-bench-XXXXXX";
        if (!mkdtemp(pattern))
            cannotRun(std::string("cannot make a folder in /tmp: ") + std::strerror(errno));
        dir = pattern;
        fs::copy_file(tool, dir / "zelvanor");
        std::FILE *config = std::fopen((dir / "Config.ini").c_str(), "wb");
        if (!config)
            cannotRun("cannot write Config.ini");
        std::fputs("1\r\n", config);
        std::fclose(config);
        fs::create_directory(dir / "ports");
    }

    // A new terminal for every start: one that a killed tool left marked
    // exclusive would greet an unprivileged run with the port message.
    void freshPort()
    {
        if (master >= 0)
            close(master);
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            cannotRun("cannot open a pseudo-terminal");
        std::error_code ignored;
        fs::remove(dir / "ports" / "COM1", ignored);
        fs::create_symlink(ptsname(master), dir / "ports" / "COM1");
    }
    ~ToolFolder()
    {
        close(master);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

using zel::bench::median;

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--floor") == 0)
        return runFloor(argc, argv);
    int runs = DefaultRuns;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));
    else if (argc > 1) {
        std::printf("usage: bench-startup [--runs N]   (default %d)\n", DefaultRuns);
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }

    const fs::path self = fs::canonical("/proc/self/exe");
    ToolFolder folder{fs::path(ZELVANOR_TOOL)};
    VirtualDisplay display;

    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=" + display.name);
    env.push_back("QT_QPA_PLATFORM=xcb");

    const std::vector<std::string> tool{(folder.dir / "zelvanor").string()};
    const std::vector<std::string> floor{self.string(), "--floor"};
    const auto timeToMap = [&](const std::vector<std::string> &args) {
        display.drain();
        const auto start = Clock::now();
        Child child = spawn(args, env);
        const xcb_window_t mapped = display.waitForMap(child);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // A message box before the main window would be timed instead of it.
        const std::string title = mapped ? display.title(mapped) : std::string();
        stop(child);
        if (!mapped)
            cannotRun(args[0] + " showed no window");
        if (title != "Zelvanor")
            cannotRun(args[0] + " showed \"" + title + "\" first, not the main window");
        return ms;
    };

    std::vector<double> toolMs, floorMs;
    for (int i = 0; i < WarmUp + runs; ++i) {
        // Alternating, so that a busy moment of the machine falls on both.
        folder.freshPort();
        const double t = timeToMap(tool);
        const double f = timeToMap(floor);
        if (i >= WarmUp) {
            toolMs.push_back(t);
            floorMs.push_back(f);
        }
    }
    const double tool50 = median(toolMs), floor50 = median(floorMs);
    std::printf("startup-tool: %.1f ms (median of %d, spawn to the main window mapped, Xvfb)\n", tool50, runs);
    std::printf("startup-floor: %.1f ms (median of %d, a minimal Qt window of the same size and controls)\n",
                floor50, runs);
    std::printf("startup-ratio: %.2f (target <= %.2f)\n", tool50 / floor50, Target);
    return 0;
}
