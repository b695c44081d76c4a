// SPDX-License-Identifier: MIT
#pragma once

#include "app/filedialogs.h"
#include "app/reports.h"
#include "core/ioerror.h"
#include "link/acquisition.h"
#include "link/portlink.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class TFormUstaw;
namespace Ui { class TForm1; }

// The main window: four buttons, the event list, the registers, the
// checksum verdict and the firmware listing traced by the program counter.
class TForm1 : public QWidget, public zel::Reporter {
    Q_OBJECT
public:
    // executablePath locates Config.ini and the ports folder beside it and
    // gives the title of the failure reports. Construction runs FormCreate,
    // whose messages come before the window is shown.
    explicit TForm1(const QString &executablePath, QWidget *parent = nullptr);
    ~TForm1() override;

    void OpenPort();
    // When no port is open (its open failed, or its device went away),
    // opens COM<PortNumber> again; a failure shows the port message. False
    // while it still cannot be opened: the command that asked goes nowhere.
    bool ReopenIfGone();
    // Reads Config.ini into PortNumber; a failure is reported and returned.
    bool LoadConfig();
    void reportIoFailure(const zel::IoError &error, const QString &note = QString()) override;
    // The note of a failure of Config.ini: its name, and for a missing file
    // where it is made.
    QString configNote(const zel::IoError &error) const;
    void reportFileProblem(const QString &text) override;
    QString reportTitle() const override { return ApplicationTitle; }

    uint8_t PortNumber = 0;
    uint16_t DevicePC = 0;
    QString ConfigPath;
    QString ApplicationTitle;
    zel::PortLink Link;
    zel::Acquisition Acquisition;
    TFormUstaw *FormUstaw = nullptr;
    zel::FileNameDialog SaveDialog1{this, zel::FileNameDialog::Mode::Save};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormCloseQuery();
    void UstawieniaClick();
    void ZapiszClick();
    void Button1Click();
    void Button2Click();
    void DecodeDump();
    void ShowEvents(const QStringList &events);
    void ShowListingTrace();

    std::unique_ptr<Ui::TForm1> ui;
    QString ShownEvents; // the event list's text, as last written
};
