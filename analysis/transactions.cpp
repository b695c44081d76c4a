// SPDX-License-Identifier: MIT
#include "analysis/transactions.h"

#include <algorithm>

namespace zel {

bool Transaction::noDeviceAnswered() const
{
    return std::any_of(segments.begin(), segments.end(),
                       [](const Segment &s) { return s.hasAddress && s.addressNack; });
}

bool Transaction::standsAlone() const
{
    return !started && !stopped
        && std::all_of(segments.begin(), segments.end(), [](const Segment &s) { return s.data.empty(); });
}

Grouping groupTransactions(const std::vector<BusEvent> &events)
{
    Grouping g;
    g.transactionOf.assign(events.size(), -1);
    g.segmentOf.assign(events.size(), -1);
    g.isAddress.assign(events.size(), false);

    Transaction *open = nullptr; // the transaction events now fall into
    int nextNumber = 1;
    bool seenStart = false;

    auto begin = [&](bool started) {
        Transaction t;
        t.started = started;
        // Only what precedes the first Start is transaction 0.
        t.number = started || seenStart ? nextNumber++ : 0;
        if (!started)
            t.segments.emplace_back(); // one segment without an address
        g.transactions.push_back(std::move(t));
        open = &g.transactions.back();
    };
    auto place = [&](size_t k, int segment) {
        open->events.push_back(k);
        g.transactionOf[k] = int(g.transactions.size()) - 1;
        g.segmentOf[k] = segment;
    };

    for (size_t k = 0; k < events.size(); ++k) {
        const BusEvent &e = events[k];
        switch (e.kind) {
        case EventKind::Nothing:
            break;
        case EventKind::Start:
            // A Start ends a run of events that had none; inside a
            // transaction it is a repeated start.
            if (!open || !open->started)
                begin(true);
            seenStart = true;
            open->segments.emplace_back();
            place(k, int(open->segments.size()) - 1);
            break;
        case EventKind::Stop:
            if (!open)
                begin(false);
            place(k, -1);
            open->stopped = true;
            // Before the first Start every event belongs to transaction 0,
            // Stops included.
            if (seenStart)
                open = nullptr;
            break;
        case EventKind::BufferFull:
            if (!open)
                begin(false);
            place(k, -1);
            open->bufferFull = true;
            break;
        case EventKind::Byte: {
            if (!open)
                begin(false);
            Segment &s = open->segments.back();
            place(k, int(open->segments.size()) - 1);
            // Before the first Start a Stop does not close transaction 0,
            // so bytes may follow it there.
            open->stopped = false;
            if (open->started && !s.hasAddress && s.data.empty()) {
                s.hasAddress = true;
                s.addressByte = e.value;
                s.addressNack = e.nack;
                g.isAddress[k] = true;
            } else {
                s.data.push_back(e);
            }
            break;
        }
        }
    }
    if (open)
        open->cutOff = true;
    return g;
}

} // namespace zel
