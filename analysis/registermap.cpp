// SPDX-License-Identifier: MIT
#include "analysis/registermap.h"

#include "analysis/devices.h"
#include "analysis/lenstext.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace zel {

namespace {

constexpr int MaxDescriptionLength = 200;
constexpr int MaxKindLength = 32;
constexpr int MaxDigits = 9;
// A scaled value's bound: well inside what a double holds exactly enough to
// print with its digits, and far above any quantity a register holds.
constexpr double MaxScaledValue = 1e15;

uint32_t bitMask(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1;
}

std::optional<uint32_t> parseUnsigned(QStringView s, uint32_t max)
{
    bool ok = false;
    qulonglong v = 0;
    if (s.startsWith(u"0x", Qt::CaseInsensitive))
        v = s.mid(2).toULongLong(&ok, 16);
    else if (s.startsWith(u"0b", Qt::CaseInsensitive))
        v = s.mid(2).toULongLong(&ok, 2);
    else if (!s.isEmpty() && s.front().isDigit())
        v = s.toULongLong(&ok, 10);
    if (!ok || v > max)
        return std::nullopt;
    return uint32_t(v);
}

// "1.25", "-40", "165/65536": a finite number.
std::optional<double> parseNumber(QStringView s)
{
    // toDouble() also takes "inf" and "nan", and exponents; a map needs none.
    for (const QChar c : s)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'/'))
            return std::nullopt;
    const qsizetype slash = s.indexOf(u'/');
    bool ok = false;
    if (slash < 0) {
        const double v = s.toDouble(&ok);
        return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    const double a = s.left(slash).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double b = s.mid(slash + 1).toDouble(&ok);
    if (!ok || b == 0)
        return std::nullopt;
    const double v = a / b;
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "15-3" or "13": a bit range, high bit first.
std::optional<std::pair<int, int>> parseBits(QStringView s)
{
    const qsizetype dash = s.indexOf(u'-');
    const auto high = parseUnsigned(dash < 0 ? s : s.left(dash), 31);
    const auto low = dash < 0 ? high : parseUnsigned(s.mid(dash + 1), 31);
    if (!high || !low || *low > *high)
        return std::nullopt;
    return std::pair<int, int>(int(*high), int(*low));
}

// The words of a line: spaces and tabs alike part them.
QList<QStringView> wordsOf(QStringView s)
{
    QList<QStringView> out;
    qsizetype at = 0;
    while (at < s.size()) {
        while (at < s.size() && s[at].isSpace())
            ++at;
        const qsizetype start = at;
        while (at < s.size() && !s[at].isSpace())
            ++at;
        if (at > start)
            out.append(s.mid(start, at - start));
    }
    return out;
}

bool validKind(QStringView s)
{
    if (s.isEmpty() || s.size() > MaxKindLength)
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_' || c == u'.';
    });
}

// As many decimals as show the smallest step of the scale exactly, so that
// 0.0625 °C steps read 25.0625 and 4 mV steps read 4.000 V.
int digitsFor(double lsb, double offset)
{
    for (int d = 0; d <= 6; ++d) {
        const double f = std::pow(10.0, d);
        auto whole = [f](double x) { return std::abs(x * f - std::round(x * f)) < 1e-6 * std::max(1.0, std::abs(x * f)); };
        if (whole(lsb) && whole(offset))
            return d;
    }
    return 6;
}

class Parser {
public:
    std::optional<RegisterMap> parse(QStringView text, std::vector<MapProblem> &problems);

private:
    void header(QStringView keyword, QStringView rest);
    void registerHeader(QStringView inside);
    void field(QStringView rest);
    void scale(QStringView rest);
    // A wrong line. Past MaxMapProblems of them a file's lines are only
    // counted: the message is made only for a line that is listed, since
    // a file of nothing but wrong lines would otherwise cost a message a
    // line to read.
    template <typename Make>
    void problem(Make &&message)
    {
        if (m_line > 0 && m_listed >= MaxMapProblems) {
            ++m_unlisted;
            return;
        }
        if (m_line > 0)
            ++m_listed;
        m_problems->push_back({m_line, QString(message())});
    }
    // The lines under a refused header go with it, and its message says so.
    void endRefusedRegister();

