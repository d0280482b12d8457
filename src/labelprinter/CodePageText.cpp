#include "labelprinter/CodePageText.h"

#include "platform/codepage.h"

#include <array>

int NumeroPaginaDeCodigo(TBrsETQPaginaCodigo pagina)
{
    switch (pagina) {
    case pce437: return 437;
    case pce850: return 850;
    case pce852: return 852;
    case pce860: return 860;
    case pce1250: return 1250;
    case pce1252: return 1252;
    default: return 0;
    }
}

namespace {

// Host ANSI bytes re-encoded into a printer code page, one table per page.
using ByteTable = std::array<char, 256>;

ByteTable ansiToPage(TBrsETQPaginaCodigo pagina)
{
    platform::CodePage page = platform::CodePage::CP1252;
    switch (pagina) {
    case pce437: page = platform::CodePage::CP437; break;
    case pce850: page = platform::CodePage::CP850; break;
    case pce852: page = platform::CodePage::CP852; break;
    case pce860: page = platform::CodePage::CP860; break;
    case pce1250: page = platform::CodePage::CP1250; break;
    default: break;
    }
    ByteTable table;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QString u = platform::fromAnsi(std::string_view(&c, 1));
        const int t = platform::codePageByte(char32_t(u.at(0).unicode()), page);
        table[size_t(b)] = t < 0 ? '?' : char(t);
    }
    return table;
}

// Without a code page the text is reduced to printable ASCII: accented letters lose their accents, every
// other byte outside 32-126 (except BS, LF and CR) becomes a blank.
const ByteTable &foldTable()
{
    static const ByteTable table = [] {
        ByteTable t{};
        static const char upper[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"; // C0-DF
        static const char lower[] = "aaaaaaaceeeeiiiionooooo/0uuuuyby"; // E0-FF
        for (int b = 0; b < 256; ++b) {
            int c = b;
            if (b >= 0xC0 && b <= 0xDF)
                c = upper[b - 0xC0];
            else if (b >= 0xE0)
                c = lower[b - 0xE0];
            const bool keep = c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126);
            t[size_t(b)] = keep ? char(c) : ' ';
        }
        return t;
    }();
    return table;
}

// The two steps (host ANSI byte, then the printer's byte) for the characters U+0000 to U+017F at once.
using LatinTable = std::array<char, 0x180>;

LatinTable latinToPage(const ByteTable &table)
{
    LatinTable latin;
    for (char16_t c = 0; c < 0x180; ++c) {
        int ansi = c < 0x80 ? c : platform::codePageByte(c, platform::AnsiCodePage);
        if (ansi < 0)
            ansi = '?';
        latin[c] = table[size_t(ansi)];
    }
    return latin;
}

// Every page's tables, built once (the last slot: the folding to ASCII); looked at for every text drawn.
constexpr size_t kFoldSlot = 7;
struct PageTables
{
    std::array<ByteTable, 8> bytes;
    std::array<LatinTable, 8> latin;
};

const PageTables &pageTables()
{
    static const PageTables tables = [] {
        PageTables t;
        for (size_t i = 0; i < kFoldSlot; ++i)
            t.bytes[i] = ansiToPage(TBrsETQPaginaCodigo(i));
        t.bytes[kFoldSlot] = foldTable();
        for (size_t i = 0; i < t.bytes.size(); ++i)
            t.latin[i] = latinToPage(t.bytes[i]);
        return t;
    }();
    return tables;
}

// Host ANSI byte of each character, then the printer's byte; the characters of the Latin alphabets (nearly
// every label text) in one look-up. Stops and returns false at a character that could compose with the one
// before it when `pararAoComporse` (the text is then composed and converted again).
bool converterParaPagina(QStringView texto, const ByteTable &table, const LatinTable &latin, std::string &bytes,
                         bool pararAoComporse)
{
    const qsizetype n = texto.size();
    const char16_t *src = texto.utf16();
    bytes.resize(size_t(n));
    char *const first = bytes.data();
    char *dst = first;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        int ansi;
        if (c < latin.size()) {
            *dst++ = latin[c];
            continue;
        } else if (pararAoComporse && platform::mayCompose(c)) {
            return false;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            ++i; // one character outside the BMP, which no single-byte page holds
            ansi = '?';
        } else {
            ansi = platform::codePageByte(c, platform::AnsiCodePage);
            if (ansi < 0)
                ansi = '?';
        }
        *dst++ = table[size_t(ansi)];
    }
    bytes.resize(size_t(dst - first));
    return true;
}

} // namespace

namespace labelprinter {

void textInCodePage(const QString &texto, TBrsETQPaginaCodigo pagina, std::string &bytes)
{
    const size_t slot = NumeroPaginaDeCodigo(pagina) != 0 ? size_t(pagina) : kFoldSlot;
    const PageTables &tables = pageTables();
    if (converterParaPagina(texto, tables.bytes[slot], tables.latin[slot], bytes, true))
        return;
    // A combining accent (a name sent decomposed) belongs to the letter before it: composed, the page's
    // accented letter prints.
    QString composto;
    converterParaPagina(platform::composed(texto, composto), tables.bytes[slot], tables.latin[slot], bytes, false);
}

} // namespace labelprinter
