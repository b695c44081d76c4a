// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/devices.h"
#include "analysis/dump.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>

namespace Ui { class TFormTransakcje; }

// "Transakcje": the bus events of one capture grouped into transactions, one
// row per segment (a repeated start begins a new row of the same number).
// Modeless; closing it only hides it.
class TFormTransakcje : public QWidget {
    Q_OBJECT
public:
    explicit TFormTransakcje(QWidget *parent = nullptr);
    ~TFormTransakcje() override;

    // Replaces the table with the transactions of a capture; meaning, when
    // given, fills the "Opis" column on each transaction's first row.
    void showCapture(std::span<const uint8_t, zel::dump::Size> bytes, const zel::CaptureMeaning *meaning = nullptr);

private:
    std::unique_ptr<Ui::TFormTransakcje> ui;
};
