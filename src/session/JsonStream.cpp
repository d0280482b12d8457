#include "session/JsonStream.h"

#include <QByteArray>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace jsonreply {

namespace {

[[noreturn]] void notPlain()
{
    throw NotPlainShape{};
}

// Deeper replies are rare enough to leave to the document parser, which has its own limit.
constexpr int MaxDepth = 64;

// What a byte inside a string asks of the scanner.
enum ByteClass : quint8 { Plain, Quote, Backslash, Control, High };

constexpr std::array<quint8, 256> byteClasses()
{
    std::array<quint8, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = c < 0x20 ? Control : c >= 0x80 ? High : Plain;
    t['"'] = Quote;
    t['\\'] = Backslash;
    return t;
}
constexpr std::array<quint8, 256> ByteClasses = byteClasses();

bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// A code point that the document parser may treat otherwise: left to it.
bool isNoncharacter(char32_t cp)
{
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// One UTF-8 sequence starting at `p` (its first byte is 0x80 or above): its code point, `p` moved past it.
// Overlong forms, surrogates, values past U+10FFFF and cut sequences are not plain.
char32_t decodeSequence(const uchar *&p, const uchar *end)
{
    const uchar lead = *p;
    int extra;
    char32_t cp;
    uchar low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        notPlain();
    }
    if (end - p <= extra || p[1] < low || p[1] > high)
        notPlain();
    for (int i = 1; i <= extra; ++i) {
        if (!isContinuation(p[i]))
            notPlain();
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (extra > 1 && isNoncharacter(cp))
        notPlain();
    p += extra + 1;
    return cp;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number text as the document parser keeps it: texts without an exponent whose fraction is all zeros
// are tried as 64-bit integers first; any other is a double, kept as an integer when it holds a whole value
// that fits. A text the parser would refuse (or turn into an infinity) is not plain.
void convertNumber(const char *begin, const char *end, bool integral, bool fraction, bool exponent, RawValue &v)
{
    const qsizetype size = end - begin;
    if (integral && !fraction) {
        const char *d = begin + (*begin == '-');
        if (end - d <= 18) { // always fits: read it here
            qint64 n = 0;
            for (; d < end; ++d)
                n = n * 10 + (*d - '0');
            v.kind = RawValue::Kind::Integer;
            v.integer = *begin == '-' ? -n : n;
            return;
        }
    }
    const QByteArray text = QByteArray::fromRawData(begin, size);
    bool ok = false;
    double d = 0;
    if (!integral && !exponent && size <= 24) {
        // A short plain decimal: always a normal double, correctly rounded by either conversion. With at
        // most 15 digits it is its digits over a power of ten, both exact in a double, so one division
        // rounds it correctly.
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        qint64 digits = 0;
        int count = 0; // significant digits: leading zeros do not count
        int decimals = -1;
        for (const char *c = begin + (*begin == '-'); c < end; ++c) {
            if (*c == '.') {
                decimals = 0;
                continue;
            }
            if (count > 0 || *c != '0')
                ++count;
            if (count <= 15)
                digits = digits * 10 + (*c - '0');
            decimals += decimals >= 0;
        }
        if (count <= 15) {
            d = double(digits) / powers[decimals];
            if (*begin == '-')
                d = -d;
        } else {
            std::from_chars(begin, end, d);
        }
        ok = true;
    } else if (integral) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok) {
            v.kind = RawValue::Kind::Integer;
            v.integer = n;
            return;
        }
    }
    if (!ok)
        d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        notPlain();
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(qint64(d)) == d) {
        v.kind = RawValue::Kind::Integer;
        v.integer = qint64(d);
    } else {
        v.kind = RawValue::Kind::Double;
        v.real = d;
    }
}

// The first byte at or after `p` that is not plain ASCII text of a string: a quote, a backslash, a control
// character or a byte of a multi-byte sequence; `end` when there is none.
const uchar *skipPlain(const uchar *p, const uchar *end)
{
#ifdef __SSE2__
    // Sixteen bytes at a time: a signed comparison below 0x20 catches the control characters and every byte
    // from 0x80 up at once.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                             _mm_cmplt_epi8(bytes, space));
        if (const int mask = _mm_movemask_epi8(special))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && ByteClasses[*p] == Plain)
        ++p;
    return p;
}

