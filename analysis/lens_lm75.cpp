// SPDX-License-Identifier: MIT
#include "analysis/devicelens.h"

namespace zel {

namespace {

class Lm75Lens : public PointerLens {
public:
    using PointerLens::PointerLens;

    QStringList stateLines() const override
    {
        QStringList out;
        out << DeviceTexts::tr("pointer: %1").arg(m_pointer ? registerName(*m_pointer) : DeviceTexts::tr("not known"));
        for (int reg = 0; reg < 4; ++reg) {
            if (!m_values[reg])
                continue;
            out << QStringLiteral("%1: %2").arg(registerName(reg),
                                                reg == 1 ? QStringLiteral("0x") + hex2(uint8_t(*m_values[reg]))
                                                         : celsiusText(*m_celsius[reg]));
        }
        if (out.size() == 1)
            out << DeviceTexts::tr("no register read or written yet");
        return out;
    }

protected:
    QString prefix() const override { return DeviceTexts::tr("sensor"); }
    int registerCount() const override { return 4; }
    bool pointerAssumed() const override { return true; }
    QString pointerRule() const override { return DeviceTexts::tr("an LM75 has registers 0 to 3"); }
    QString registerName(int reg) const override
    {
        static const char *const names[] = {QT_TRANSLATE_NOOP("DeviceTexts", "temperature"),
                                            QT_TRANSLATE_NOOP("DeviceTexts", "configuration"),
                                            QT_TRANSLATE_NOOP("DeviceTexts", "hysteresis"),
                                            QT_TRANSLATE_NOOP("DeviceTexts", "overtemperature")};
        return DeviceTexts::tr(names[reg & 3]);
    }

    void describe(DeviceOperation &op, int reg, const std::vector<uint8_t> &data, bool writing) override
    {
        const QString verb = writing ? DeviceTexts::tr("set ") : QString();
        if (data.empty()) {
            op.text = DeviceTexts::tr("sensor %1%2: no byte").arg(writing ? DeviceTexts::tr("write ") : DeviceTexts::tr("read "), registerName(reg));
            return;
        }
        if (reg == 1) {
            op.value = data[0];
            m_values[1] = data[0];
            op.text = DeviceTexts::tr("sensor %1configuration = 0x%2").arg(verb, hex2(data[0]));
            if (data.size() > 1)
                addNote(op, DeviceTexts::tr("the configuration register holds 1 byte; %1 came").arg(data.size()));
            return;
        }
        // Nine bits of two's complement, 0.5 °C a step; a read of the first
        // byte alone gives whole degrees.
        double c = 0;
        if (data.size() == 1) {
            c = double(int8_t(data[0]));
            op.value = data[0];
        } else {
            const auto raw = int16_t(uint16_t(data[0] << 8 | data[1]));
            c = double(raw >> 7) * 0.5;
            op.value = uint16_t(data[0] << 8 | data[1]);
        }
        op.celsius = c;
        m_values[reg] = *op.value;
        m_celsius[reg] = c;
        if (reg == 0)
            op.text = writing ? DeviceTexts::tr("sensor write temperature %1").arg(celsiusText(c))
                              : DeviceTexts::tr("temperature %1").arg(celsiusText(c));
        else
            op.text = DeviceTexts::tr("sensor %1%2 = %3").arg(verb, registerName(reg), celsiusText(c));
        if (writing && reg == 0)
            addNote(op, DeviceTexts::tr("the temperature register is read-only"));
        if (data.size() > 2)
            addNote(op, DeviceTexts::tr("the register holds 2 bytes; %1 came").arg(data.size()));
    }

private:
    std::optional<int> m_values[4];
    std::optional<double> m_celsius[4];
};

} // namespace

std::unique_ptr<DeviceLens> makeLm75Lens(const DeviceEntry &entry)
{
    return std::make_unique<Lm75Lens>(entry);
}

} // namespace zel
