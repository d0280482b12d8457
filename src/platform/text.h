#pragma once
// Bounding texts that come from outside (the web ERP, the network) before they are kept or shown.
#include <QString>
#include <QStringView>

namespace platform {

// `text` when it has at most `max` UTF-16 units; otherwise its start followed by `tail`, at most `max` units in
// all, cut only between characters as the reader sees them (a letter keeps its combining marks, a surrogate
// pair, a flag or an emoji sequence stays whole or goes whole).
QString cutText(QString text, qsizetype max, QStringView tail = {});

// Where a text may be cut at or before `pos` without splitting a character as the reader sees it: `pos` itself
// when one begins there (or the text ends before it), otherwise the start of the character that holds `pos`.
// `cutText` cuts at this place; a text split in two pieces is split here.
qsizetype characterStart(const QString &text, qsizetype pos);

} // namespace platform
