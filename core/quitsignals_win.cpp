// SPDX-License-Identifier: MIT
#include "core/quitsignals.h"

#include <QMetaObject>

#include <windows.h>

#include <csignal>
#include <mutex>

namespace zel {

namespace {

// The console calls the handler on a thread of its own; the object lives on
// the main thread, so the handler only posts to it.
std::mutex g_lock;
QuitSignals *g_target = nullptr;
// Set when the object is gone, that is when the program has released what
// it holds; never closed, since a handler may still wait on it.
HANDLE g_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);

} // namespace

struct QuitSignals::Handlers {
    static BOOL WINAPI onConsoleEvent(DWORD event)
    {
        const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
        const int signalNumber = ending ? SIGTERM : SIGINT;
        {
            std::lock_guard guard(g_lock);
            if (!g_target)
                return FALSE;
            QuitSignals *target = g_target;
            QMetaObject::invokeMethod(target, [target, signalNumber] { target->deliver(signalNumber); }, Qt::QueuedConnection);
        }
        // After a close the system ends the process as soon as this returns
        // (or after its few seconds of grace): wait until the program is done.
        if (ending)
            WaitForSingleObject(g_released, INFINITE);
        return TRUE;
    }
};

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    {
        std::lock_guard guard(g_lock);
        g_target = this;
    }
    ResetEvent(g_released);
    SetConsoleCtrlHandler(&Handlers::onConsoleEvent, TRUE);
}

QuitSignals::~QuitSignals()
{
    SetConsoleCtrlHandler(&Handlers::onConsoleEvent, FALSE);
    {
        std::lock_guard guard(g_lock);
        g_target = nullptr;
    }
    SetEvent(g_released);
}

} // namespace zel
