// SPDX-License-Identifier: MIT
// Command maps as a user's editor may leave them: any bytes at all. The
// reader reports only lines the text has and keeps every field within its
// command's or reply's bytes; the same bytes then go through the map as a
// write and as each reply, whose readings stay within what came.
#include "analysis/commandmap.h"
#include "analysis/registermap.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_commandmap: %s\n", what);
    std::abort();
}

void checkFields(const std::vector<zel::CommandField> &fields, int length)
{
    for (const zel::CommandField &f : fields) {
        if (f.firstByte < 0 || f.lastByte < f.firstByte || f.lastByte >= length || f.lastByte - f.firstByte >= 4)
            fail("a field outside its bytes");
        if (f.low < 0 || f.high < f.low || f.high >= 8 * (f.lastByte - f.firstByte + 1))
            fail("a field's bits outside its bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const int lines = int(text.count(u'\n')) + 1;
    std::vector<zel::MapProblem> problems;
    const std::optional<zel::CommandMap> map = zel::parseCommandMap(text, &problems);
    for (const zel::MapProblem &p : problems)
        if (p.line < 0 || p.line > lines || p.message.isEmpty())
            fail("a problem on a line the text does not have, or without a message");
    if (!map) {
        if (problems.empty())
            fail("a map refused without a word");
        return 0;
    }
    if (map->kind.isEmpty() || map->kind != map->kind.toLower())
        fail("a map without its kind in lower case");
    for (const zel::ChipCommand &c : map->commands) {
        if (c.pattern.empty() || c.pattern.size() > size_t(zel::MaxCommandPatternBytes))
            fail("a pattern of no bytes or too many");
        if (!c.reply.isEmpty() && !map->reply(c.reply))
            fail("a command naming a reply the map lacks");
        checkFields(c.fields, int(c.pattern.size()));
    }
    for (const zel::ChipReply &r : map->replies) {
        if (r.length < 1 || r.length > zel::MaxReplyLength || r.shortest < 1 || r.shortest > r.length)
            fail("a reply's length out of bounds");
        checkFields(r.fields, r.length);
        for (const zel::ReplyCheck &c : r.checks)
            if (c.first > c.last || c.last >= r.length || c.at >= r.length)
                fail("a check outside its reply");
    }
    const std::span<const uint8_t> bytes(data, std::min<size_t>(size, 256));
    const zel::DecodedWrite w = zel::decodeWrite(*map, bytes);
    size_t seen = w.dataBytes;
    for (const zel::DecodedCommand &c : w.commands) {
        seen += c.bytes.size();
        (void)c.text();
    }
    if (seen > bytes.size())
        fail("a write decoded into more bytes than it has");
    (void)w.text(*map);
    for (const zel::ChipReply &r : map->replies) {
        const zel::DecodedReply d = zel::decodeReply(*map, r, bytes);
        if (d.fields.size() > r.fields.size() || d.checks.size() > r.checks.size())
            fail("a reply read into more than it describes");
        (void)d.text();
    }
    return 0;
}
