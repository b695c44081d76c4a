// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"
#include "analysis/registermap.h"
#include "analysis/transactions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zel {

// What sits at an address of the bus, as far as the meaning of its bytes
// goes. Each kind has a lens that turns the device's transactions into
// operations and keeps what they taught about it.
enum class DeviceKind : uint8_t {
    Eeprom24c01, Eeprom24c02, Eeprom24c04, Eeprom24c08, Eeprom24c16,
    Eeprom24c32, Eeprom24c64, Eeprom24c128, Eeprom24c256, Eeprom24c512,
    Lm75,
    Ds1307, Ds3231,
    Pcf8574, Pcf8574a, Tca6408, Pca9554,
    Registers,
    Mapped, // a chip described by a register or command map; DeviceEntry::mapKind names it
    Tca9548a, // an I2C mux: which channels the devices behind it answer on
};

// The kind's name as Devices.ini and the outputs spell it ("24c02", "lm75").
QString deviceKindName(DeviceKind kind);
struct DeviceEntry;
// The entry's kind as written: a map's kind name for a mapped device.
QString deviceKindName(const DeviceEntry &entry);
std::optional<DeviceKind> deviceKindFromName(QStringView name);
// Every name deviceKindFromName() takes, for messages.
QString deviceKindNames();

bool isEeprom(DeviceKind kind);
// How many bus addresses a device of this kind answers at: a 24C04 to 24C16
// takes the high bits of its word address from the low bits of its own.
int addressSpan(DeviceKind kind);

// One device of the address book.
struct DeviceEntry {
    uint8_t address = 0; // 7-bit; the lowest of the span for a 24C04..24C16
    DeviceKind kind = DeviceKind::Registers;
    QString name;        // the user's name, or empty
    bool guessed = true; // from the usual addresses, not from Devices.ini
    QString mapKind;     // Mapped: the register map's kind ("ina219")
    // Mapped: facts of the board its map asks for, from the line's
    // NAME=VALUE words ("shunt=0.1").
    std::vector<std::pair<QString, double>> parameters = {};
    bool operator==(const DeviceEntry &) const = default;
};

// A line of Devices.ini that was not taken, and why; or, with applies, a
// line taken otherwise than written (a 24C16 widened to its block).
struct DeviceBookError {
    int line = 0;
    QString message;
    bool applies = false;
};

// Which device answers at which address: Devices.ini's lines over the
// guesses from the usual addresses.
class AddressBook {
public:
    // Reads Devices.ini's text: one device a line, "ADDRESS KIND [NAME]
    // [PARAMETER=VALUE...]", '#' starting a comment; the parameters are
    // those the kind's register map declares. A wrong line is left out and reported; the
    // others still apply.
    // A kind that is no built-in one is looked up among the maps.
    static AddressBook parse(const QString &text, std::vector<DeviceBookError> *errors = nullptr,
                             const RegisterMapSet *maps = nullptr);

    // The device at this 7-bit address: the file's entry, or a guess.
    DeviceEntry lookup(uint8_t address) const;
    // The file's entries in address order.
    const std::vector<DeviceEntry> &entries() const { return m_entries; }

    // The guess for an address nobody named.
    static DeviceEntry guess(uint8_t address);

    bool operator==(const AddressBook &) const = default;

private:
    std::vector<DeviceEntry> m_entries;
};

// "0x50 24c32 Pamięć konfiguracji", "0x48 lm75 (guessed)".
QString deviceTitle(const DeviceEntry &entry);

// One register of a mapped device that an operation read or wrote.
struct RegisterEntry {
    uint32_t address = 0;
    QString name;                      // empty: not in the map
    std::vector<uint8_t> bytes;        // as the bus carried them
    std::optional<uint32_t> value;     // when all its bytes came
    std::vector<FieldMeaning> fields;
    std::optional<ScaledValue> scaled;
    // "read-only", "write-only", "partial", "not in the map", "refused",
    // "assumed" (the scale took a configuration not seen), "fifo".
    QStringList marks;
};
// Which channels a mux had selected when a transaction ran: channels is its
// control register's bit mask, or -1 where it is not known.
struct MuxRoute {
    uint8_t mux = 0;
    int channels = -1;
    bool operator==(const MuxRoute &) const = default;
};
// One entry a mux seen on the bus, in address order; empty without a mux.
using BusRoute = std::vector<MuxRoute>;
// "channel 1", "channels 0+3", "main bus", "channel not known"; the mux's
// address before each where there are several.
QString routeText(const BusRoute &route);

