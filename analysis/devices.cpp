// SPDX-License-Identifier: MIT
#include "analysis/devices.h"

#include "analysis/events.h"
#include "settings/conversationread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

// The words of meanings, states and address book problems. The window
// installs a translator and shows them in its language; the command-line
// tools install none and print them as written here.
struct DeviceTexts {
    Q_DECLARE_TR_FUNCTIONS(DeviceTexts)
};

namespace zel {

namespace {

struct KindInfo {
    DeviceKind kind;
    const char *name;
};

constexpr KindInfo Kinds[] = {
    {DeviceKind::Eeprom24c01, "24c01"},   {DeviceKind::Eeprom24c02, "24c02"},   {DeviceKind::Eeprom24c04, "24c04"},
    {DeviceKind::Eeprom24c08, "24c08"},   {DeviceKind::Eeprom24c16, "24c16"},   {DeviceKind::Eeprom24c32, "24c32"},
    {DeviceKind::Eeprom24c64, "24c64"},   {DeviceKind::Eeprom24c128, "24c128"}, {DeviceKind::Eeprom24c256, "24c256"},
    {DeviceKind::Eeprom24c512, "24c512"}, {DeviceKind::Lm75, "lm75"},           {DeviceKind::Ds1307, "ds1307"},
    {DeviceKind::Ds3231, "ds3231"},       {DeviceKind::Pcf8574, "pcf8574"},     {DeviceKind::Pcf8574a, "pcf8574a"},
    {DeviceKind::Tca6408, "tca6408"},     {DeviceKind::Pca9554, "pca9554"},     {DeviceKind::Registers, "registers"},
};

// Size in bytes, word address bytes, page size.
struct EepromGeometry {
    uint32_t size;
    int addressBytes;
    uint32_t page;
};

EepromGeometry eepromGeometry(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Eeprom24c01: return {128, 1, 8};
    case DeviceKind::Eeprom24c02: return {256, 1, 8};
    case DeviceKind::Eeprom24c04: return {512, 1, 16};
    case DeviceKind::Eeprom24c08: return {1024, 1, 16};
    case DeviceKind::Eeprom24c16: return {2048, 1, 16};
    case DeviceKind::Eeprom24c32: return {4096, 2, 32};
    case DeviceKind::Eeprom24c64: return {8192, 2, 32};
    case DeviceKind::Eeprom24c128: return {16384, 2, 64};
    case DeviceKind::Eeprom24c256: return {32768, 2, 64};
    case DeviceKind::Eeprom24c512: return {65536, 2, 128};
    default: return {0, 0, 0};
    }
}

QString hex2(uint8_t v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

QString hexWord(uint32_t v)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

QString hexAddress(uint8_t v)
{
    return QStringLiteral("0x") + hex2(v);
}

QString hexBytes(const std::vector<uint8_t> &bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()) * 3);
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (k > 0)
            out += QLatin1Char(' ');
        out += hex2(bytes[k]);
    }
    return out;
}

QString bits(uint8_t v)
{
    QString out;
    for (int b = 7; b >= 0; --b) {
        out += (v >> b & 1) ? QLatin1Char('1') : QLatin1Char('0');
        if (b == 4)
            out += QLatin1Char(' ');
    }
    return out;
}

