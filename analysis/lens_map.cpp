// SPDX-License-Identifier: MIT
#include "analysis/devicelens.h"

#include <map>

namespace zel {

namespace {

// A chip described by a register map: a pointer of one or two bytes, then
// the registers' bytes in their byte order; with auto-increment the pointer
// moves on one address a byte, else it stays on its register.
class MapLens : public DeviceLens {
public:
    MapLens(const DeviceEntry &entry, const RegisterMap &map) : DeviceLens(entry), m_map(map) {}

    QStringList stateLines() const override
    {
        QStringList out;
        out << DeviceTexts::tr("pointer: %1").arg(m_pointer ? pointerName(*m_pointer) : DeviceTexts::tr("not known"));
        for (const auto &[address, state] : m_states)
            out << addressText(address) + QLatin1Char(' ') + registerMeaning(*m_map.find(address), state.value).text;
        for (const auto &[address, bytes] : m_unknown)
            out << addressText(address) + QStringLiteral(" = ") + hexBytes(bytes) + QLatin1Char(' ')
                    + DeviceTexts::tr("(not in the map)");
        if (m_states.empty() && m_unknown.empty())
            out << DeviceTexts::tr("no register read or written yet");
        return out;
    }

    void report(DeviceReport &r) const override
    {
        for (const MapRegister &reg : m_map.registers) {
            RegisterState out{int(reg.address), reg.name, reg.width, std::nullopt, QString(), 0};
            if (const auto it = m_states.find(reg.address); it != m_states.end()) {
                out.value = it->second.value;
                out.meaning = registerMeaning(reg, it->second.value).details;
                out.changedIn = it->second.changedIn;
            }
            r.registers.push_back(std::move(out));
        }
    }

protected:
    QString prefix() const override { return m_map.kind.toUpper(); }
    int addressBytes() const override { return m_map.pointerBytes; }
    QString addressWord() const override { return DeviceTexts::tr("register pointer"); }
    void loseTrack(const QString &why) override
    {
        m_pointer.reset();
        m_pointerLost = why;
    }

    DeviceOperation write(const Segment &s, bool) override
    {
        const std::vector<uint8_t> bytes = valuesOf(s);
        const size_t pointerBytes = size_t(m_map.pointerBytes);
        if (bytes.size() < pointerBytes) {
            m_pointer.reset();
            m_pointerLost.clear();
            return unreadable(DeviceTexts::tr("%1 of the %2 pointer bytes").arg(bytes.size()).arg(pointerBytes), bytes);
        }
        const uint32_t pointer = pointerBytes == 2 ? uint32_t(bytes[0] << 8 | bytes[1]) : bytes[0];
        setPointer(pointer);
        DeviceOperation op;
        op.registerNumber = int(pointer);
        if (const MapRegister *reg = m_map.find(pointer))
            op.registerName = reg->name;
        if (bytes.size() == pointerBytes) {
            op.kind = DeviceOperation::Kind::Select;
            op.text = DeviceTexts::tr("%1 select %2").arg(prefix(), pointerName(pointer));
            return op;
        }
        op.kind = DeviceOperation::Kind::Write;
        op.data.assign(bytes.begin() + qsizetype(pointerBytes), bytes.end());
        describe(op, pointer, true);
        return op;
    }

    DeviceOperation read(const Segment &s) override
    {
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Read;
        op.data = valuesOf(s);
        if (!m_pointer) {
            op.text = DeviceTexts::tr("%1 read %2").arg(prefix(), hexBytes(op.data));
            addNote(op, m_pointerLost.isEmpty()
                            ? DeviceTexts::tr("no register was selected before, so the register is not known")
                            : DeviceTexts::tr("the pointer is not known after %1, so the register is not known").arg(m_pointerLost));
            return op;
        }
        if (m_pointerCapture != currentCapture())
            addNote(op, DeviceTexts::tr("pointer carried over from capture %1: assumed, as the bus between captures is not recorded")
                            .arg(m_pointerCapture));
        op.registerNumber = int(*m_pointer);
        if (const MapRegister *reg = m_map.find(*m_pointer))
            op.registerName = reg->name;
        describe(op, *m_pointer, false);
        return op;
    }

    DeviceOperation writeThenRead(const Segment &w, const Segment &r) override
    {
        DeviceOperation first = write(w, true);
        if (first.kind == DeviceOperation::Kind::Unreadable || first.kind == DeviceOperation::Kind::Select)
            return first.kind == DeviceOperation::Kind::Unreadable ? first : read(r);
        // Bytes written after the pointer, then a read: both apply.
        DeviceOperation second = read(r);
        addNote(second, first.text);
        return second;
    }

private:
    struct State {
        uint32_t value = 0;
        int changedIn = 0;
    };