// One thing a transaction did to a device.
struct DeviceOperation {
    enum class Kind : uint8_t { Write, Read, Select, Busy, Probe, Unreadable };
    Kind kind = Kind::Unreadable;
    std::optional<uint32_t> memoryAddress; // EEPROM
    std::optional<int> registerNumber;     // any register device
    QString registerName;                  // LM75: "temperature", ...; others: a name where one exists
    std::vector<uint8_t> data;
    std::optional<uint32_t> value;         // one register's value
    std::optional<double> celsius;
    QString time;                          // ISO 8601 local date-time, when the clock's time is known
    std::optional<uint8_t> pins;
    QString text;                          // the meaning in words
    QString note;                          // what the user should know (a reason for Unreadable)
    std::vector<FieldMeaning> fields;      // mapped register: its fields as the map names them
    std::optional<ScaledValue> scaled;     // mapped register: its value in the map's unit
    std::vector<RegisterEntry> registers;  // mapped device: every register it touched, in order
    // Command-based chip: the command's or reply's name, its values in units,
    // and whether the CRCs of its words were right (none: none checked).
    QString command;
    std::vector<std::pair<QString, ScaledValue>> quantities;
    std::optional<bool> crcOk;
};

const char *operationName(DeviceOperation::Kind kind);

// The meaning of one transaction.
struct TransactionMeaning {
    bool hasDevice = false; // false: no address byte to go by
    DeviceEntry device;
    std::vector<DeviceOperation> operations;
    QString note;           // for a transaction without a device
    // Every address Nack in it is the device's lens telling it was busy (an
    // EEPROM in its write cycle), not a device missing.
    bool busy = false;
    BusRoute route;         // the mux channels it went to

    // "EEPROM write 2 bytes at 0x0010: 5A 6B; ...", the note included.
    QString text() const;
};

// The meanings of one capture's transactions, in the grouping's order.
using CaptureMeaning = std::vector<TransactionMeaning>;

class DeviceLens;

// One register of a device whose lens knows its registers by name (a
// register map), as the devices view lists them.
struct RegisterState {
    int address = 0;
    QString name;
    int width = 8;                 // bits
    std::optional<uint32_t> value; // the last value read or written, whole
    QString meaning;               // its fields and scaled value in words
    int changedIn = 0;             // the session's capture that last changed it; 0: not seen
};

// What is known about one device after the captures so far.
struct DeviceReport {
    DeviceEntry device;
    uint8_t busAddress = 0; // where it was seen first
    int transactions = 0;   // in the whole session
    int captures = 0;       // the session's captures it took part in
    QStringList lines;      // its state as text, for --format devices
    // EEPROM: its memory image (-1 for bytes never seen) and the addresses
    // that the last capture changed or first showed.
    std::vector<int16_t> memory;
    std::vector<uint32_t> changed;
    // A mapped device: its registers in address order, each seen or not;
    // changedIn equal to lastCapture marks what the last capture changed.
    std::vector<RegisterState> registers;
    int lastCapture = 0;
    BusRoute route; // behind which mux channels it was seen
};

// The devices of a bus followed from one capture to the next: give it the
// captures in the order they were taken.
class DeviceSession {
public:
    explicit DeviceSession(AddressBook book = {});
    ~DeviceSession();
    DeviceSession(DeviceSession &&) noexcept;
    DeviceSession &operator=(DeviceSession &&) noexcept;

    const AddressBook &book() const { return m_book; }
    // A new book: devices whose kind stays keep their state, the others
    // start again.
    void setBook(AddressBook book);
    // The register maps that mapped devices are read with; their lenses
    // start again.
    void setMaps(RegisterMapSet maps);
    const RegisterMapSet &maps() const { return *m_maps; }

    CaptureMeaning addCapture(std::span<const uint8_t, dump::Size> bytes);
    CaptureMeaning addTransactions(const std::vector<Transaction> &transactions);
    int captures() const { return m_captures; }

    // Every device seen so far, or named in the book, in address order.
    std::vector<DeviceReport> reports() const;
    // --format devices: one block per device.
    QByteArray renderStates() const;

private:
    DeviceLens &lensFor(uint8_t address, const BusRoute &route);
    BusRoute currentRoute() const;

    AddressBook m_book;
    std::shared_ptr<const RegisterMapSet> m_maps = std::make_shared<RegisterMapSet>();
    std::vector<std::unique_ptr<DeviceLens>> m_lenses;
    int m_captures = 0;
};

} // namespace zel
