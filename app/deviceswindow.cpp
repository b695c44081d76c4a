// SPDX-License-Identifier: MIT
#include "app/deviceswindow.h"

#include "analysis/devicewatch.h"
#include "app/windowfont.h"
#include "ui_deviceswindow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An EEPROM's memory image, 16 bytes a row; ".." for a byte never seen,
// the bytes the last capture changed (or first showed) marked.
class MemoryModel : public QAbstractTableModel {
public:
    MemoryModel(std::vector<int16_t> memory, std::vector<uint32_t> changed, QObject *parent)
        : QAbstractTableModel(parent), m_memory(std::move(memory)), m_changed(std::move(changed))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int((m_memory.size() + 15) / 16);
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 16; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto address = uint32_t(index.row() * 16 + index.column());
        if (!index.isValid() || address >= m_memory.size())
            return {};
        const int16_t v = m_memory[address];
        switch (role) {
        case Qt::DisplayRole:
            return v < 0 ? QStringLiteral("..") : QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        case Qt::BackgroundRole:
            if (std::binary_search(m_changed.begin(), m_changed.end(), address))
                return QColor(255, 214, 102);
            return {};
        case Qt::ToolTipRole:
            return QStringLiteral("0x") + QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper()
                + (v < 0 ? QStringLiteral(": jeszcze nie widziany") : QString());
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return QString::number(section, 16).toUpper();
        return QStringLiteral("%1").arg(section * 16, 4, 16, QLatin1Char('0')).toUpper();
    }

private:
    std::vector<int16_t> m_memory;
    std::vector<uint32_t> m_changed;
};

QString kindText(const zel::DeviceEntry &e)
{
    return e.guessed ? QStringLiteral("%1 (zgadnięty z adresu)").arg(zel::deviceKindName(e.kind))
                     : QStringLiteral("%1 (z Devices.ini)").arg(zel::deviceKindName(e.kind));
}

QWidget *devicePage(const zel::DeviceReport &r, const QFont &font)
{
    const int captures = r.captures;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *about = new QLabel(page);
    about->setObjectName(QStringLiteral("Opis"));
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    about->setText(QStringLiteral("Nazwa: %1\nRodzaj: %2\nAdres: %3\nTransakcje: %4 w %5 %6")
                       .arg(r.device.name.isEmpty() ? QStringLiteral("—") : r.device.name, kindText(r.device),
                            zel::deviceTitle(zel::DeviceEntry{r.device.address, r.device.kind, {}, false}).section(u' ', 0, 0))
                       .arg(r.transactions)
                       .arg(captures)
                       .arg(captures == 1 ? QStringLiteral("pobraniu") : QStringLiteral("pobraniach")));
    layout->addWidget(about);

    const QFont fixed = zel::monospaceLike(font);
    if (!r.memory.empty()) {
        auto *summary = new QLabel(r.lines.value(0), page);
        summary->setObjectName(QStringLiteral("Podsumowanie"));
        layout->addWidget(summary);
        auto *grid = new QTableView(page);
        grid->setObjectName(QStringLiteral("Pamiec"));
        grid->setModel(new MemoryModel(r.memory, r.changed, grid));
        grid->setFont(fixed);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::NoSelection);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
        layout->addWidget(grid, 1);
        // The first byte the last capture changed, or the first one known.
        uint32_t first = r.changed.empty() ? 0 : r.changed.front();
        if (r.changed.empty()) {
            const auto known = std::find_if(r.memory.begin(), r.memory.end(), [](int16_t v) { return v >= 0; });
            if (known != r.memory.end())
                first = uint32_t(known - r.memory.begin());
        }
        grid->scrollTo(grid->model()->index(int(first / 16), 0), QAbstractItemView::PositionAtTop);
    } else {
        auto *state = new QPlainTextEdit(page);
        state->setObjectName(QStringLiteral("Stan"));
        state->setReadOnly(true);
        state->setUndoRedoEnabled(false);
        state->setLineWrapMode(QPlainTextEdit::NoWrap);
        state->setPlainText(r.lines.join(QLatin1Char('\n')));
        layout->addWidget(state, 1);
    }
    return page;
}

} // namespace

TFormUrzadzenia::TFormUrzadzenia(zel::DeviceWatch &watch, QWidget *parent)
    : QWidget(parent, Qt::Window), m_watch(watch), ui(std::make_unique<Ui::TFormUrzadzenia>())
{
    ui->setupUi(this);
    connect(&m_watch, &zel::DeviceWatch::changed, this, [this] {
        if (isVisible())
            refresh();
    });
}

TFormUrzadzenia::~TFormUrzadzenia() = default;

void TFormUrzadzenia::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void TFormUrzadzenia::refresh()
{
    QString book;
    if (!m_watch.bookPresent()) {
        book = QStringLiteral("Brak pliku %1: rodzaje urządzeń zgadnięte z ich adresów.").arg(m_watch.bookPath());
    } else if (!m_watch.bookError().isEmpty()) {
        book = QStringLiteral("Nie można odczytać %1 (%2): rodzaje urządzeń zgadnięte z ich adresów.")
                   .arg(m_watch.bookPath(), m_watch.bookError());
    } else {
        book = QStringLiteral("Książka adresów: %1").arg(m_watch.bookPath());
        for (const zel::DeviceBookError &e : m_watch.bookProblems())
            book += QStringLiteral("\nWiersz %1 pominięty: %2").arg(e.line).arg(e.message);
    }
    ui->Ksiazka->setText(book);

    // The tab of the device shown stays in front across the rebuild, also
    // when Devices.ini gives that device another name or kind: it is known
    // by the bus address it stands at.
    const int current = ui->Zakladki->count() > 0 ? ui->Zakladki->tabBar()->tabData(ui->Zakladki->currentIndex()).toInt() : -1;
    const std::vector<zel::DeviceReport> reports = m_watch.session().reports();
    ui->Zakladki->setUpdatesEnabled(false);
    while (ui->Zakladki->count() > 0) {
        QWidget *page = ui->Zakladki->widget(0);
        ui->Zakladki->removeTab(0);
        delete page;
    }
    // Nothing shown yet: an EEPROM's grid first, else the first device seen.
    int front = -1, firstSeen = -1, firstEeprom = -1;
    for (const zel::DeviceReport &r : reports) {
        QString title = zel::deviceTitle(zel::DeviceEntry{r.device.address, r.device.kind, r.device.name, false});
        if (r.device.guessed)
            title += QStringLiteral(" ?");
        const int index = ui->Zakladki->addTab(devicePage(r, ui->Zakladki->font()), title);
        ui->Zakladki->setTabToolTip(index, kindText(r.device));
        ui->Zakladki->tabBar()->setTabData(index, int(r.busAddress));
        if (front < 0 && current >= r.device.address && current < r.device.address + zel::addressSpan(r.device.kind))
            front = index;
        if (r.transactions > 0 && firstSeen < 0)
            firstSeen = index;
        if (r.transactions > 0 && !r.memory.empty() && firstEeprom < 0)
            firstEeprom = index;
    }
    if (front < 0)
        front = firstEeprom >= 0 ? firstEeprom : std::max(firstSeen, 0);
    if (ui->Zakladki->count() > 0)
        ui->Zakladki->setCurrentIndex(front);
    ui->Zakladki->setUpdatesEnabled(true);
    ui->Zakladki->setVisible(!reports.empty());
    ui->Brak->setVisible(reports.empty());
}
