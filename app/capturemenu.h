// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/formats.h"
#include "app/filedialogs.h"

#include <QObject>
#include <functional>

class QMenu;
class QPlainTextEdit;
class TForm1;
class TFormTransakcje;
class TFormUrzadzenia;
class TFormFirmware;

namespace zel {

class CaptureWatch;
class DeviceWatch;

// What the main window offers around its capture without changing its face:
// the event list's context menu (Kopiuj, Zapisz jako CSV…, Zapisz jako VCD…,
// Transakcje…, Urządzenia…, Firmware płytki…) and reopening a saved conversation, by Ctrl+O or
// by dropping a file on the window. It follows the bus's devices over every
// capture shown, with Devices.ini beside Config.ini as their address book.
class CaptureMenu : public QObject {
    Q_OBJECT
public:
    // decode shows CaptureBuffer as the end of an acquisition does.
    CaptureMenu(TForm1 &form, QPlainTextEdit *eventList, std::function<void()> decode);
    ~CaptureMenu() override;

    // The menu's actions; each also runs from here.
    void copyEvents();
    void saveAs(OutputFormat format);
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
    // Puts the event list's line of this event at its top.
    void scrollEventListTo(int eventIndex);

    CaptureWatch *watch() const { return m_watch; }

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

    TForm1 &m_form;
    QPlainTextEdit *m_eventList;
    std::function<void()> m_decode;
    QMenu *m_menu;
    FileNameDialog m_openDialog;
    FileNameDialog m_csvDialog;
    FileNameDialog m_vcdDialog;
    TFormTransakcje *m_transactions = nullptr; // a child of the window, built when first asked
    CaptureWatch *m_watch = nullptr;
    DeviceWatch *m_devices = nullptr;
    TFormUrzadzenia *m_devicesWindow = nullptr; // as m_transactions
    TFormFirmware *m_firmwareWindow = nullptr;  // as m_transactions
};

} // namespace zel
