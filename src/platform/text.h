#pragma once
// Bounding texts that come from outside (the web ERP, the network) before they are kept or shown.
#include <QString>
#include <QStringView>

namespace platform {

// `text` when it has at most `max` UTF-16 units; otherwise its start followed by `tail`, at most `max` units in
// all, cut only between characters as the reader sees them (a letter keeps its combining marks, a surrogate
// pair, a flag or an emoji sequence stays whole or goes whole).
QString cutText(QString text, qsizetype max, QStringView tail = {});

} // namespace platform
