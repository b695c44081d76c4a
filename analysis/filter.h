// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"
#include "analysis/transactions.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zel {

// What may be wrong with a transaction, in the order front ends list it.
// Every front end takes its marks from transactionMarks() and only words
// them in its own language.
enum class Mark : uint8_t {
    Incomplete, // began without a Start
    NoStop,     // the dump ended inside it
    NoDevice,   // an address byte went unacknowledged
    DataNack,   // see dataNack()
    BufferFull, // a "Buffer Full" fell inside it
};

// A Nack the bus should not have carried: on a written byte, or on a read
// byte other than the last one of its segment (the reader's Nack on the last
// byte is how a read ends). A segment without an address has no known
// direction and is taken as a read.
bool dataNack(const Segment &segment, size_t index);
bool dataNack(const Segment &segment);
bool dataNack(const Transaction &transaction);

// An address byte of this segment went unacknowledged.
inline bool noDeviceAnswered(const Segment &segment)
{
    return segment.hasAddress && segment.addressNack;
}

std::vector<Mark> transactionMarks(const Transaction &transaction);

// Any mark at all: what "problems only" keeps.
bool isProblem(const Transaction &transaction);

enum class Direction : uint8_t { Any, Read, Write };

// Which transactions a view keeps. A transaction passes the address and the
// direction test when one of its segments has a listed address (any, when
// none is listed) and the asked direction; a transaction without an
// address passes only while neither is asked.
struct TransactionFilter {
    std::vector<uint8_t> addresses; // 7-bit
    Direction direction = Direction::Any;
    bool problemsOnly = false;

    bool active() const { return !addresses.empty() || direction != Direction::Any || problemsOnly; }
    bool matches(const Transaction &transaction) const;
};

// Indexes into grouping.transactions of the ones the filter keeps.
std::vector<size_t> filterTransactions(const Grouping &grouping, const TransactionFilter &filter);

// "0x50,0x51" or "80": 7-bit addresses, hexadecimal with 0x or decimal,
// separated by commas. Nothing on a bad list, with *error saying why.
std::optional<std::vector<uint8_t>> addressListFromText(QStringView text, QString *error);
// What the list's bare decimal numbers stand for, as every output shows
// addresses in hexadecimal: "address 50 = 0x32 (…)"; empty when it has none.
QString decimalAddressNote(QStringView list);
std::optional<Direction> directionFromName(QStringView name);

// The filter of the command-line tools' --address, --direction and
// --problems (a null text: not given). Nothing on a bad value, with *error
// naming it and the fix.
std::optional<TransactionFilter> filterFromArguments(const QString *addresses, const QString *direction,
                                                     bool problemsOnly, QString *error);

// A condition over a whole capture, for stopping a run of captures.
struct CaptureCondition {
    enum class Kind : uint8_t { Nack, NoDevice, NoStop, BufferFull, CrcError, Address };
    Kind kind = Kind::Nack;
    uint8_t address = 0; // Kind::Address: the 7-bit address that must appear

    bool operator==(const CaptureCondition &) const = default;
};

// "nack", "no-device", "no-stop", "buffer-full", "crc-error", "address=0xNN".
std::optional<CaptureCondition> conditionFromText(QStringView text, QString *error);
QString conditionText(const CaptureCondition &condition);
extern const char ConditionRule[];

// The facts about one capture that conditions and the history list ask for.
struct CaptureSummary {
    bool crcOk = false;
    int transactions = 0;
    int problems = 0; // transactions with a mark
    bool nack = false, noDevice = false, noStop = false, bufferFull = false;
    std::vector<uint8_t> addresses; // every address that appears, ascending, once

    bool matches(const CaptureCondition &condition) const;
    // Any one of them; none never matches.
    bool matchesAny(std::span<const CaptureCondition> conditions) const;
};

CaptureSummary summarizeCapture(std::span<const uint8_t, dump::Size> bytes);
CaptureSummary summarizeCapture(const Grouping &grouping, bool crcOk);

} // namespace zel