class Scanner
{
public:
    explicit Scanner(QByteArrayView bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    void scanList(std::span<const QLatin1StringView> keys, const std::function<void(std::span<const RawValue>)> &onObject)
    {
        std::vector<RawValue> members(keys.size());
        next('{');
        bool seen = false;
        do {
            const RawValue key = memberName();
            if (!isKey(key, QLatin1StringView("value"))) {
                value(1);
                continue;
            }
            if (seen)
                notPlain();
            seen = true;
            next('[');
            skipBlanks();
            if (peek() == ']') {
                ++m_p;
                continue;
            }
            do {
                readObject(keys, members);
                onObject(members);
            } while (separator(']'));
        } while (separator('}'));
        skipBlanks();
        if (m_p != m_end || !seen)
            notPlain();
    }

private:
    static bool isKey(const RawValue &name, QLatin1StringView key)
    {
        if (name.size != key.size() || (name.size > 0 && name.begin[0] != key.data()[0]))
            return false;
        for (qsizetype i = 1; i < name.size; ++i)
            if (name.begin[i] != key.data()[i])
                return false;
        return true;
    }

    // What a member position held in the previous object: a wanted key, or the bytes of a name not wanted.
    struct Previous
    {
        size_t key = SIZE_MAX;
        const char *name = nullptr;
        qsizetype size = 0;
    };
    std::vector<Previous> m_previous;

    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    char peek() const
    {
        if (m_p >= m_end)
            notPlain();
        return *m_p;
    }

    void next(char c)
    {
        skipBlanks();
        if (peek() != c)
            notPlain();
        ++m_p;
    }

    // After a member or element: true for a comma (another follows), false for the closing bracket.
    bool separator(char close)
    {
        skipBlanks();
        const char c = peek();
        ++m_p;
        if (c == ',')
            return true;
        if (c != close)
            notPlain();
        return false;
    }

    // A member's name and its colon. Names with escapes are left to the document parser.
    RawValue memberName()
    {
        skipBlanks();
        if (peek() != '"')
            notPlain();
        const RawValue name = string();
        if (name.escaped)
            notPlain();
        next(':');
        return name;
    }

    // The object at the cursor, its wanted members into `members`.
    void readObject(std::span<const QLatin1StringView> keys, std::vector<RawValue> &members)
    {
        for (auto &member : members)
            member.kind = RawValue::Kind::Absent;
        next('{');
        skipBlanks();
        if (peek() == '}') {
            ++m_p;
            return;
        }
        size_t position = 0;
        do {
            const RawValue name = memberName();
            const size_t found = wanted(keys, name, position++);
            if (found == keys.size()) {
                value(3);
                continue;
            }
            // A repeated wanted key: which one counts is the parser's affair.
            if (members[found].kind != RawValue::Kind::Absent)
                notPlain();
            members[found] = value(3);
        } while (separator('}'));
    }

    // The index in `keys` of the member name at `position` of an object, or keys.size() for a name not
    // wanted. Replies repeat their member order from object to object: what the same position held in the
    // previous object is tried first.
    size_t wanted(std::span<const QLatin1StringView> keys, const RawValue &name, size_t position)
    {
        if (position >= m_previous.size())
            m_previous.resize(position + 1);
        Previous &before = m_previous[position];
        if (before.key < keys.size() ? isKey(name, keys[before.key])
                                     : before.size == name.size && before.name
                                           && std::memcmp(before.name, name.begin, size_t(name.size)) == 0)
            return before.key;
        size_t found = keys.size();
        for (size_t k = 0; k < keys.size(); ++k) {
            if (isKey(name, keys[k])) {
                found = k;
                break;
            }
        }
        before = {found, name.begin, name.size};
        return found;
    }
    // Any value at the cursor; arrays and objects are checked and skipped.
    RawValue value(int depth)
    {
        skipBlanks();
        RawValue v;
        switch (peek()) {
        case '"':
            return string();
        case 't':
            word("true", 4);
            v.kind = RawValue::Kind::True;
            return v;
        case 'f':
            word("false", 5);
            v.kind = RawValue::Kind::False;
            return v;
        case 'n':
            word("null", 4);
            v.kind = RawValue::Kind::Null;
            return v;
        case '[':
        case '{':
            composite(depth);
            v.kind = RawValue::Kind::Composite;
            return v;
        default:
            return number();
        }
    }

    void word(const char *text, qsizetype size)
    {
        if (m_end - m_p < size || std::memcmp(m_p, text, size_t(size)) != 0)
            notPlain();
        m_p += size;
    }

    void composite(int depth)
    {
        if (depth >= MaxDepth)
            notPlain();
        const char close = *m_p == '[' ? ']' : '}';
        ++m_p;
        skipBlanks();
        if (peek() == close) {
            ++m_p;
            return;
        }
        do {
            if (close == '}')
                memberName();
            value(depth + 1);
        } while (separator(close));
    }

    // The string at the cursor (its opening quote), checked: valid UTF-8, no control characters, only the
    // standard escapes.
    RawValue string()
    {
        RawValue v;
        v.kind = RawValue::Kind::String;
        ++m_p;
        v.begin = m_p;
        const auto *p = reinterpret_cast<const uchar *>(m_p);
        const auto *end = reinterpret_cast<const uchar *>(m_end);
        for (;;) {
            p = skipPlain(p, end);
            if (p >= end)
                notPlain();
            switch (ByteClasses[*p]) {
            case Quote:
                v.size = reinterpret_cast<const char *>(p) - v.begin;
                m_p = reinterpret_cast<const char *>(p) + 1;
                return v;
            case Backslash:
                v.escaped = true;
                if (end - p < 2)
                    notPlain();
                switch (p[1]) {
                case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                    p += 2;
                    break;
                case 'u':
                    if (end - p < 6)
                        notPlain();
                    for (int i = 2; i < 6; ++i)
                        if (hexDigit(char(p[i])) < 0)
                            notPlain();
                    p += 6;
                    break;
                default:
                    notPlain();
                }
                break;
            case High:
                v.ascii = false;
                decodeSequence(p, end);
                break;
            default:
                notPlain();
            }
        }
    }

    // A number in the JSON grammar.
    RawValue number()
    {
        const char *begin = m_p;
        const char *p = m_p;
        if (p < m_end && *p == '-')
            ++p;
        if (p < m_end && *p == '0') {
            ++p;
        } else {
            if (p >= m_end || !isDigit(*p))
                notPlain();
            while (p < m_end && isDigit(*p))
                ++p;
        }
        bool integral = true;
        bool fraction = false;
        bool exponent = false;
        if (p < m_end && *p == '.') {
            fraction = true;
            ++p;
            if (p >= m_end || !isDigit(*p))
                notPlain();
            for (; p < m_end && isDigit(*p); ++p)
                integral = integral && *p == '0';
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integral = false;
            exponent = true;
            ++p;
            if (p < m_end && (*p == '-' || *p == '+'))
                ++p;
            if (p >= m_end || !isDigit(*p))
                notPlain();
            while (p < m_end && isDigit(*p))
                ++p;
        }
        RawValue v;
        convertNumber(begin, p, integral, fraction, exponent, v);
        m_p = p;
        return v;
    }

    const char *m_p;
    const char *m_end;
};

} // namespace