    RegisterMap m_map;
    std::vector<MapProblem> *m_problems = nullptr;
    int m_line = 0;
    int m_kindLine = 0;
    int m_listed = 0;
    qsizetype m_unlisted = 0;
    bool m_littleEndian = false;
    bool m_inRegisters = false;
    // The register the field and scale lines go to: -1 before the first,
    // -2 under a header that was not taken.
    int m_current = -1;
    // Under a refused header: its problem's place in m_problems (-1: not
    // listed), and how many field and scale lines went with it.
    qsizetype m_refusedProblem = -1;
    int m_refusedLines = 0;
    std::map<uint32_t, int> m_starts; // register address → index in m_map.registers
};

std::optional<RegisterMap> Parser::parse(QStringView text, std::vector<MapProblem> &problems)
{
    m_problems = &problems;
    if (text.size() > MaxMapFileSize) {
        problem([&] { return DeviceTexts::tr("longer than %1 characters").arg(MaxMapFileSize); });
        return std::nullopt;
    }
    // Lines that end in a carriage return alone would read as one line,
    // whose first words then seem wrong for no reason a user could see.
    const auto loneCR = [](QStringView line) {
        const qsizetype cr = line.indexOf(u'\r');
        return cr >= 0 && !line.mid(cr).trimmed().isEmpty();
    };
    if (!text.contains(u'\n') && loneCR(text)) {
        problem([&] { return DeviceTexts::tr("its lines end in a carriage return (CR) alone, as old Mac files did; "
                                            "save it with LF or CR LF line ends, none of it applies until then"); });
        return std::nullopt;
    }
    for (const QStringView raw : text.split(u'\n')) {
        ++m_line;
        QStringView line = raw;
        if (loneCR(line)) {
            problem([&] { return DeviceTexts::tr("a carriage return (CR) inside the line; lines end in LF or CR LF"); });
            continue;
        }
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line = line.left(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            endRefusedRegister();
            m_inRegisters = true;
            m_current = -2;
            const size_t before = m_problems->size();
            if (!line.endsWith(u']'))
                problem([&] { return DeviceTexts::tr("a register's header ends with ']'"); });
            else
                registerHeader(line.mid(1, line.size() - 2).trimmed());
            if (m_current == -2 && m_problems->size() > before)
                m_refusedProblem = qsizetype(before);
            continue;
        }
        qsizetype space = 0;
        while (space < line.size() && !line[space].isSpace())
            ++space;
        const QStringView keyword = line.left(space);
        const QStringView rest = line.mid(space).trimmed();
        if (keyword == u"field")
            field(rest);
        else if (keyword == u"scale")
            scale(rest);
        else
            header(keyword, rest);
    }
    endRefusedRegister();
    m_line = 0;
    if (m_unlisted > 0)
        problem([&] { return DeviceTexts::tr("%1 more wrong lines, not listed, are left out too").arg(m_unlisted); });
    if (m_map.kind.isEmpty()) {
        problem([&] { return DeviceTexts::tr("no kind line: the file names no chip, so none of it applies"); });
        return std::nullopt;
    }
    std::sort(m_map.registers.begin(), m_map.registers.end(),
              [](const MapRegister &a, const MapRegister &b) { return a.address < b.address; });
    return std::move(m_map);
}

void Parser::endRefusedRegister()
{
    if (m_refusedProblem >= 0 && m_refusedLines > 0)
        (*m_problems)[size_t(m_refusedProblem)].message
            += DeviceTexts::tr("; the field and scale lines under it (%1) are left out with it").arg(m_refusedLines);
    m_refusedProblem = -1;
    m_refusedLines = 0;
}

