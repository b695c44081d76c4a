// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <memory>

class TForm1;
namespace Ui { class TFormUstaw; }

// The settings window: chooses COM1..COM32. Modeless; closing it only hides it.
class TFormUstaw : public QDialog {
    Q_OBJECT
public:
    explicit TFormUstaw(TForm1 *form1);
    ~TFormUstaw() override;

    // Preselects the port read from Config.ini and shows the window in front.
    void showFor(uint8_t portNumber);

    // The selected list item counted from 0, or -1 when none is selected.
    // Typed text counts only when it names an item.
    int selectedIndex() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BBOKClick();
    void BBCancelClick();
    bool SaveConfig();

    TForm1 *Form1;
    std::unique_ptr<Ui::TFormUstaw> ui;
};