QString stringOf(const RawValue &raw)
{
    if (!raw.escaped)
        return raw.ascii ? QString::fromLatin1(raw.begin, raw.size) : QString::fromUtf8(raw.begin, raw.size);
    // Never more UTF-16 units than bytes.
    QString out(raw.size, Qt::Uninitialized);
    QChar *w = out.data();
    const auto *p = reinterpret_cast<const uchar *>(raw.begin);
    const auto *end = p + raw.size;
    while (p < end) {
        if (*p == '\\') {
            const uchar c = p[1];
            p += 2;
            switch (c) {
            case 'b': *w++ = QChar(0x08); break;
            case 'f': *w++ = QChar(0x0C); break;
            case 'n': *w++ = QChar(0x0A); break;
            case 'r': *w++ = QChar(0x0D); break;
            case 't': *w++ = QChar(0x09); break;
            case 'u': {
                // One UTF-16 unit each, as written: a pair of escapes makes one character.
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i)
                    unit = char16_t((unit << 4) | hexDigit(char(p[i])));
                *w++ = QChar(unit);
                p += 4;
                break;
            }
            default: *w++ = QChar(c); break; // " \ /
            }
        } else if (*p < 0x80) {
            *w++ = QChar(*p++);
        } else {
            const char32_t cp = decodeSequence(p, end);
            if (QChar::requiresSurrogates(cp)) {
                *w++ = QChar(QChar::highSurrogate(cp));
                *w++ = QChar(QChar::lowSurrogate(cp));
            } else {
                *w++ = QChar(char16_t(cp));
            }
        }
    }
    out.truncate(w - out.constData());
    return out;
}

Value valueOf(const RawValue &raw)
{
    Value v;
    switch (raw.kind) {
    case RawValue::Kind::False:
    case RawValue::Kind::True:
        v.type = Value::Type::Bool;
        v.boolean = raw.kind == RawValue::Kind::True;
        break;
    case RawValue::Kind::Integer:
        v.type = Value::Type::Integer;
        v.integer = raw.integer;
        break;
    case RawValue::Kind::Double:
        v.type = Value::Type::Double;
        v.real = raw.real;
        break;
    case RawValue::Kind::String:
        v.type = Value::Type::String;
        v.text = stringOf(raw);
        break;
    case RawValue::Kind::Composite: // its compact JSON is the document writer's affair
    case RawValue::Kind::Absent:
        notPlain();
    case RawValue::Kind::Null:
        break;
    }
    return v;
}

void scanList(QByteArrayView bytes, std::span<const QLatin1StringView> keys,
              const std::function<void(std::span<const RawValue>)> &onObject)
{
    Scanner(bytes).scanList(keys, onObject);
}

} // namespace jsonreply
