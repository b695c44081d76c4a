// SPDX-License-Identifier: MIT
#pragma once

#include "app/filedialogs.h"

#include <QObject>
#include <functional>

class QPlainTextEdit;
class TFormTransakcje;
class TFormUrzadzenia;
class TFormFirmware;

namespace zel {

class Acquisition;
class CaptureWatch;
class DeviceWatch;
class EventListMenu;
class PortLink;
class Reporter;

// The capture the main window shows, and all that follows it without
// changing the window's face: the devices followed over every capture shown
// (Devices.ini beside Config.ini as their address book), the watch over the
// bus (history and repeat), the "Transakcje", "Urządzenia" and "Firmware
// płytki" windows, the
// event list's menu, and reopening a saved conversation, by Ctrl+O or by
// dropping a file on the window.
class ShownCapture : public QObject {
    Q_OBJECT
public:
    // What it is given of the main window.
    struct Window {
        QWidget *widget;          // the parent of the further windows, and where files are dropped
        QPlainTextEdit *eventList;
        Acquisition &acquisition;
        PortLink &link;
        Reporter &reporter;
        QString configPath;                 // Devices.ini and devices/ stand beside it
        std::function<void()> decode;       // shows CaptureBuffer as the end of an acquisition does
        std::function<bool()> reopenIfGone; // the port again before a command; false while it cannot
    };

    explicit ShownCapture(Window window);
    ~ShownCapture() override;

    void showTransactions();
    void showDevices();
    void showFirmware();

    // Ctrl+O: asks for a file, then reopen().
    void openConversation();
    // Loads up to 2048 bytes of a saved conversation as if they had just
    // been collected, ending a running acquisition first, and shows them.
    // A file that cannot be read is reported and changes nothing.
    bool reopen(const QString &path);
    // Shows up to 2048 bytes of a capture as reopen() shows a file's.
    void showBytes(const QByteArray &bytes);

    CaptureWatch *watch() const { return m_watch; }
    EventListMenu *eventListMenu() const { return m_menu; }

    // The "Transakcje" window, once it has been asked for.
    TFormTransakcje *transactionsWindow() const { return m_transactions; }
    // The "Urządzenia" window, once it has been asked for.
    TFormUrzadzenia *devicesWindow() const { return m_devicesWindow; }
    // The open board's "Firmware płytki" window, once it has been asked for.
    TFormFirmware *firmwareWindow() const { return m_firmwareWindow; }
    // The devices followed over every capture shown.
    DeviceWatch &devices();

Q_SIGNALS:
    // The capture shown came from a file or the history, not the board.
    void captureReplaced();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void captureChanged();
    void showInTransactions();

    Window m_window;
    FileNameDialog m_openDialog;
    EventListMenu *m_menu;
    TFormTransakcje *m_transactions = nullptr; // a child of the window, built when first asked
    CaptureWatch *m_watch = nullptr;
    DeviceWatch *m_devices = nullptr;
    TFormUrzadzenia *m_devicesWindow = nullptr; // as m_transactions
    TFormFirmware *m_firmwareWindow = nullptr;  // as m_transactions
};

} // namespace zel