void Parser::header(QStringView keyword, QStringView rest)
{
    static const QStringList keywords = {
        QStringLiteral("kind"), QStringLiteral("description"), QStringLiteral("addresses"),
        QStringLiteral("pointer"), QStringLiteral("autoincrement"), QStringLiteral("byteorder"),
    };
    if (!keywords.contains(keyword)) {
        problem([&] { return DeviceTexts::tr("unknown line \"%1\": expected kind, description, addresses, pointer, "
                               "autoincrement, byteorder, [register], field or scale").arg(keyword.left(MaxMapNameLength)); });
        return;
    }
    if (m_inRegisters) {
        problem([&] { return DeviceTexts::tr("\"%1\" belongs before the first register").arg(keyword); });
        return;
    }
    if (keyword == u"kind") {
        if (!m_map.kind.isEmpty())
            problem([&] { return DeviceTexts::tr("a second kind line; the kind stays \"%1\" from line %2").arg(m_map.kind).arg(m_kindLine); });
        else if (!validKind(rest))
            problem([&] { return DeviceTexts::tr("a kind is one word of letters, digits, '-', '_' or '.', at most %1 long").arg(MaxKindLength); });
        else if (deviceKindFromName(rest))
            problem([&] { return DeviceTexts::tr("\"%1\" is a built-in kind; give the map another name").arg(rest); });
        else {
            m_map.kind = rest.toString().toLower();
            m_kindLine = m_line;
        }
    } else if (keyword == u"description") {
        m_map.description = rest.left(MaxDescriptionLength).toString();
    } else if (keyword == u"addresses") {
        std::vector<uint8_t> addresses;
        for (const QStringView item : wordsOf(rest)) {
            const qsizetype dash = item.indexOf(u'-');
            const auto first = parseUnsigned(dash < 0 ? item : item.left(dash), 0x7F);
            const auto last = dash < 0 ? first : parseUnsigned(item.mid(dash + 1), 0x7F);
            if (!first || !last || *last < *first) {
                problem([&] { return DeviceTexts::tr("\"%1\" is no 7-bit address or range (0x40 or 0x40-0x4F)").arg(item.left(MaxMapNameLength)); });
                return;
            }
            for (uint32_t a = *first; a <= *last; ++a)
                if (std::find(addresses.begin(), addresses.end(), uint8_t(a)) == addresses.end())
                    addresses.push_back(uint8_t(a));
        }
        std::sort(addresses.begin(), addresses.end());
        m_map.addresses = std::move(addresses);
    } else if (keyword == u"pointer") {
        if (rest == u"1" || rest == u"2")
            m_map.pointerBytes = rest == u"1" ? 1 : 2;
        else
            problem([&] { return DeviceTexts::tr("the pointer is 1 or 2 bytes"); });
    } else if (keyword == u"autoincrement") {
        if (rest == u"yes" || rest == u"no")
            m_map.autoIncrement = rest == u"yes";
        else
            problem([&] { return DeviceTexts::tr("autoincrement is yes or no"); });
    } else {
        if (rest == u"be" || rest == u"le")
            m_littleEndian = rest == u"le";
        else
            problem([&] { return DeviceTexts::tr("the byte order is be (big-endian) or le (little-endian)"); });
    }
}