QString countOf(size_t n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString byteCount(size_t n)
{
    // Two texts, so that the untranslated one says "1 byte" and "2 bytes".
    return n == 1 ? DeviceTexts::tr("%n byte", nullptr, int(n)) : DeviceTexts::tr("%n bytes", nullptr, int(n));
}

QString celsiusText(double c)
{
    // Half degrees from the LM75, quarter degrees from the DS3231.
    return QString::number(c, 'f', c * 2 == std::floor(c * 2) ? 1 : 2) + QStringLiteral(" °C");
}

std::vector<uint8_t> valuesOf(const Segment &s)
{
    std::vector<uint8_t> v;
    v.reserve(s.data.size());
    for (const BusEvent &e : s.data)
        v.push_back(e.value);
    return v;
}

// The bytes of a write segment the device took: up to its first Nack.
size_t acceptedBytes(const Segment &s)
{
    for (size_t k = 0; k < s.data.size(); ++k)
        if (s.data[k].nack)
            return k;
    return s.data.size();
}

void addNote(DeviceOperation &op, const QString &note)
{
    if (note.isEmpty())
        return;
    if (!op.note.isEmpty())
        op.note += QStringLiteral("; ");
    op.note += note;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

DeviceOperation unreadable(const QString &reason, std::vector<uint8_t> data = {})
{
    DeviceOperation op;
    op.kind = DeviceOperation::Kind::Unreadable;
    op.note = reason;
    op.data = std::move(data);
    op.text = DeviceTexts::tr("unreadable");
    return op;
}

} // namespace

QString deviceKindName(DeviceKind kind)
{
    for (const KindInfo &k : Kinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return QString();
}

std::optional<DeviceKind> deviceKindFromName(QStringView name)
{
    for (const KindInfo &k : Kinds)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    return std::nullopt;
}

QString deviceKindNames()
{
    QStringList names;
    for (const KindInfo &k : Kinds)
        names << QLatin1String(k.name);
    return names.join(QStringLiteral(", "));
}

bool isEeprom(DeviceKind kind)
{
    return eepromGeometry(kind).size != 0;
}

int addressSpan(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Eeprom24c04: return 2;
    case DeviceKind::Eeprom24c08: return 4;
    case DeviceKind::Eeprom24c16: return 8;
    default: return 1;
    }
}

const char *operationName(DeviceOperation::Kind kind)
{
    switch (kind) {
    case DeviceOperation::Kind::Write: return "write";
    case DeviceOperation::Kind::Read: return "read";
    case DeviceOperation::Kind::Select: return "select";
    case DeviceOperation::Kind::Busy: return "busy";
    case DeviceOperation::Kind::Probe: return "probe";
    case DeviceOperation::Kind::Unreadable: return "unreadable";
    }
    return "";
}

QString TransactionMeaning::text() const
{
    QStringList parts;
    for (const DeviceOperation &op : operations) {
        QString part = op.text;
        if (!op.note.isEmpty())
            part += op.kind == DeviceOperation::Kind::Unreadable ? QStringLiteral(": ") + op.note
                                                                 : QStringLiteral(" (") + op.note + QLatin1Char(')');
        parts << part;
    }
    if (!note.isEmpty())
        parts << note;
    return parts.join(QStringLiteral("; "));
}

// ---------------------------------------------------------------------------
// The address book

DeviceEntry AddressBook::guess(uint8_t address)
{
    DeviceEntry e;
    e.address = address;
    e.guessed = true;
    if (address >= 0x50 && address <= 0x57)
        e.kind = DeviceKind::Eeprom24c02;
    else if (address >= 0x48 && address <= 0x4F)
        e.kind = DeviceKind::Lm75;
    else if (address == 0x68)
        e.kind = DeviceKind::Ds1307;
    else if (address >= 0x20 && address <= 0x27)
        e.kind = DeviceKind::Pcf8574;
    else if (address >= 0x38 && address <= 0x3F)
        e.kind = DeviceKind::Pcf8574a;
    else
        e.kind = DeviceKind::Registers;
    return e;
}

DeviceEntry AddressBook::lookup(uint8_t address) const
{
    for (const DeviceEntry &e : m_entries)
        if (address >= e.address && address < e.address + addressSpan(e.kind))
            return e;
    return guess(address);
}

AddressBook AddressBook::parse(const QString &text, std::vector<DeviceBookError> *errors)
{
    AddressBook book;
    std::map<int, int> takenBy; // address -> line
    // A file from an old Mac ends its lines with CR alone, one from Windows
    // with CR LF: each is a line end, not part of a line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineEnd);
    static const QRegularExpression fields(QStringLiteral("^(\\S+)(?:\\s+(\\S+)(?:\\s+(.*))?)?$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        auto fail = [&](const QString &message) {
            if (errors)
                errors->push_back({lineNumber, message});
        };
        QString line = lines[i];
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = fields.match(line);
        if (!m.hasMatch() || m.captured(2).isEmpty()) {
            fail(DeviceTexts::tr("'%1' is not ADDRESS KIND [NAME], for example: 0x50 24c32 Pamięć konfiguracji").arg(line));
            continue;
        }
        const QString word = m.captured(1);
        // Hex digits alone after the 0x: the number reader would also take
        // a sign or a second 0x ("0x+24", "0x0x23").
        const QStringView digits = QStringView(word).mid(2);
        bool ok = word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && !digits.isEmpty()
            && std::all_of(digits.begin(), digits.end(), [](QChar c) { return isHexDigit(c); });
        const uint address = ok ? digits.toUInt(&ok, 16) : 0;
        if (!ok) {
            fail(DeviceTexts::tr("address '%1' is not a hexadecimal number with 0x, for example 0x50").arg(word));
            continue;
        }
        if (address > 0x7F) {
            fail(DeviceTexts::tr("address %1 is above 0x7F: give the 7-bit address%2")
                     .arg(word, address <= 0xFF ? DeviceTexts::tr(" (%1 for %2)").arg(hexAddress(uint8_t(address >> 1)), word)
                                                : QString()));
            continue;
        }
        const std::optional<DeviceKind> kind = deviceKindFromName(m.captured(2));
        if (!kind) {
            fail(DeviceTexts::tr("unknown kind '%1': use one of %2").arg(m.captured(2), deviceKindNames()));
            continue;
        }
        DeviceEntry e;
        const int span = addressSpan(*kind);
        e.address = uint8_t(address & ~uint(span - 1));
        e.kind = *kind;
        e.name = m.captured(3).trimmed();
        e.guessed = false;
        bool clash = false;
        for (int a = e.address; a < e.address + span; ++a) {
            if (const auto at = takenBy.find(a); at != takenBy.end()) {
                fail(DeviceTexts::tr("address %1 is already given to a device on line %2")
                         .arg(hexAddress(uint8_t(a))).arg(at->second));
                clash = true;
                break;
            }
        }
        if (clash)
            continue;
        for (int a = e.address; a < e.address + span; ++a)
            takenBy[a] = lineNumber;
        book.m_entries.push_back(e);
    }
    std::sort(book.m_entries.begin(), book.m_entries.end(),
              [](const DeviceEntry &a, const DeviceEntry &b) { return a.address < b.address; });
    return book;
}

// The I/O failure report's words, as readAddressBook() passes them on.
[[maybe_unused]] const char *const ioErrorWords[] = {
    QT_TRANSLATE_NOOP("DeviceTexts", "File not found"),      QT_TRANSLATE_NOOP("DeviceTexts", "Invalid filename"),
    QT_TRANSLATE_NOOP("DeviceTexts", "Too many open files"), QT_TRANSLATE_NOOP("DeviceTexts", "File access denied"),
    QT_TRANSLATE_NOOP("DeviceTexts", "Read beyond end of file")};

// An address book is a few lines; a megabyte is no address book.
constexpr qsizetype MaxBookSize = qsizetype(1) << 20;

AddressBook readAddressBook(const QString &path, QString *readError, std::vector<DeviceBookError> *errors)
{
    // A FIFO or a device would hold the reader in open() or read() for ever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        if (readError)
            *readError = DeviceTexts::tr("not a regular file");
        return {};
    }
    QByteArray bytes;
    if (const IoError e = readConversation(path, MaxBookSize + 1, bytes)) {
        // The I/O failure report's fixed words, in the window's language
        // where it has them.
        if (readError)
            *readError = DeviceTexts::tr(e.message().toUtf8().constData());
        return {};
    }
    if (bytes.size() > MaxBookSize) {
        if (readError)
            *readError = DeviceTexts::tr("larger than 1 MiB, which no address book is");
        return {};
    }
    return AddressBook::parse(QString::fromUtf8(bytes), errors);
}

