// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QWidget>
#include <cstdint>
#include <span>

class QLabel;
class QPlainTextEdit;

// "Firmware płytki": the open board's capture loop (capture.S), its line
// for the program counter of the dump shown marked. The original board's
// dumps leave it saying that they are not the open board's.
class TFormFirmware : public QWidget {
    Q_OBJECT
public:
    explicit TFormFirmware(QWidget *parent = nullptr);

    void showCapture(std::span<const uint8_t, zel::dump::Size> bytes);

    // The listing line marked, or -1.
    int markedLine() const { return m_marked; }
    QString status() const;

private:
    QLabel *m_status;
    QPlainTextEdit *m_listing;
    int m_marked = -1;
};
