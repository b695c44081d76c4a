// SPDX-License-Identifier: MIT
#include "app/unit2.h"

#include "core/config.h"
#include "app/placement.h"
#include "app/pngicon.h"
#include "app/unit1.h"
#include "ui_unit2.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr int PortItems = 32;
}

TFormUstaw::TFormUstaw(TForm1 *form1)
    : QDialog(form1), Form1(form1), ui(std::make_unique<Ui::TFormUstaw>())
{
    ui->setupUi(this);
    ui->BBOK->setIcon(zel::pngIcon({QStringLiteral(":/icons/ok.png")}));
    ui->BBCancel->setIcon(zel::pngIcon({QStringLiteral(":/icons/cancel.png")}));
    // A window of its own with the usual frame: it can be minimised and
    // maximised, and stays modeless.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    new zel::ScreenPlacement(this, QPoint(197, 119));
    // Made smaller than its controls reach, the window scrolls them.
    const QRect controls = ui->Zawartosc->childrenRect();
    ui->Zawartosc->setMinimumSize(controls.right() + 1, controls.bottom() + 1);
    for (int i = 0; i < PortItems; ++i)
        ui->CBCom->addItem(QStringLiteral("COM%1").arg(i + 1));
    ui->CBCom->setCurrentIndex(-1);
    ui->CBCom->setEditText(QStringLiteral("COM1"));
    // Enter clicks the button that has the focus, Cancel too; elsewhere it
    // clicks OK, the window's default button.
    ui->BBCancel->setAutoDefault(true);
    connect(ui->BBOK, &QPushButton::clicked, this, &TFormUstaw::BBOKClick);
    connect(ui->BBCancel, &QPushButton::clicked, this, &TFormUstaw::BBCancelClick);
}

TFormUstaw::~TFormUstaw() = default;

int TFormUstaw::selectedIndex() const
{
    const QComboBox *cb = ui->CBCom;
    const QString text = cb->currentText();
    const int current = cb->currentIndex();
    if (current >= 0 && cb->itemText(current) == text)
        return current;
    // Text the user typed selects the item it names (the completion fills
    // in the rest); text set by the window itself selects nothing.
    if (cb->lineEdit()->isModified())
        return cb->findText(text, Qt::MatchFixedString);
    return -1;
}

void TFormUstaw::showFor(uint8_t portNumber)
{
    const int index = int(portNumber) - 1;
    QComboBox *cb = ui->CBCom;
    if (index >= 0 && index < cb->count()) {
        cb->setCurrentIndex(index);
        cb->setEditText(cb->itemText(index));
    } else if (selectedIndex() >= 0) {
        // No selection asked while one is shown: it goes, and so does the text.
        cb->setCurrentIndex(-1);
        cb->setEditText(QString());
    }
    cb->lineEdit()->setModified(false);
    show();
    raise();
    activateWindow();
}

void TFormUstaw::BBOKClick()
{
    const int n = selectedIndex() + 1;
    if (n != int(Form1->PortNumber)) {
        Form1->PortNumber = uint8_t(n);
        Form1->OpenPort();
    } else {
        Form1->ReopenIfGone();
    }
    if (!SaveConfig())
        return;
    hide();
}

void TFormUstaw::BBCancelClick()
{
    hide();
}

bool TFormUstaw::SaveConfig()
{
    if (const zel::IoError error = zel::writeConfigFile(Form1->ConfigPath, Form1->PortNumber)) {
        Form1->reportIoFailure(error, Form1->configNote(error));
        return false;
    }
    return true;
}

void TFormUstaw::keyPressEvent(QKeyEvent *event)
{
    // Esc clicks no button here and does not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
