#include "platform/text.h"

#include <algorithm>

namespace platform {

QString cutText(QString text, qsizetype max, QStringView tail)
{
    if (text.size() <= max)
        return text;
    qsizetype keep = std::max<qsizetype>(max - tail.size(), 0);
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    text.truncate(keep);
    text.append(tail);
    // The cut text may hold a fraction of its former room: what is kept should not pin the rest.
    text.squeeze();
    return text;
}

} // namespace platform
