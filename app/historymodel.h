// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/capturehistory.h"

#include <QAbstractTableModel>

namespace zel {

// The session's captures as the history list shows them: Nr, godzina,
// werdykt, transakcje, problemy. A view of CaptureHistory that builds no
// item per cell, so ten thousand captures cost nothing to show.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject *parent = nullptr, size_t capacity = CaptureHistory::DefaultCapacity);

    const CaptureRecord &add(CaptureRecord record);
    const CaptureHistory &history() const { return m_history; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    CaptureHistory m_history;
};

} // namespace zel
