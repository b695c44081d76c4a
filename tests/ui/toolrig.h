// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"
#include "app/unit1.h"
#include "modaldriver.h"
#include "simboard.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The board's reply of the worked example: start, A0 ack, 33 nack, stop,
// buffer full, then PC 123, R19 18, R20 160, R21 4 and a matching checksum.
QByteArray exampleDump();

// The tool in a folder of its own with Config.ini holding 1, and the
// simulated board published there as COM1.
struct ToolRig {
    QTemporaryDir dir;
    zel::SimBoard board;
    ModalDriver driver;
    std::unique_ptr<TForm1> form;

    // Starts the board with options (replaying exampleDump() unless
    // --replay or --scenario is given), then the tool; true when the tool
    // came up with the port open and no message.
    bool start(QStringList options = {});

    zel::Acquisition &acq() const { return form->Acquisition; }
    void click(const char *name) const;             // a button of the main window
    void getI2C() const { click("Button1"); }
    void clickStart() const { click("Button2"); }
    bool waitForEnd(int timeoutMs = 5000) const;   // of the running acquisition, with or without a capture
    QString text(const char *label) const;
    QStringList events() const;                     // the lines of the event list
    QByteArray captured() const;                    // CaptureBuffer up to CaptureCount
};