void Parser::registerHeader(QStringView inside)
{
    const auto usage = [] { return DeviceTexts::tr("a register is [ADDRESS NAME WIDTH [be|le] ACCESS [reset=VALUE]]"); };
    QList<QStringView> words = wordsOf(inside);
    MapRegister reg;
    reg.line = m_line;
    reg.littleEndian = m_littleEndian;
    QStringView resetText;
    bool hasReset = false;
    if (!words.isEmpty() && words.back().startsWith(u"reset=")) {
        hasReset = true;
        resetText = words.back().mid(6);
        words.pop_back();
    }
    if (words.size() < 4) {
        problem([&] { return usage(); });
        return;
    }
    const QStringView access = words.back();
    words.pop_back();
    if (access == u"r")
        reg.access = RegisterAccess::Read;
    else if (access == u"w")
        reg.access = RegisterAccess::Write;
    else if (access == u"rw")
        reg.access = RegisterAccess::ReadWrite;
    else {
        problem([&] { return DeviceTexts::tr("the access is r, w or rw, not \"%1\"; %2").arg(access.left(MaxMapNameLength), usage()); });
        return;
    }
    if (words.back() == u"be" || words.back() == u"le") {
        reg.littleEndian = words.back() == u"le";
        words.pop_back();
    }
    const QStringView width = words.back();
    words.pop_back();
    if (width != u"8" && width != u"16" && width != u"24" && width != u"32") {
        // A 12-bit sensor value is a natural guess for a width; the bus
        // carries the whole bytes that hold it.
        const auto bits = parseUnsigned(width, 31);
        if (bits && *bits > 0) {
            const uint32_t whole = (*bits + 7) / 8 * 8;
            problem([&] {
                return DeviceTexts::tr("the width is 8, 16, 24 or 32 bits, not \"%1\": a %1-bit value is read in the %2 bits "
                                       "that hold it, so write %2 and give its bits under the header, as \"scale bits=%3-%4\" "
                                       "(or \"field NAME %3-%4\"), where the chip puts them")
                    .arg(QString::number(*bits), QString::number(whole), QString::number(whole - 1), QString::number(whole - *bits));
            });
        } else {
            problem([&] { return DeviceTexts::tr("the width is 8, 16, 24 or 32 bits, not \"%1\"; %2").arg(width.left(MaxMapNameLength), usage()); });
        }
        return;
    }
    reg.width = width.toInt();
    if (words.size() < 2) {
        problem([&] { return usage(); });
        return;
    }
    const uint32_t top = m_map.pointerBytes == 1 ? 0xFF : 0xFFFF;
    const auto address = parseUnsigned(words.front(), top);
    if (!address) {
        problem([&] { return DeviceTexts::tr("\"%1\" is no register address of a %2-byte pointer").arg(words.front().left(MaxMapNameLength), QString::number(m_map.pointerBytes)); });
        return;
    }
    reg.address = *address;
    QStringList name;
    for (qsizetype k = 1; k < words.size(); ++k)
        name.append(words[k].toString());
    reg.name = name.join(u' ');
    if (reg.name.size() > MaxMapNameLength) {
        problem([&] { return DeviceTexts::tr("the register's name is longer than %1 characters").arg(MaxMapNameLength); });
        return;
    }
    if (hasReset) {
        const auto reset = parseUnsigned(resetText, bitMask(reg.width));
        if (!reset) {
            problem([&] { return DeviceTexts::tr("the reset value \"%1\" does not fit %2 bits").arg(resetText.left(MaxMapNameLength), QString::number(reg.width)); });
            return;
        }
        reg.reset = reset;
    }
    // An auto-incrementing chip's registers take one address a byte, so
    // a wide register must not share its later addresses with another.
    const uint32_t span = m_map.autoIncrement ? uint32_t(reg.bytes()) : 1;
    if (reg.address + span - 1 > top) {
        problem([&] { return DeviceTexts::tr("register 0x%1 runs past the last address").arg(reg.address, 2, 16, QChar(u'0')); });
        return;
    }
    auto clash = m_starts.upper_bound(reg.address + span - 1);
    if (clash != m_starts.begin()) {
        --clash;
        const MapRegister &other = m_map.registers[size_t(clash->second)];
        const uint32_t otherEnd = other.address + (m_map.autoIncrement ? uint32_t(other.bytes()) : 1) - 1;
        if (other.address == reg.address) {
            problem([&] { return DeviceTexts::tr("register 0x%1 is already given on line %2")
                        .arg(reg.address, 2, 16, QChar(u'0')).arg(other.line); });
            return;
        }
        if (other.address > reg.address || otherEnd >= reg.address) {
            problem([&] { return DeviceTexts::tr("register 0x%1 overlaps \"%2\" of line %3")
                        .arg(QStringLiteral("%1").arg(reg.address, 2, 16, QChar(u'0')), other.name, QString::number(other.line)); });
            return;
        }
    }
    if (int(m_map.registers.size()) >= MaxMapRegisters) {
        problem([&] { return DeviceTexts::tr("more than %1 registers").arg(MaxMapRegisters); });
        return;
    }
    m_starts.emplace(reg.address, int(m_map.registers.size()));
    m_current = int(m_map.registers.size());
    m_map.registers.push_back(std::move(reg));
}

