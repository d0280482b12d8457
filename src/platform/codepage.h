#pragma once
// Single-byte code pages of printers, scales and the host "ANSI" page (always Windows-1252, whatever the
// Linux locale). One byte per character; a character the page cannot hold becomes '?'. Texts are composed
// (NFC) first: an accent sent as a letter followed by a combining mark is the page's accented letter.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { CP437, CP850, CP852, CP860, CP1250, CP1252 };

// The host's "ANSI" code page.
constexpr CodePage AnsiCodePage = CodePage::CP1252;

// The text in composed form (NFC): "E" followed by U+0301 becomes "É", the one character a code page holds.
// Returns `text` itself when nothing in it can compose (no character from U+0300 on: nearly every text),
// otherwise the composed copy, kept in `storage`.
QStringView composed(QStringView text, QString &storage);
// The same as a text of its own (sharing `text` when nothing composes), for texts cut or measured in
// characters before their conversion.
QString composed(const QString &text);

// Whether NFC may change a text holding this UTF-16 unit: below U+0300 no character decomposes and none
// combines with the one before it.
constexpr bool mayCompose(char16_t unit) { return unit >= 0x300; }

std::string toCodePage(QStringView text, CodePage page);
QString fromCodePage(std::string_view bytes, CodePage page);

inline std::string toAnsi(QStringView text) { return toCodePage(text, AnsiCodePage); }
inline QString fromAnsi(std::string_view bytes) { return fromCodePage(bytes, AnsiCodePage); }

// The byte of one Unicode code point in the page, or -1 when the page cannot hold it.
int codePageByte(char32_t codePoint, CodePage page);

} // namespace platform
