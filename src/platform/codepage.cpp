/*
 * Converts between UTF-16 text and single-byte pages through lookup tables, so iconv runs only
 * while a page's table is being built. Both directions get their table from tableFor, which builds
 * it on the page's first use and then shares it unchanged between callers. Outgoing text is
 * composed before the lookup, because a page holds an accented letter as one byte; incoming bytes
 * are looked up one by one.
 */
#include "platform/codepage.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

struct Table
{
    std::array<char32_t, 256> toUnicode{};
    std::vector<std::int16_t> fromUnicode; // indexed by BMP code point; -1 when unmapped
};

const char *iconvName(CodePage page)
{
    switch (page) {
    case CodePage::CP437: return "CP437";
    case CodePage::CP850: return "CP850";
    case CodePage::CP852: return "CP852";
    case CodePage::CP860: return "CP860";
    case CodePage::CP1250: return "CP1250";
    case CodePage::CP1252: return "CP1252";
    }
    return "CP1252";
}

// Built once from glibc's tables. Bytes that glibc leaves undefined (0x81, 0x8D, ... in the Windows pages)
// map to the C1 control of the same value, as Windows does.
std::unique_ptr<Table> buildTable(CodePage page)
{
    auto table = std::make_unique<Table>();
    table->fromUnicode.assign(0x10000, -1);
    iconv_t cd = iconv_open("UTF-32LE", iconvName(page));
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv sem a página de código ") + iconvName(page));
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char *inPtr = &in;
        char *outPtr = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Puts the descriptor back in its initial state, so a byte that failed to convert leaves
        // nothing behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // This value stands unless iconv gives exactly one character, that is, uses four of the
        // eight output bytes. In CP850 the byte 0x82 comes out as E9 00 00 00, read little-endian
        // as U+00E9.
        char32_t cp = static_cast<char32_t>(b);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 4)
            cp = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
        table->toUnicode[b] = cp;
    }
    iconv_close(cd);
    // Lower bytes win when two bytes decode to one character, so the reverse map is stable.
    for (int b = 255; b >= 0; --b) {
        char32_t cp = table->toUnicode[b];
        if (cp < 0x10000)
            table->fromUnicode[cp] = static_cast<std::int16_t>(b);
    }
    return table;
}

// The enum value indexes both arrays, so a new CodePage needs larger arrays as well as a name in
// iconvName. Threads that ask for a page at the same time wait for one build; if buildTable
// throws, the flag stays unset and the next call tries again.
const Table &tableFor(CodePage page)
{
    static std::once_flag once[6];
    static std::unique_ptr<Table> tables[6];
    const int i = static_cast<int>(page);
    std::call_once(once[i], [&] { tables[i] = buildTable(page); });
    return *tables[i];
}

} // namespace

QStringView composed(QStringView text, QString &storage)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !mayCompose(units[i]))
        ++i;
    if (i == n)
        return text;
    // The returned view points into storage, so storage must outlive it and stay unmodified while
    // the view is used.
    storage = text.toString().normalized(QString::NormalizationForm_C);
    return storage;
}

QString composed(const QString &text)
{
    QString storage;
    composed(QStringView(text), storage);
    return storage.isNull() ? text : storage;
}

// Looks the code point up as given, without composing: a combining mark passed alone is not joined
// to its letter.
int codePageByte(char32_t codePoint, CodePage page)
{
    if (codePoint >= 0x10000)
        return -1;
    return tableFor(page).fromUnicode[codePoint];
}

std::string toCodePage(QStringView text, CodePage page)
{
    QString composedText;
    text = composed(text, composedText);
    const Table &table = tableFor(page);
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // one character outside the BMP: no single-byte page holds it
            out.push_back('?');
            continue;
        }
        // A surrogate without its partner also gets here; no byte maps to it, so it becomes '?'.
        int b = table.fromUnicode[c];
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QString fromCodePage(std::string_view bytes, CodePage page)
{
    const Table &table = tableFor(page);
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char b : bytes)
        out.append(QChar(static_cast<char16_t>(table.toUnicode[b])));
    return out;
}

} // namespace platform
