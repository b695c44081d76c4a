// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/filter.h"
#include "app/filedialogs.h"
#include "app/historymodel.h"
#include "core/historysave.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

class TFormTransakcje;

namespace zel {

class Acquisition;
class DeviceWatch;
class PortLink;
class Reporter;

// Watching the bus: every acquisition that ends goes into the session's
// history with its number and time; "Powtarzaj" (Ctrl+R) runs "Get I2C"
// again as each one ends, optionally with "Start" before and a pause, until
// a capture meets a "Zatrzymaj gdy" condition, the user stops it, or the
// port goes away.
class CaptureWatch : public QObject {
    Q_OBJECT
public:
    // What it works with.
    struct Window {
        QWidget *widget; // the main window: raised on a stop, the parent of the dialogs
        Acquisition &acquisition;
        PortLink &link;
        Reporter &reporter;
        DeviceWatch &devices; // takes each capture before the watch does
        std::function<bool()> reopenIfGone;
        std::function<void(const QByteArray &)> showBytes; // shows a capture of the history
    };

    CaptureWatch(Window window, QObject *parent);

    // The "Transakcje" window, once built: its controls set the repeat, its
    // list shows the history.
    void attach(TFormTransakcje *window);

    bool repeating() const { return m_repeating; }
    void setRepeating(bool on);
    void toggleRepeating() { setRepeating(!m_repeating); }

    // Used while no window is there to say otherwise.
    void setStopConditions(std::vector<CaptureCondition> conditions) { m_conditions = std::move(conditions); }

    const HistoryModel &history() const { return m_model; }
    // Shows a capture of the history as reopening a file does.
    void showFromHistory(int row);
    // "Zapisz historię…": asks for a folder, then writes into it.
    void saveHistoryAsked();
    // Starts writing the history into folder in the background, after
    // asking before it replaces a history saved there; false when it did
    // not start. The status line says how it ended.
    bool saveHistoryTo(const QString &folder);
    const HistorySaver &saver() const { return m_saver; }

    // The capture shown came from a file or the history: a repeat ends.
    void captureReplaced();

Q_SIGNALS:
    // A capture met a stop condition; its number.
    void stoppedOnMatch(qint64 number);

private:
    void captureEnded();
    void captureLost();
    void saveFinished(const HistorySaveResult &result, const QString &folder);
    void showSaveProgress();
    static QString notAFolderText(const QString &folder);
    void next();
    void updateText();
    bool startBeforeEach() const;
    int pauseMs() const;
    std::vector<CaptureCondition> conditions() const;

    Window m_main;
    TFormTransakcje *m_window = nullptr;
    HistoryModel m_model;
    FileNameDialog m_saveDialog;
    QTimer m_pause;
    std::vector<CaptureCondition> m_conditions;
    bool m_repeating = false;
    bool m_choosing = false; // showing a capture chosen in the history
    qint64 m_number = 0;
    QString m_stopText;
    HistorySaver m_saver;
    QTimer m_saveProgress;
    QString m_saveText; // how the last history save went
};

} // namespace zel
