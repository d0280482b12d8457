#pragma once
// Bounding texts that come from outside (the web ERP, the network) before they are kept or shown.
#include <QString>
#include <QStringView>

namespace platform {

// `text` when it has at most `max` UTF-16 units; otherwise its start followed by `tail`, `max` units in all,
// never splitting a surrogate pair.
QString cutText(QString text, qsizetype max, QStringView tail = {});

} // namespace platform