void Parser::field(QStringView rest)
{
    if (m_current == -1) {
        problem([&] { return DeviceTexts::tr("a field belongs under a register's [header]"); });
        return;
    }
    if (m_current < 0) {
        ++m_refusedLines;
        return;
    }
    MapRegister &reg = m_map.registers[size_t(m_current)];
    const qsizetype colon = rest.indexOf(u':');
    const QList<QStringView> words = wordsOf(colon < 0 ? rest : rest.left(colon));
    const auto usage = [] { return DeviceTexts::tr("a field is \"field NAME BITS[: VALUE=NAME; ...]\""); };
    if (words.size() != 2) {
        problem([&] { return usage(); });
        return;
    }
    MapField f;
    f.name = words[0].toString();
    if (f.name.size() > MaxMapNameLength) {
        problem([&] { return DeviceTexts::tr("the field's name is longer than %1 characters").arg(MaxMapNameLength); });
        return;
    }
    const auto bits = parseBits(words[1]);
    if (!bits) {
        problem([&] { return DeviceTexts::tr("\"%1\" is no bit or bit range (7 or 15-3); %2").arg(words[1].left(MaxMapNameLength), usage()); });
        return;
    }
    if (bits->first >= reg.width) {
        problem([&] { return DeviceTexts::tr("bits %1 lie outside the %2-bit register").arg(words[1]).arg(reg.width); });
        return;
    }
    f.high = bits->first;
    f.low = bits->second;
    // A bit means one thing: two fields over it would give it two values.
    const auto overlapped = std::find_if(reg.fields.begin(), reg.fields.end(),
                                         [&](const MapField &o) { return o.low <= f.high && f.low <= o.high; });
    if (overlapped != reg.fields.end()) {
        const auto range = [](const MapField &x) {
            return x.high == x.low ? QString::number(x.high) : QStringLiteral("%1-%2").arg(x.high).arg(x.low);
        };
        problem([&] {
            return DeviceTexts::tr("bits %1 overlap the field %2 (bits %3); a bit belongs to one field")
                .arg(range(f), overlapped->name, range(*overlapped));
        });
        return;
    }
    if (std::any_of(reg.fields.begin(), reg.fields.end(), [&](const MapField &o) { return o.name == f.name; })) {
        problem([&] { return DeviceTexts::tr("the register already has a field %1").arg(f.name); });
        return;
    }
    if (int(reg.fields.size()) >= MaxMapFields) {
        problem([&] { return DeviceTexts::tr("more than %1 fields in one register").arg(MaxMapFields); });
        return;
    }
    if (colon >= 0) {
        for (const QStringView item : rest.mid(colon + 1).split(u';', Qt::SkipEmptyParts)) {
            const QStringView pair = item.trimmed();
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf(u'=');
            const auto value = eq < 0 ? std::nullopt : parseUnsigned(pair.left(eq).trimmed(), bitMask(f.high - f.low + 1));
            const QString valueName = eq < 0 ? QString() : pair.mid(eq + 1).trimmed().toString();
            if (!value || valueName.isEmpty() || valueName.size() > MaxMapNameLength) {
                problem([&] { return DeviceTexts::tr("\"%1\" is no VALUE=NAME that fits the field's %2 bits")
                            .arg(pair.left(MaxMapNameLength), QString::number(f.high - f.low + 1)); });
                return;
            }
            if (!f.valueName(*value).isEmpty()) {
                problem([&] { return DeviceTexts::tr("the value %1 is named twice").arg(*value); });
                return;
            }
            if (int(f.values.size()) >= MaxMapFieldValues) {
                problem([&] { return DeviceTexts::tr("more than %1 named values in one field").arg(MaxMapFieldValues); });
                return;
            }
            f.values.emplace_back(*value, valueName);
        }
    }
    reg.fields.push_back(std::move(f));
}