QString devicesPathFor(const QString &executablePath)
{
    return executablePath.left(executablePath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("Devices.ini");
}

QStringList deviceBookMessages(const QString &path, const std::vector<DeviceBookError> &errors)
{
    QStringList out;
    for (const DeviceBookError &e : errors)
        out << QStringLiteral("%1 line %2: %3; the line is left out, the others apply.").arg(path).arg(e.line).arg(e.message);
    return out;
}

LoadedBook loadAddressBook(const QString &named, bool isNamed, const QString &defaultPath)
{
    LoadedBook out;
    const QString path = isNamed ? named : defaultPath;
    if (path.isEmpty()) {
        out.error = QStringLiteral("--devices wants a file name.");
        return out;
    }
    if (!isNamed && !QFileInfo::exists(path))
        return out;
    QString error;
    std::vector<DeviceBookError> errors;
    out.book = readAddressBook(path, &error, &errors);
    if (!error.isEmpty()) {
        if (isNamed)
            out.error = QStringLiteral("cannot read the address book %1: %2. Give a readable file with --devices.").arg(path, error);
        else
            out.warnings << QStringLiteral("cannot read %1: %2; the devices are guessed from their addresses.").arg(path, error);
        return out;
    }
    out.warnings = deviceBookMessages(path, errors);
    return out;
}

// ---------------------------------------------------------------------------
// Lenses

// The part every lens shares: which segments go together, the address
// Nacks, and what the transaction's end says about it.
class DeviceLens {
public:
    explicit DeviceLens(const DeviceEntry &entry) : m_entry(entry) {}
    virtual ~DeviceLens() = default;

    const DeviceEntry &entry() const { return m_entry; }
    void setEntry(const DeviceEntry &entry) { m_entry = entry; }
    bool covers(uint8_t address) const
    {
        return address >= m_entry.address && address < m_entry.address + addressSpan(m_entry.kind);
    }

    std::vector<DeviceOperation> read(const Transaction &t)
    {
        ++m_transactions;
        m_bufferFull = t.bufferFull;
        if (!m_seen) {
            m_seen = true;
            for (const Segment &s : t.segments)
                if (s.hasAddress) {
                    m_firstAddress = s.address();
                    break;
                }
        }
        std::vector<DeviceOperation> ops;
        const size_t n = t.segments.size();
        for (size_t i = 0; i < n; ++i) {
            const Segment &s = t.segments[i];
            if (!s.hasAddress)
                continue;
            if (!covers(s.address())) {
                ops.push_back(unreadable(DeviceTexts::tr("a repeated start to another address (%1)").arg(hexAddress(s.address())),
                                         valuesOf(s)));
                continue;
            }
            if (s.addressNack) {
                ops.push_back(addressNack(s));
                continue;
            }
            const bool last = i + 1 == n;
            if (!s.read() && !s.data.empty() && !last) {
                const Segment &next = t.segments[i + 1];
                if (next.hasAddress && next.read() && !next.addressNack && covers(next.address())) {
                    ops.push_back(writeThenRead(s, next));
                    ++i;
                    continue;
                }
            }
            if (s.read()) {
                ops.push_back(read(s));
            } else if (s.data.empty()) {
                ops.push_back(probe(s));
            } else {
                // A write is complete when its transaction ended with a Stop.
                ops.push_back(write(s, last && t.stopped && !t.bufferFull));
                if (const size_t taken = acceptedBytes(s); taken < s.data.size())
                    addNote(ops.back(), DeviceTexts::tr("byte %1 was not acknowledged").arg(taken + 1));
            }
        }
        if (!ops.empty()) {
            if (t.bufferFull)
                addNote(ops.back(), DeviceTexts::tr("Buffer Full: the rest was not recorded"));
            else if (t.noStop())
                addNote(ops.back(), DeviceTexts::tr("the capture ends inside this transaction"));
        }
        return ops;
    }

    virtual void beginCapture() {}
    virtual QStringList stateLines() const = 0;
    virtual void report(DeviceReport &) const {}

    // The session's capture `number` holds a transaction of this device.
    void takesPartIn(int number)
    {
        if (number != m_lastCapture) {
            m_lastCapture = number;
            ++m_captures;
        }
    }

    int transactions() const { return m_transactions; }
    int captures() const { return m_captures; }
    uint8_t firstAddress() const { return m_seen ? m_firstAddress : m_entry.address; }

protected:
    virtual DeviceOperation addressNack(const Segment &s)
    {
        Q_UNUSED(s);
        return unreadable(DeviceTexts::tr("no device answered"));
    }
    virtual DeviceOperation probe(const Segment &)
    {
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Probe;
        op.text = DeviceTexts::tr("%1 answered").arg(prefix());
        return op;
    }
    virtual DeviceOperation write(const Segment &s, bool complete) = 0;
    virtual DeviceOperation read(const Segment &s) = 0;
    virtual DeviceOperation writeThenRead(const Segment &w, const Segment &r) = 0;
    virtual QString prefix() const = 0;

    DeviceEntry m_entry;
    bool m_bufferFull = false; // in the transaction being read

private:
    int m_transactions = 0;
    int m_captures = 0;
    int m_lastCapture = 0; // the session counts its captures from 1
    bool m_seen = false;
    uint8_t m_firstAddress = 0;
};

// 24C01 .. 24C512: a word address (with the block bits of the device address
// up to the 24C16), pages that wrap, and a counter that the next
// current-address read starts from.
class EepromLens : public DeviceLens {
public:
    explicit EepromLens(const DeviceEntry &entry)
        : DeviceLens(entry), m_geometry(eepromGeometry(entry.kind)), m_memory(m_geometry.size, -1)
    {
    }

    void beginCapture() override { m_changed.clear(); }

    QStringList stateLines() const override
    {
        QStringList out;
        const auto known = size_t(std::count_if(m_memory.begin(), m_memory.end(), [](int16_t v) { return v >= 0; }));
        out << DeviceTexts::tr("%1 of %2 bytes seen; address counter %3%4")
                   .arg(known)
                   .arg(m_geometry.size)
                   .arg(m_counter ? hexWord(*m_counter) : DeviceTexts::tr("not known"))
                   .arg(m_writing ? DeviceTexts::tr("; writing") : QString());
        for (uint32_t row = 0; row < m_geometry.size; row += 16) {
            if (std::none_of(m_memory.begin() + row, m_memory.begin() + row + 16, [](int16_t v) { return v >= 0; }))
                continue;
            QString line = hexWord(row).mid(2) + QLatin1Char(':');
            for (uint32_t k = row; k < row + 16; ++k)
                line += QLatin1Char(' ') + (m_memory[k] < 0 ? QStringLiteral("..") : hex2(uint8_t(m_memory[k])));
            out << line;
        }
        return out;
    }

    void report(DeviceReport &r) const override
    {
        r.memory = m_memory;
        r.changed.assign(m_changed.begin(), m_changed.end());
        std::sort(r.changed.begin(), r.changed.end());
        r.changed.erase(std::unique(r.changed.begin(), r.changed.end()), r.changed.end());
    }

protected:
    QString prefix() const override { return QStringLiteral("EEPROM"); }

    DeviceOperation addressNack(const Segment &) override
    {
        if (!m_writing)
            return DeviceLens::addressNack({});
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Busy;
        op.text = DeviceTexts::tr("EEPROM busy (writing)");
        return op;
    }

    DeviceOperation probe(const Segment &s) override
    {
        const bool wasWriting = m_writing;
        m_writing = false;
        DeviceOperation op = DeviceLens::probe(s);
        if (wasWriting)
            op.text = DeviceTexts::tr("EEPROM ready (the write has ended)");
        return op;
    }

    DeviceOperation write(const Segment &s, bool complete) override
    {
        m_writing = false;
        const std::vector<uint8_t> bytes = valuesOf(s);
        const std::optional<uint32_t> at = wordAddress(s, bytes);
        if (!at)
            return unreadable(DeviceTexts::tr("only 1 byte of the 2-byte word address"), bytes);
        const std::vector<uint8_t> data(bytes.begin() + m_geometry.addressBytes, bytes.end());
        DeviceOperation op;
        op.memoryAddress = *at;
        if (data.empty()) {
            op.kind = DeviceOperation::Kind::Select;
            op.text = DeviceTexts::tr("EEPROM select %1").arg(hexWord(*at));
            m_counter = *at;
            return op;
        }
        op.kind = DeviceOperation::Kind::Write;
        op.data = data;
        op.text = DeviceTexts::tr("EEPROM write %1 at %2: %3").arg(byteCount(data.size()), hexWord(*at), hexBytes(data));
        const uint32_t page = m_geometry.page;
        const uint32_t pageStart = *at & ~(page - 1);
        const size_t taken = acceptedBytes(s) > size_t(m_geometry.addressBytes) ? acceptedBytes(s) - size_t(m_geometry.addressBytes) : 0;
        if (data.size() > page) {
            addNote(op, DeviceTexts::tr("%1 bytes is more than the %2-byte page: the address wrapped within the page "
                                       "and the first %3 were written over")
                            .arg(data.size()).arg(page).arg(data.size() - page));
        } else if ((*at & (page - 1)) + data.size() > page) {
            addNote(op, DeviceTexts::tr("the write crosses the end of its page: it wrapped to %1").arg(hexWord(pageStart)));
        }
        if (!complete && m_bufferFull) {
            addNote(op, DeviceTexts::tr("not placed in the memory image"));
        } else if (!complete) {
            addNote(op, DeviceTexts::tr("not stored: an EEPROM writes only at a Stop"));
        } else {
            for (size_t k = 0; k < taken; ++k)
                store(pageStart | ((*at + uint32_t(k)) & (page - 1)), data[k]);
            m_writing = taken > 0;
        }
        m_counter = pageStart | ((*at + uint32_t(data.size())) & (page - 1));
        return op;
    }

    DeviceOperation read(const Segment &s) override
    {
        m_writing = false; // it answered: the write cycle is over
        const std::vector<uint8_t> data = valuesOf(s);
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Read;
        op.data = data;
        if (!m_counter) {
            op.text = DeviceTexts::tr("EEPROM read %1 at the current address: %2").arg(byteCount(data.size()), hexBytes(data));
            addNote(op, DeviceTexts::tr("the address counter is not known yet, so the bytes have no place"));
            return op;
        }
        return placeRead(op, *m_counter);
    }

    DeviceOperation writeThenRead(const Segment &w, const Segment &r) override
    {
        m_writing = false;
        const std::vector<uint8_t> bytes = valuesOf(w);
        const std::optional<uint32_t> at = wordAddress(w, bytes);
        if (!at || bytes.size() != size_t(m_geometry.addressBytes)) {
            // A random read sends the word address and nothing else.
            QString why = !at ? DeviceTexts::tr("only 1 byte of the 2-byte word address before a read")
                              : DeviceTexts::tr("%1 bytes before the read where the word address takes %2")
                                    .arg(bytes.size()).arg(m_geometry.addressBytes);
            if (at && m_geometry.addressBytes == 1 && bytes.size() == 2)
                why += DeviceTexts::tr(" (a 24c32 or larger takes 2: name it in Devices.ini)");
            std::vector<uint8_t> all = bytes;
            const std::vector<uint8_t> more = valuesOf(r);
            all.insert(all.end(), more.begin(), more.end());
            return unreadable(why, all);
        }
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Read;
        op.data = valuesOf(r);
        return placeRead(op, *at);
    }

private:
    std::optional<uint32_t> wordAddress(const Segment &s, const std::vector<uint8_t> &bytes) const
    {
        if (bytes.size() < size_t(m_geometry.addressBytes))
            return std::nullopt;
        uint32_t a = 0;
        if (m_geometry.addressBytes == 2)
            a = uint32_t(bytes[0]) << 8 | bytes[1];
        else
            a = uint32_t(s.address() - m_entry.address) << 8 | bytes[0];
        return a & (m_geometry.size - 1);
    }

    DeviceOperation &placeRead(DeviceOperation &op, uint32_t at)
    {
        op.memoryAddress = at;
        op.text = DeviceTexts::tr("EEPROM read %1 at %2: %3").arg(byteCount(op.data.size()), hexWord(at), hexBytes(op.data));
        for (size_t k = 0; k < op.data.size(); ++k)
            store((at + uint32_t(k)) & (m_geometry.size - 1), op.data[k]);
        if (at + op.data.size() > m_geometry.size)
            addNote(op, DeviceTexts::tr("the read rolled over from the last byte to 0x0000"));
        m_counter = (at + uint32_t(op.data.size())) & (m_geometry.size - 1);
        return op;
    }

    void store(uint32_t address, uint8_t value)
    {
        if (m_memory[address] != value) {
            m_memory[address] = value;
            m_changed.push_back(address);
        }
    }

    EepromGeometry m_geometry;
    std::vector<int16_t> m_memory;
    std::vector<uint32_t> m_changed;
    std::optional<uint32_t> m_counter;
    bool m_writing = false;
};

// Devices with a register pointer written first: the LM75, the clocks, the
// 8-bit ports with registers and any other device.
class PointerLens : public DeviceLens {
public:
    using DeviceLens::DeviceLens;

protected:
    // Number of registers the pointer runs over; 256 for an unknown device.
    virtual int registerCount() const = 0;
    virtual QString registerName(int reg) const { return DeviceTexts::tr("reg %1").arg(hexAddress(uint8_t(reg))); }
    // Fills in the operation on register reg with these bytes.
    virtual void describe(DeviceOperation &op, int reg, const std::vector<uint8_t> &data, bool writing) = 0;
    virtual QString pointerRule() const
    {
        return DeviceTexts::tr("a %1 has registers 0x00 to %2").arg(deviceKindName(m_entry.kind).toUpper(),
                                                                     hexAddress(uint8_t(registerCount() - 1)));
    }
    virtual bool pointerAssumed() const { return false; }

    DeviceOperation write(const Segment &s, bool) override
    {
        const std::vector<uint8_t> bytes = valuesOf(s);
        const int reg = bytes[0];
        if (reg >= registerCount())
            return unreadable(DeviceTexts::tr("pointer %1: %2").arg(hexAddress(uint8_t(reg)), pointerRule()), bytes);
        m_pointer = reg;
        DeviceOperation op;
        op.registerNumber = reg;
        op.registerName = registerName(reg);
        if (bytes.size() == 1) {
            op.kind = DeviceOperation::Kind::Select;
            op.text = DeviceTexts::tr("%1 select %2").arg(prefix(), registerName(reg));
            return op;
        }
        op.kind = DeviceOperation::Kind::Write;
        op.data.assign(bytes.begin() + 1, bytes.end());
        describe(op, reg, op.data, true);
        return op;
    }

    DeviceOperation read(const Segment &s) override
    {
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Read;
        op.data = valuesOf(s);
        if (!m_pointer) {
            if (!pointerAssumed()) {
                op.text = DeviceTexts::tr("%1 read %2").arg(prefix(), hexBytes(op.data));
                addNote(op, DeviceTexts::tr("no register was selected before, so the register is not known"));
                return op;
            }
            m_pointer = 0;
            addNote(op, DeviceTexts::tr("no pointer written before: taken as %1, the power-on value").arg(registerName(0)));
        }
        op.registerNumber = *m_pointer;
        op.registerName = registerName(*m_pointer);
        describe(op, *m_pointer, op.data, false);
        return op;
    }

    DeviceOperation writeThenRead(const Segment &w, const Segment &r) override
    {
        const std::vector<uint8_t> bytes = valuesOf(w);
        if (bytes.size() != 1) {
            // Bytes written after the pointer, then a read: both apply.
            DeviceOperation first = write(w, true);
            if (first.kind == DeviceOperation::Kind::Unreadable)
                return first;
            DeviceOperation second = read(r);
            addNote(second, first.text);
            return second;
        }
        const int reg = bytes[0];
        if (reg >= registerCount()) {
            std::vector<uint8_t> all = bytes;
            const std::vector<uint8_t> more = valuesOf(r);
            all.insert(all.end(), more.begin(), more.end());
            return unreadable(DeviceTexts::tr("pointer %1: %2").arg(hexAddress(uint8_t(reg)), pointerRule()), all);
        }
        m_pointer = reg;
        return read(r);
    }

    std::optional<int> m_pointer;
};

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

// DS1307 and DS3231: BCD time and date in registers 0 to 6.
class ClockLens : public PointerLens {
public:
    explicit ClockLens(const DeviceEntry &entry) : PointerLens(entry) { m_registers.fill(-1); }

    QStringList stateLines() const override
    {
        QStringList out;
        QString note;
        const QString t = time(&note);
        out << DeviceTexts::tr("time: %1%2").arg(t.isEmpty() ? DeviceTexts::tr("not known") : t,
                                                note.isEmpty() ? QString() : QStringLiteral(" (") + note + QLatin1Char(')'));
        out << DeviceTexts::tr("pointer: %1").arg(m_pointer ? registerName(*m_pointer) : DeviceTexts::tr("not known"));
        for (int reg = 7; reg < registerCount(); ++reg)
            if (m_registers[size_t(reg)] >= 0)
                out << QStringLiteral("%1: 0x%2").arg(registerName(reg), hex2(uint8_t(m_registers[size_t(reg)])));
        return out;
    }

protected:
    QString prefix() const override { return DeviceTexts::tr("clock"); }
    int registerCount() const override { return m_entry.kind == DeviceKind::Ds3231 ? 0x13 : 0x40; }

    QString registerName(int reg) const override
    {
        static const char *const time[] = {
            QT_TRANSLATE_NOOP("DeviceTexts", "seconds"), QT_TRANSLATE_NOOP("DeviceTexts", "minutes"),
            QT_TRANSLATE_NOOP("DeviceTexts", "hours"),   QT_TRANSLATE_NOOP("DeviceTexts", "day"),
            QT_TRANSLATE_NOOP("DeviceTexts", "date"),    QT_TRANSLATE_NOOP("DeviceTexts", "month"),
            QT_TRANSLATE_NOOP("DeviceTexts", "year")};
        static const char *const ds3231[] = {
            QT_TRANSLATE_NOOP("DeviceTexts", "alarm 1 seconds"), QT_TRANSLATE_NOOP("DeviceTexts", "alarm 1 minutes"),
            QT_TRANSLATE_NOOP("DeviceTexts", "alarm 1 hours"),   QT_TRANSLATE_NOOP("DeviceTexts", "alarm 1 day"),
            QT_TRANSLATE_NOOP("DeviceTexts", "alarm 2 minutes"), QT_TRANSLATE_NOOP("DeviceTexts", "alarm 2 hours"),
            QT_TRANSLATE_NOOP("DeviceTexts", "alarm 2 day"),     QT_TRANSLATE_NOOP("DeviceTexts", "control"),
            QT_TRANSLATE_NOOP("DeviceTexts", "status"),          QT_TRANSLATE_NOOP("DeviceTexts", "aging offset"),
            QT_TRANSLATE_NOOP("DeviceTexts", "temperature MSB"), QT_TRANSLATE_NOOP("DeviceTexts", "temperature LSB")};
        if (reg < 7)
            return DeviceTexts::tr(time[reg]);
        if (m_entry.kind == DeviceKind::Ds3231)
            return DeviceTexts::tr(ds3231[reg - 7]);
        if (reg == 7)
            return DeviceTexts::tr("control");
        return DeviceTexts::tr("RAM %1").arg(hexAddress(uint8_t(reg)));
    }

    void describe(DeviceOperation &op, int reg, const std::vector<uint8_t> &data, bool writing) override
    {
        if (data.empty()) {
            op.text = DeviceTexts::tr("clock %1 no byte").arg(writing ? DeviceTexts::tr("write") : DeviceTexts::tr("read"));
            return;
        }
        const int count = registerCount();
        bool touchesTime = false;
        QStringList named;
        for (size_t k = 0; k < data.size(); ++k) {
            const int r = (reg + int(k)) % count;
            m_registers[size_t(r)] = data[k];
            touchesTime = touchesTime || r < 7;
            named << QStringLiteral("%1 = 0x%2").arg(registerName(r), hex2(data[k]));
        }
        m_pointer = (reg + int(data.size())) % count;
        if (data.size() == 1)
            op.value = data[0];
        const bool whole = data.size() >= 7 && reg == 0;
        QString note;
        const QString t = touchesTime ? time(&note) : QString();
        op.time = t;
        addNote(op, note);
        if (whole && !t.isEmpty()) {
            op.text = DeviceTexts::tr("clock %1 %2").arg(writing ? DeviceTexts::tr("set to") : DeviceTexts::tr("reads"), t);
            if (data.size() > 7)
                op.text += QStringLiteral(", ") + named.mid(7).join(QStringLiteral(", "));
        } else {
            op.text = DeviceTexts::tr("clock %1 %2").arg(writing ? DeviceTexts::tr("write") : DeviceTexts::tr("read"),
                                                        named.join(QStringLiteral(", ")));
            if (!t.isEmpty())
                op.text += DeviceTexts::tr("; time %1").arg(t);
        }
        if (m_entry.kind == DeviceKind::Ds3231) {
            if (m_registers[0x11] >= 0 && m_registers[0x12] >= 0 && reg <= 0x12 && reg + int(data.size()) > 0x11)
                op.celsius = double(int8_t(m_registers[0x11])) + double(m_registers[0x12] >> 6) * 0.25;
        }
    }

private:
    static int bcd(int v, bool *ok)
    {
        if ((v & 0xF) > 9 || (v >> 4) > 9)
            *ok = false;
        return (v >> 4) * 10 + (v & 0xF);
    }

    // The time the registers hold, once all seven are known.
    QString time(QString *note) const
    {
        for (int r = 0; r < 7; ++r)
            if (m_registers[size_t(r)] < 0)
                return QString();
        bool ok = true;
        const int s = bcd(m_registers[0] & 0x7F, &ok);
        const int m = bcd(m_registers[1] & 0x7F, &ok);
        const int hr = m_registers[2];
        int h = 0;
        if (hr & 0x40) { // 12-hour mode, bit 5 for PM
            h = bcd(hr & 0x1F, &ok);
            if (h < 1 || h > 12)
                ok = false;
            h = h % 12 + ((hr & 0x20) ? 12 : 0);
        } else {
            h = bcd(hr & 0x3F, &ok);
        }
        const int day = bcd(m_registers[4] & 0x3F, &ok);
        const int month = bcd(m_registers[5] & 0x1F, &ok);
        int year = 2000 + bcd(m_registers[6], &ok);
        if (m_entry.kind == DeviceKind::Ds3231 && (m_registers[5] & 0x80))
            year += 100;
        const int mdays[] = {31, (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (!ok || s > 59 || m > 59 || h > 23 || month < 1 || month > 12 || day < 1 || day > mdays[month - 1]) {
            *note = DeviceTexts::tr("the time registers hold no valid time");
            return QString();
        }
        if (m_entry.kind == DeviceKind::Ds1307 && (m_registers[0] & 0x80))
            *note = DeviceTexts::tr("the clock is halted");
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, h, m, s);
    }

    std::array<int16_t, 0x40> m_registers;
};

// PCF8574 and PCF8574A: every byte written sets the pins, every byte read
// is their levels.
class QuasiPortLens : public DeviceLens {
public:
    using DeviceLens::DeviceLens;

    QStringList stateLines() const override
    {
        QStringList out;
        out << DeviceTexts::tr("written: %1").arg(m_written ? bits(*m_written) : DeviceTexts::tr("not known"));
        out << DeviceTexts::tr("read: %1").arg(m_read ? bits(*m_read) : DeviceTexts::tr("not known"));
        return out;
    }

protected:
    QString prefix() const override { return DeviceTexts::tr("port"); }

    DeviceOperation write(const Segment &s, bool) override
    {
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Write;
        op.data = valuesOf(s);
        op.pins = op.data.back();
        m_written = op.pins;
        op.text = DeviceTexts::tr("port write pins %1").arg(bits(*op.pins));
        if (op.data.size() > 1)
            op.text += DeviceTexts::tr(" (last of %1: %2)").arg(op.data.size()).arg(hexBytes(op.data));
        return op;
    }

    DeviceOperation read(const Segment &s) override
    {
        DeviceOperation op;
        op.kind = DeviceOperation::Kind::Read;
        op.data = valuesOf(s);
        if (op.data.empty()) {
            op.text = DeviceTexts::tr("port read no byte");
            return op;
        }
        op.pins = op.data.back();
        m_read = op.pins;
        op.text = DeviceTexts::tr("port pins %1").arg(bits(*op.pins));
        if (op.data.size() > 1)
            op.text += DeviceTexts::tr(" (last of %1: %2)").arg(op.data.size()).arg(hexBytes(op.data));
        return op;
    }

    DeviceOperation writeThenRead(const Segment &w, const Segment &r) override
    {
        DeviceOperation first = write(w, true);
        DeviceOperation second = read(r);
        addNote(second, first.text);
        return second;
    }

private:
    std::optional<uint8_t> m_written;
    std::optional<uint8_t> m_read;
};

// TCA6408 and PCA9554: input, output, polarity and configuration registers.
class RegisterPortLens : public PointerLens {
public:
    using PointerLens::PointerLens;

    QStringList stateLines() const override
    {
        QStringList out;
        out << DeviceTexts::tr("pointer: %1").arg(m_pointer ? registerName(*m_pointer) : DeviceTexts::tr("not known"));
        for (int reg = 0; reg < 4; ++reg)
            out << QStringLiteral("%1: %2").arg(registerName(reg), m_values[reg] ? bits(*m_values[reg]) : DeviceTexts::tr("not known"));
        return out;
    }

protected:
    QString prefix() const override { return DeviceTexts::tr("port"); }
    int registerCount() const override { return 4; }
    QString registerName(int reg) const override
    {
        static const char *const names[] = {QT_TRANSLATE_NOOP("DeviceTexts", "input"), QT_TRANSLATE_NOOP("DeviceTexts", "output"),
                                            QT_TRANSLATE_NOOP("DeviceTexts", "polarity"),
                                            QT_TRANSLATE_NOOP("DeviceTexts", "configuration")};
        return DeviceTexts::tr(names[reg & 3]);
    }

    void describe(DeviceOperation &op, int reg, const std::vector<uint8_t> &data, bool writing) override
    {
        if (data.empty()) {
            op.text = DeviceTexts::tr("port %1 no byte").arg(writing ? DeviceTexts::tr("write") : DeviceTexts::tr("read"));
            return;
        }
        // The pointer stays: every further byte goes to the same register.
        const uint8_t v = data.back();
        op.value = v;
        m_values[reg] = v;
        if (reg <= 1)
            op.pins = v;
        op.text = DeviceTexts::tr("port %1%2 %3").arg(writing ? DeviceTexts::tr("set ") : QString(), registerName(reg), bits(v));
        if (reg == 3)
            op.text += DeviceTexts::tr(" (1 = input)");
        if (writing && reg == 0)
            addNote(op, DeviceTexts::tr("the input register is read-only"));
        if (data.size() > 1)
            addNote(op, DeviceTexts::tr("%1 bytes to the same register: %2").arg(data.size()).arg(hexBytes(data)));
    }

private:
    std::optional<uint8_t> m_values[4];
};

// Any other device: an 8-bit register pointer that moves on with every byte.
class RegistersLens : public PointerLens {
public:
    using PointerLens::PointerLens;

    QStringList stateLines() const override
    {
        QStringList out;
        out << DeviceTexts::tr("pointer: %1").arg(m_pointer ? hexAddress(uint8_t(*m_pointer)) : DeviceTexts::tr("not known"));
        QStringList values;
        for (const auto &[reg, value] : m_values)
            values << QStringLiteral("%1=%2").arg(hexAddress(uint8_t(reg)), hex2(value));
        out << (values.isEmpty() ? DeviceTexts::tr("no register read or written yet") : values.join(QLatin1Char(' ')));
        return out;
    }

protected:
    QString prefix() const override { return DeviceTexts::tr("reg"); }
    int registerCount() const override { return 256; }
    QString registerName(int reg) const override { return hexAddress(uint8_t(reg)); }

    void describe(DeviceOperation &op, int reg, const std::vector<uint8_t> &data, bool writing) override
    {
        op.text = DeviceTexts::tr("reg %1 %2 %3").arg(hexAddress(uint8_t(reg)), writing ? QStringLiteral("←") : QStringLiteral("→"),
                                                     data.empty() ? QStringLiteral("-") : hexBytes(data));
        if (data.size() == 1)
            op.value = data[0];
        for (size_t k = 0; k < data.size(); ++k)
            m_values[(reg + int(k)) & 0xFF] = data[k];
        m_pointer = (reg + int(data.size())) & 0xFF;
    }

private:
    std::map<int, uint8_t> m_values;
};

std::unique_ptr<DeviceLens> makeLens(const DeviceEntry &entry)
{
    if (isEeprom(entry.kind))
        return std::make_unique<EepromLens>(entry);
    switch (entry.kind) {
    case DeviceKind::Lm75:
        return std::make_unique<Lm75Lens>(entry);
    case DeviceKind::Ds1307:
    case DeviceKind::Ds3231:
        return std::make_unique<ClockLens>(entry);
    case DeviceKind::Pcf8574:
    case DeviceKind::Pcf8574a:
        return std::make_unique<QuasiPortLens>(entry);
    case DeviceKind::Tca6408:
    case DeviceKind::Pca9554:
        return std::make_unique<RegisterPortLens>(entry);
    default:
        return std::make_unique<RegistersLens>(entry);
    }
}

// ---------------------------------------------------------------------------
// The session

DeviceSession::DeviceSession(AddressBook book) : m_book(std::move(book)) {}
DeviceSession::~DeviceSession() = default;
DeviceSession::DeviceSession(DeviceSession &&) noexcept = default;
DeviceSession &DeviceSession::operator=(DeviceSession &&) noexcept = default;

void DeviceSession::setBook(AddressBook book)
{
    m_book = std::move(book);
    std::erase_if(m_lenses, [this](const std::unique_ptr<DeviceLens> &lens) {
        const DeviceEntry now = m_book.lookup(lens->entry().address);
        if (now.kind != lens->entry().kind || now.address != lens->entry().address)
            return true;
        lens->setEntry(now);
        return false;
    });
}

DeviceLens &DeviceSession::lensFor(uint8_t address)
{
    for (const auto &lens : m_lenses)
        if (lens->covers(address))
            return *lens;
    DeviceEntry entry = m_book.lookup(address);
    m_lenses.push_back(makeLens(entry));
    return *m_lenses.back();
}

CaptureMeaning DeviceSession::addCapture(std::span<const uint8_t, dump::Size> bytes)
{
    return addTransactions(groupTransactions(decodeEvents(bytes)).transactions);
}

CaptureMeaning DeviceSession::addTransactions(const std::vector<Transaction> &transactions)
{
    ++m_captures;
    for (const auto &lens : m_lenses)
        lens->beginCapture();
    CaptureMeaning out;
    out.reserve(transactions.size());
    for (const Transaction &t : transactions) {
        TransactionMeaning m;
        const auto first = std::find_if(t.segments.begin(), t.segments.end(), [](const Segment &s) { return s.hasAddress; });
        if (first == t.segments.end()) {
            if (!t.standsAlone() && std::any_of(t.segments.begin(), t.segments.end(), [](const Segment &s) { return !s.data.empty(); }))
                m.note = t.number == 0 ? DeviceTexts::tr("unreadable: no address byte (the capture began inside this transfer)")
                                       : DeviceTexts::tr("unreadable: no address byte (no Start before these bytes)");
        } else {
            DeviceLens &lens = lensFor(first->address());
            m.hasDevice = true;
            m.device = lens.entry();
            lens.takesPartIn(m_captures);
            m.operations = lens.read(t);
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<DeviceReport> DeviceSession::reports() const
{
    std::vector<DeviceReport> out;
    for (const auto &lens : m_lenses) {
        DeviceReport r;
        r.device = lens->entry();
        r.busAddress = lens->firstAddress();
        r.transactions = lens->transactions();
        r.captures = lens->captures();
        r.lines = lens->stateLines();
        lens->report(r);
        out.push_back(std::move(r));
    }
    for (const DeviceEntry &e : m_book.entries()) {
        if (std::any_of(m_lenses.begin(), m_lenses.end(), [&](const auto &lens) { return lens->covers(e.address); }))
            continue;
        DeviceReport r;
        r.device = e;
        r.busAddress = e.address;
        r.lines = makeLens(e)->stateLines();
        if (isEeprom(e.kind))
            r.memory.assign(eepromGeometry(e.kind).size, -1);
        out.push_back(std::move(r));
    }
    std::sort(out.begin(), out.end(), [](const DeviceReport &a, const DeviceReport &b) { return a.device.address < b.device.address; });
    return out;
}

QString deviceTitle(const DeviceEntry &e)
{
    QString out = hexAddress(e.address);
    if (addressSpan(e.kind) > 1)
        out += QStringLiteral("-") + hexAddress(uint8_t(e.address + addressSpan(e.kind) - 1));
    out += QLatin1Char(' ') + deviceKindName(e.kind);
    if (!e.name.isEmpty())
        out += QLatin1Char(' ') + e.name;
    if (e.guessed)
        out += QStringLiteral(" (guessed)");
    return out;
}

QByteArray DeviceSession::renderStates() const
{
    QString out;
    bool first = true;
    for (const DeviceReport &r : reports()) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        out += deviceTitle(r.device) + QLatin1Char('\n');
        out += QStringLiteral("  %1 in %2\n")
                   .arg(countOf(size_t(r.transactions), "transaction", "transactions"),
                        countOf(size_t(r.captures), "capture", "captures"));
        for (const QString &line : r.lines)
            out += QStringLiteral("  ") + line + QLatin1Char('\n');
    }
    if (first)
        out += QStringLiteral("no device seen and none in the address book\n");
    return out.toUtf8();
}

} // namespace zel
