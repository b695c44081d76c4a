// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/capturehistory.h"
#include "core/ioerror.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class QThread;

namespace zel {

// How a history save ended.
struct HistorySaveResult {
    enum class Outcome {
        Saved,
        Cancelled,  // nothing in the folder changed
        NotAFolder, // the target is a file (or a device, a pipe)
        NotAFile,   // file names something the save will not replace: a link, a folder, a device
        Busy,       // another save is writing into the folder
        Failed,     // error; file names the file it concerns, or is empty for the folder
    };
    Outcome outcome = Outcome::Saved;
    IoError error;
    QString file;
    size_t written = 0; // captures
};

// What a folder chosen for a history holds now. Unfinished: captures
// without index.csv, what a save that did not finish leaves.
enum class HistoryTarget { Missing, Folder, HoldsHistory, Unfinished, NotAFolder };
HistoryTarget examineHistoryTarget(const QString &folder);

// Writes the records into folder (made when missing, its parent must exist)
// as numbered .bin files, then index.csv naming them; files of an earlier
// history there that the new index does not name are removed. The files are
// written as one batch (see FolderWriter): none is ever seen half-written,
// and a save that fails or is cancelled before the captures take their
// names leaves the folder as it was. Replacing is all or nothing as a reader
// sees it: the earlier index.csv goes before the first new name lands and
// the new one comes last, so a folder with index.csv holds exactly that
// history, and a save killed in between leaves a folder without index.csv:
// unfinished, to be saved again. goOn, when given,
// is told how many captures are written so far and ends the save by
// returning false. Time and disk flushes grow with the count alone.
HistorySaveResult saveHistory(const QString &folder, const std::vector<CaptureRecord> &records,
                              const std::function<bool(size_t written)> &goOn = {});

// Runs saveHistory on a thread of its own, so that the window answers
// during a long save; finished() comes on the thread that started it.
class HistorySaver : public QObject {
    Q_OBJECT
public:
    explicit HistorySaver(QObject *parent = nullptr);
    ~HistorySaver() override; // cancels a save under way and waits for it

    bool running() const { return m_thread != nullptr; }
    void start(const QString &folder, std::vector<CaptureRecord> records);
    void cancel() { m_cancel = true; }
    size_t written() const { return m_written; }
    size_t total() const { return m_total; }

Q_SIGNALS:
    void finished(const zel::HistorySaveResult &result, const QString &folder);

private:
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<size_t> m_written{0};
    size_t m_total = 0;
};

} // namespace zel
