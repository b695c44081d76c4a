// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/events.h"

#include <cstdint>
#include <vector>

namespace zel {

// Bus events grouped as the bus carried them. A transaction runs from a
// Start to the next Stop, inclusive; a Start before that Stop (a repeated
// start) begins a new segment of the same transaction. A segment's first
// byte is its address byte, the bytes after it are its data.
//
// Events outside any Start..Stop form a transaction without a Start: those
// before the first Start are transaction 0 (the capture began mid-transfer),
// a later run of them (up to the next Start, or a Stop that ends it) takes
// the next number. Such a transaction has one segment without an address.
// A "Buffer Full" falls into whatever transaction is open; one outside any
// stands alone as a transaction of its own.
struct Segment {
    bool hasAddress = false; // false: no byte followed the Start, or no Start
    uint8_t addressByte = 0; // as sent: address << 1 | direction
    bool addressNack = false;
    std::vector<BusEvent> data;

    uint8_t address() const { return uint8_t(addressByte >> 1); }
    bool read() const { return (addressByte & 1) != 0; }
};

struct Transaction {
    int number = 0;
    bool started = false;    // began with a Start
    bool stopped = false;    // its last bus event was a Stop
    bool bufferFull = false; // a "Buffer Full" fell inside it
    bool cutOff = false;     // the dump ended while it was open
    std::vector<Segment> segments;
    std::vector<size_t> events; // indexes into the grouped events, in order

    // Only "Buffer Full" events, outside any Start..Stop.
    bool standsAlone() const;
    // Began without a Start: the capture started mid-transfer, or the board
    // missed the Start. A stand-alone "Buffer Full" is not incomplete.
    bool incomplete() const { return !started && !standsAlone(); }
    // The dump ended inside a transfer: no Stop came after its last byte.
    bool noStop() const { return cutOff && !stopped && !standsAlone(); }
    // An address byte went unacknowledged.
    bool noDeviceAnswered() const;
};

struct Grouping {
    std::vector<Transaction> transactions;
    // For each grouped event: the index into transactions, and the segment
    // index within it (-1 for the Stop and "Buffer Full" events, which
    // belong to no segment).
    std::vector<int> transactionOf;
    std::vector<int> segmentOf;
    // For each grouped event: true when it is its segment's address byte.
    std::vector<bool> isAddress;
};

// Groups events in scan order; Nothing events take no part (they get
// transactionOf -1 and segmentOf -1).
Grouping groupTransactions(const std::vector<BusEvent> &events);

} // namespace zel