void Parser::scale(QStringView rest)
{
    if (m_current == -1) {
        problem([&] { return DeviceTexts::tr("a scale belongs under a register's [header]"); });
        return;
    }
    if (m_current < 0) {
        ++m_refusedLines;
        return;
    }
    MapRegister &reg = m_map.registers[size_t(m_current)];
    if (reg.scale) {
        problem([&] { return DeviceTexts::tr("the register already has a scale"); });
        return;
    }
    MapScale s;
    s.high = reg.width - 1;
    std::optional<int> digits;
    for (const QStringView word : wordsOf(rest)) {
        const qsizetype eq = word.indexOf(u'=');
        const QStringView key = eq < 0 ? word : word.left(eq);
        const QStringView value = eq < 0 ? QStringView() : word.mid(eq + 1);
        bool ok = true;
        if (word == u"signed") {
            s.isSigned = true;
        } else if (key == u"bits" && eq >= 0) {
            const auto bits = parseBits(value);
            ok = bits && bits->first < reg.width;
            if (ok) {
                s.high = bits->first;
                s.low = bits->second;
            }
        } else if ((key == u"lsb" || key == u"offset") && eq >= 0) {
            const auto number = parseNumber(value);
            ok = bool(number);
            if (ok)
                (key == u"lsb" ? s.lsb : s.offset) = *number;
        } else if (key == u"unit" && eq >= 0) {
            ok = !value.isEmpty() && value.size() <= MaxMapNameLength;
            s.unit = value.toString();
        } else if (key == u"digits" && eq >= 0) {
            const auto d = parseUnsigned(value, MaxDigits);
            ok = bool(d);
            if (ok)
                digits = int(*d);
        } else {
            ok = false;
        }
        if (!ok) {
            problem([&] { return DeviceTexts::tr("\"%1\" is not understood in a scale (bits=H-L within the register, signed, "
                                   "lsb=X, offset=X, unit=TEXT, digits=0..%2)").arg(word.left(MaxMapNameLength), QString::number(MaxDigits)); });
            return;
        }
    }
    // Every value the bits can take must stay a plain number: a huge lsb
    // times a 32-bit count would be infinite, which no output can hold.
    const double largest = std::abs(s.lsb) * std::ldexp(1.0, s.high - s.low + 1) + std::abs(s.offset);
    if (!(largest <= MaxScaledValue)) {
        problem([&] {
            return DeviceTexts::tr("the scale reaches %1 over bits %2-%3, past the largest value a scale may give "
                                   "(%4); give a smaller lsb or offset")
                .arg(std::isfinite(largest) ? QString::number(largest, 'g', 3) : QStringLiteral("1e308"), QString::number(s.high), QString::number(s.low),
                     QString::number(MaxScaledValue, 'g', 3));
        });
        return;
    }
    s.digits = digits ? *digits : digitsFor(s.lsb, s.offset);
    reg.scale = std::move(s);
}

} // namespace

uint32_t MapField::extract(uint32_t registerValue) const
{
    return (registerValue >> low) & bitMask(high - low + 1);
}

QString MapField::valueName(uint32_t fieldValue) const
{
    for (const auto &[value, name] : values)
        if (value == fieldValue)
            return name;
    return {};
}