    // A pointer the bus set now; one that only moved on keeps its origin.
    void setPointer(uint32_t pointer)
    {
        m_pointer = pointer;
        m_pointerCapture = currentCapture();
        m_pointerLost.clear();
    }

    uint32_t pointerMask() const { return m_map.pointerBytes == 2 ? 0xFFFF : 0xFF; }
    QString addressText(uint32_t address) const
    {
        return m_map.pointerBytes == 2 ? hexWord(address) : hexAddress(uint8_t(address));
    }
    QString pointerName(uint32_t pointer) const
    {
        const MapRegister *reg = m_map.find(pointer);
        return reg ? reg->name : addressText(pointer);
    }

    // The bytes of op.data go to the registers from pointer on: each named
    // with its meaning, the state kept for the ones the chip took.
    void describe(DeviceOperation &op, uint32_t pointer, bool writing)
    {
        QStringList parts;
        int registers = 0;
        size_t at = 0;
        uint32_t address = pointer;
        const std::vector<uint8_t> &data = op.data;
        while (at < data.size()) {
            const MapRegister *reg = m_map.find(address);
            if (!reg) {
                // Not in the map: one byte an address where the pointer
                // moves on, else all that is left.
                const size_t n = m_map.autoIncrement ? 1 : data.size() - at;
                const std::vector<uint8_t> chunk(data.begin() + qsizetype(at), data.begin() + qsizetype(at + n));
                parts << addressText(address) + QStringLiteral(" = ") + hexBytes(chunk);
                if (const MapRegister *inside = m_map.covering(address))
                    addNote(op, DeviceTexts::tr("%1 is byte %2 of %3").arg(addressText(address)).arg(address - inside->address + 1).arg(inside->name));
                else
                    addNote(op, DeviceTexts::tr("register %1 is not in the %2 map").arg(addressText(address), m_map.kind));
                m_unknown[address] = chunk;
                at += n;
                address = (address + uint32_t(n)) & pointerMask();
                ++registers;
                continue;
            }
            const size_t n = std::min(size_t(reg->bytes()), data.size() - at);
            const std::span<const uint8_t> chunk(data.data() + at, n);
            ++registers;
            if (n < size_t(reg->bytes())) {
                parts << reg->name + QStringLiteral(" = ") + hexBytes({chunk.begin(), chunk.end()});
                addNote(op, DeviceTexts::tr("%1 partial: %2 of its %3 bytes").arg(reg->name).arg(n).arg(reg->bytes()));
            } else {
                const uint32_t value = reg->valueFromBytes(chunk);
                const RegisterMeaning meaning = registerMeaning(*reg, value);
                parts << meaning.text;
                if (registers == 1) {
                    op.value = value;
                    op.fields = meaning.fields;
                    op.scaled = meaning.scaled;
                }
                // What the chip refused, or bytes read from a register that
                // cannot be read, teach nothing about its state.
                if (writing && !reg->writable()) {
                    addNote(op, DeviceTexts::tr("%1 is read-only: the write changes nothing").arg(reg->name));
                } else if (!writing && !reg->readable()) {
                    addNote(op, DeviceTexts::tr("%1 is write-only").arg(reg->name));
                } else {
                    auto [it, fresh] = m_states.try_emplace(reg->address, State{value, currentCapture()});
                    if (!fresh && it->second.value != value)
                        it->second = State{value, currentCapture()};
                }
            }
            at += n;
            if (!m_map.autoIncrement) {
                if (at < data.size())
                    addNote(op, DeviceTexts::tr("%1 holds %2; %3 came").arg(reg->name, byteCount(size_t(reg->bytes())), byteCount(data.size())));
                break;
            }
            address = (address + uint32_t(n)) & pointerMask();
        }
        if (registers > 1) {
            op.value.reset();
            op.fields.clear();
            op.scaled.reset();
        }
        if (m_map.autoIncrement)
            m_pointer = address;
        op.text = (writing ? DeviceTexts::tr("%1 write %2") : DeviceTexts::tr("%1 read %2")).arg(prefix(), parts.join(QStringLiteral("; ")));
    }

    RegisterMap m_map;
    std::optional<uint32_t> m_pointer;
    int m_pointerCapture = 0; // the capture whose bus set the pointer
    QString m_pointerLost;    // why the pointer is not known, after a cut transfer
    std::map<uint32_t, State> m_states;
    std::map<uint32_t, std::vector<uint8_t>> m_unknown;
};

} // namespace

std::unique_ptr<DeviceLens> makeMapLens(const DeviceEntry &entry, const RegisterMap &map)
{
    return std::make_unique<MapLens>(entry, map);
}

} // namespace zel
