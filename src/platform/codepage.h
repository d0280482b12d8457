#pragma once
// Single-byte code pages of printers, scales and the host "ANSI" page (always Windows-1252, whatever the
// Linux locale). One byte per character; a character the page cannot hold becomes '?'.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { CP437, CP850, CP852, CP860, CP1250, CP1252 };

// The host's "ANSI" code page.
constexpr CodePage AnsiCodePage = CodePage::CP1252;

std::string toCodePage(QStringView text, CodePage page);
QString fromCodePage(std::string_view bytes, CodePage page);

inline std::string toAnsi(QStringView text) { return toCodePage(text, AnsiCodePage); }
inline QString fromAnsi(std::string_view bytes) { return fromCodePage(bytes, AnsiCodePage); }

// The byte of one Unicode code point in the page, or -1 when the page cannot hold it.
int codePageByte(char32_t codePoint, CodePage page);

} // namespace platform