double MapScale::apply(uint32_t registerValue) const
{
    const int bits = high - low + 1;
    const uint32_t raw = (registerValue >> low) & bitMask(bits);
    double v = double(raw);
    if (isSigned && bits > 0 && (raw >> (bits - 1)) & 1)
        v -= std::ldexp(1.0, bits);
    return v * lsb + offset;
}

uint32_t MapRegister::valueFromBytes(std::span<const uint8_t> busBytes) const
{
    const int n = std::min(int(busBytes.size()), bytes());
    uint32_t value = 0;
    for (int k = 0; k < n; ++k)
        value |= uint32_t(busBytes[size_t(k)]) << (8 * (littleEndian ? k : bytes() - 1 - k));
    return value;
}

QString MapRegister::hexValue(uint32_t value) const
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value & bitMask(width), width / 4, 16, QChar(u'0')).toUpper();
}

const MapRegister *RegisterMap::find(uint32_t address) const
{
    const auto it = std::lower_bound(registers.begin(), registers.end(), address,
                                     [](const MapRegister &r, uint32_t a) { return r.address < a; });
    return it != registers.end() && it->address == address ? &*it : nullptr;
}

const MapRegister *RegisterMap::covering(uint32_t address) const
{
    if (const MapRegister *r = find(address))
        return r;
    if (!autoIncrement)
        return nullptr;
    auto it = std::upper_bound(registers.begin(), registers.end(), address,
                               [](uint32_t a, const MapRegister &r) { return a < r.address; });
    if (it == registers.begin())
        return nullptr;
    --it;
    return address < it->address + uint32_t(it->bytes()) ? &*it : nullptr;
}

std::optional<RegisterMap> parseRegisterMap(QStringView text, std::vector<MapProblem> *problems)
{
    std::vector<MapProblem> ignored;
    return Parser().parse(text, problems ? *problems : ignored);
}

QString ScaledValue::text() const
{
    QString number = QString::number(value, 'f', digits);
    // A small negative value rounded to nothing reads "-0.000"; the sign says nothing there.
    if (number.startsWith(u'-') && std::all_of(number.begin() + 1, number.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
        number.remove(0, 1);
    return unit.isEmpty() ? number : number + u' ' + unit;
}

RegisterMeaning registerMeaning(const MapRegister &reg, uint32_t value)
{
    RegisterMeaning m;
    m.text = reg.name + QStringLiteral(" = ") + reg.hexValue(value);
    if (reg.scale) {
        m.scaled = ScaledValue{reg.scale->apply(value), reg.scale->unit, reg.scale->digits};
        m.text += QStringLiteral(" → ") + m.scaled->text();
    }
    QStringList parts;
    for (const MapField &f : reg.fields) {
        const uint32_t v = f.extract(value);
        const QString name = f.valueName(v);
        if (name == u"-")
            continue;
        m.fields.push_back({f.name, v, name});
        parts.append(f.name + u'=' + (name.isEmpty() ? QString::number(v) : name));
    }
    if (m.scaled)
        m.details = m.scaled->text();
    if (!parts.isEmpty()) {
        const QString fields = parts.join(QStringLiteral(", "));
        m.text += QStringLiteral(" (") + fields + u')';
        m.details = m.details.isEmpty() ? fields : m.details + QStringLiteral(" (") + fields + u')';
    }
    return m;
}

bool RegisterMapSet::insert(RegisterMap map)
{
    if (find(map.kind))
        return false;
    m_maps.push_back(std::move(map));
    return true;
}

void RegisterMapSet::replace(RegisterMap map)
{
    for (RegisterMap &m : m_maps)
        if (m.kind.compare(map.kind, Qt::CaseInsensitive) == 0) {
            m = std::move(map);
            return;
        }
    m_maps.push_back(std::move(map));
}

const RegisterMap *RegisterMapSet::find(QStringView kind) const
{
    for (const RegisterMap &m : m_maps)
        if (kind.compare(m.kind, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

} // namespace zel
