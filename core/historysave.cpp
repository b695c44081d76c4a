// SPDX-License-Identifier: MIT
#include "core/historysave.h"

#include "core/filename.h"
#include "core/folderwrite.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>

namespace zel {

namespace {

const QByteArray IndexName = QByteArrayLiteral("index.csv");

bool isHistoryFileName(const QByteArray &name)
{
    static const QRegularExpression pattern(QStringLiteral("^capture-[0-9]+\\.bin$"));
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

} // namespace

HistoryTarget examineHistoryTarget(const QString &folder)
{
    const PathKind kind = pathKind(folder);
    if (kind == PathKind::Missing)
        return HistoryTarget::Missing;
    if (kind != PathKind::Folder)
        return HistoryTarget::NotAFolder;
    bool captures = false;
    for (const QString &name : folderNames(folder)) {
        if (name == QLatin1String(IndexName))
            return HistoryTarget::HoldsHistory;
        captures = captures || isHistoryFileName(fileNameToBytes(name));
    }
    return captures ? HistoryTarget::Unfinished : HistoryTarget::Folder;
}

HistorySaveResult saveHistory(const QString &folder, const std::vector<CaptureRecord> &records,
                              const std::function<bool(size_t)> &goOn)
{
    using Outcome = HistorySaveResult::Outcome;
    HistorySaveResult result;
    const auto fail = [&](Outcome outcome, IoError error = {}, const QByteArray &file = {}) {
        result.outcome = outcome;
        result.error = error;
        result.file = fileNameFromBytes(file);
        return result;
    };
    if (const PathKind kind = pathKind(folder); kind != PathKind::Missing && kind != PathKind::Folder)
        return fail(Outcome::NotAFolder, {IoError::FileAccessDenied});

    FolderWriter writer;
    bool busy = false;
    if (const IoError error = writer.open(folder, true, &busy))
        return fail(busy ? Outcome::Busy : Outcome::Failed, error);

    const int width = historyNameWidth(records.empty() ? 0 : records.back().number);
    std::vector<QByteArray> names;
    names.reserve(records.size());
    for (const CaptureRecord &r : records)
        names.push_back(fileNameToBytes(historyFileName(r.number, width)));
    // Whatever stands at a name the save would take and is no regular file
    // is refused before anything is written.
    for (const QByteArray &name : names)
        if (const FolderWriter::Entry e = writer.entry(name); e != FolderWriter::Entry::Missing && e != FolderWriter::Entry::File)
            return fail(Outcome::NotAFile, {IoError::FileAccessDenied}, name);
    if (const FolderWriter::Entry e = writer.entry(IndexName); e != FolderWriter::Entry::Missing && e != FolderWriter::Entry::File)
        return fail(Outcome::NotAFile, {IoError::FileAccessDenied}, IndexName);

    for (size_t k = 0; k < records.size(); ++k) {
        const QByteArray &bytes = records[k].bytes;
        if (const IoError error = writer.stage(names[k], bytes))
            return fail(Outcome::Failed, error, names[k]);
        if (goOn && !goOn(k + 1))
            return fail(Outcome::Cancelled);
    }
    // The index last, so that it never names a file not yet there.
    if (const IoError error = writer.stage(IndexName, historyIndex(records, width)))
        return fail(Outcome::Failed, error, IndexName);

    // An earlier history goes before the first new name lands, its index
    // first: a folder that holds index.csv holds that index's history and
    // nothing else, and one without is a save that did not finish, never a
    // mix of two histories that reads as whole.
    writer.removeOnCommit(IndexName);
    const QSet<QByteArray> taken(names.begin(), names.end());
    for (const QByteArray &name : writer.names())
        if (isHistoryFileName(name) && !taken.contains(name))
            writer.removeOnCommit(name);
    QByteArray failed;
    if (const IoError error = writer.commit(&failed))
        return fail(Outcome::Failed, error, failed);
    result.written = records.size();
    return result;
}

HistorySaver::HistorySaver(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<HistorySaveResult>();
}

HistorySaver::~HistorySaver()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void HistorySaver::start(const QString &folder, std::vector<CaptureRecord> records)
{
    if (m_thread)
        return;
    m_cancel = false;
    m_written = 0;
    m_total = records.size();
    m_thread = QThread::create([this, folder, records = std::move(records)] {
        const HistorySaveResult result = saveHistory(folder, records, [this](size_t written) {
            m_written = written;
            return !m_cancel;
        });
        QMetaObject::invokeMethod(
            this,
            [this, result, folder] {
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
                Q_EMIT finished(result, folder);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

} // namespace zel
