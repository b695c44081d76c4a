// SPDX-License-Identifier: MIT
#include "app/transactionswindow.h"

#include "analysis/events.h"
#include "analysis/transactions.h"
#include "ui_transactionswindow.h"

#include <QStringList>

#include <algorithm>

namespace {

QString hexByte(uint8_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString ack(bool nack)
{
    return nack ? QStringLiteral("Nack") : QStringLiteral("Ack");
}

// Marks that concern the whole transaction; they stand on its first row.
QStringList transactionMarks(const zel::Transaction &t)
{
    const bool anyByte = std::any_of(t.segments.begin(), t.segments.end(), [](const zel::Segment &s) {
        return s.hasAddress || !s.data.empty();
    });
    QStringList marks;
    // A lone "Buffer Full" between transactions is no truncated transfer.
    if (!t.started && (anyByte || t.stopped))
        marks << QStringLiteral("niepełna: bez Start");
    if (t.started && !t.stopped)
        marks << QStringLiteral("bez Stop");
    if (t.bufferFull)
        marks << QStringLiteral("pełny bufor");
    return marks;
}

// The table's cells, row by row: Nr, Adres, Kierunek, Dane, Potwierdzenia,
// Uwagi.
QList<QStringList> rowsFor(std::span<const uint8_t, zel::dump::Size> bytes)
{
    const zel::Grouping g = zel::groupTransactions(zel::decodeEvents(bytes));
    QList<QStringList> rows;
    for (const zel::Transaction &t : g.transactions) {
        const QStringList marks = transactionMarks(t);
        for (size_t i = 0; i < t.segments.size(); ++i) {
            const zel::Segment &s = t.segments[i];
            QStringList data, acks;
            if (s.hasAddress)
                acks << ack(s.addressNack);
            for (const zel::BusEvent &e : s.data) {
                data << hexByte(e.value);
                acks << ack(e.nack);
            }
            QStringList rowMarks = i == 0 ? marks : QStringList();
            if (s.hasAddress && s.addressNack)
                rowMarks << QStringLiteral("brak odpowiedzi urządzenia");
            rows.append({QString::number(t.number),
                         s.hasAddress ? QStringLiteral("0x") + hexByte(s.address()) : QString(),
                         s.hasAddress ? (s.read() ? QStringLiteral("odczyt") : QStringLiteral("zapis")) : QString(),
                         data.join(QLatin1Char(' ')), acks.join(QLatin1Char(' ')),
                         rowMarks.join(QStringLiteral(", "))});
        }
    }
    return rows;
}

} // namespace

TFormTransakcje::TFormTransakcje(QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFormTransakcje>())
{
    ui->setupUi(this);
}

TFormTransakcje::~TFormTransakcje() = default;

void TFormTransakcje::showCapture(std::span<const uint8_t, zel::dump::Size> bytes)
{
    const QList<QStringList> rows = rowsFor(bytes);
    QTableWidget *table = ui->Tabela;
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(int(rows.size()));
    constexpr int dataColumn = 3, widestData = 320;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            // A long transfer is cut in its cell; the tooltip holds it whole.
            if (c == dataColumn)
                item->setToolTip(rows[r][c]);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    if (table->columnWidth(dataColumn) > widestData)
        table->setColumnWidth(dataColumn, widestData);
    table->setUpdatesEnabled(true);
}
