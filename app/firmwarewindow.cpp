// SPDX-License-Identifier: MIT
#include "app/firmwarewindow.h"

#include "analysis/openboard.h"
#include "app/windowfont.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

QString stopText(uint8_t r21)
{
    switch (zel::openboard::StopReason(r21)) {
    case zel::openboard::StopReason::NoCapture:
        return TFormFirmware::tr("bez przechwytywania od resetu płytki");
    case zel::openboard::StopReason::BeforeSync:
        return TFormFirmware::tr("zatrzymane poleceniem przed pierwszym Start lub Stop");
    case zel::openboard::StopReason::BusFree:
        return TFormFirmware::tr("zatrzymane poleceniem przy wolnej magistrali");
    case zel::openboard::StopReason::Transfer:
        return TFormFirmware::tr("zatrzymane poleceniem w trakcie transmisji");
    case zel::openboard::StopReason::Full:
        return TFormFirmware::tr("zatrzymane, bo obszar zdarzeń jest pełny");
    }
    return QString();
}

} // namespace

TFormFirmware::TFormFirmware(QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_status(new QLabel(this)),
      m_listing(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("FormFirmware"));
    setWindowTitle(tr("Firmware płytki"));
    m_status->setObjectName(QStringLiteral("FirmwareStatus"));
    m_status->setWordWrap(true);
    m_listing->setObjectName(QStringLiteral("FirmwareListing"));
    m_listing->setReadOnly(true);
    m_listing->setUndoRedoEnabled(false);
    m_listing->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_listing->setPlainText(zel::openboard::listing().join(QLatin1Char('\n')));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_listing, 1);
    resize(560, 480);
}

void TFormFirmware::showCapture(std::span<const uint8_t, zel::dump::Size> bytes)
{
    m_listing->setFont(zel::monospaceLike(font()));
    const zel::openboard::ListingMark mark = zel::openboard::listingMark(bytes);
    m_marked = -1;
    QList<QTextEdit::ExtraSelection> marks;
    if (!mark.openBoard) {
        m_status->setText(tr("Ten zrzut nie pochodzi z otwartej płytki (jej zrzuty mają R19 = 79 i R20 = 66)."));
    } else if (!zel::openboard::haveLineTable()) {
        m_status->setText(tr("PC = %1, %2. Program zbudowano bez avr-gcc: brak tablicy wierszy.")
                              .arg(mark.pc)
                              .arg(stopText(mark.stop)));
    } else if (!mark.line) {
        m_status->setText(tr("PC = %1, %2; poza pętlą przechwytywania.").arg(mark.pc).arg(stopText(mark.stop)));
    } else {
        m_marked = int(*mark.line);
        m_status->setText(tr("PC = %1, %2: wiersz %3 pliku capture.S.")
                              .arg(mark.pc)
                              .arg(stopText(mark.stop))
                              .arg(m_marked + 1));
        QTextEdit::ExtraSelection line;
        line.cursor = QTextCursor(m_listing->document()->findBlockByNumber(m_marked));
        line.format.setBackground(palette().highlight());
        line.format.setForeground(palette().highlightedText());
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(line);
        m_listing->setTextCursor(line.cursor);
        m_listing->centerCursor();
    }
    m_listing->setExtraSelections(marks);
}

QString TFormFirmware::status() const
{
    return m_status->text();
}
