// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/formats.h"
#include "app/filedialogs.h"

#include <QObject>
#include <functional>

class QMenu;
class QPlainTextEdit;

namespace zel {

class Acquisition;
class Reporter;

// The main window's event list: its context menu (Kopiuj, Zapisz jako CSV…,
// Zapisz jako VCD…, Transakcje…, Urządzenia…) and scrolling it to an event.
class EventListMenu : public QObject {
    Q_OBJECT
public:
    // The two windows' items run showTransactions and showDevices; the
    // dialogs open over dialogParent.
    EventListMenu(QPlainTextEdit *eventList, const Acquisition &acquisition, Reporter &reporter,
                  QWidget *dialogParent, std::function<void()> showTransactions,
                  std::function<void()> showDevices, std::function<void()> showFirmware);

    // The menu's first three items; each also runs from here.
    void copyEvents();
    void saveAs(OutputFormat format);
    // Puts the event list's line of this event at its top.
    void scrollTo(int eventIndex);

private:
    QPlainTextEdit *m_eventList;
    const Acquisition &m_acquisition;
    Reporter &m_reporter;
    QMenu *m_menu;
    FileNameDialog m_csvDialog;
    FileNameDialog m_vcdDialog;
};

} // namespace zel
