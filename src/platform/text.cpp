#include "platform/text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace platform {

namespace {

// The last place at or before `keep` where a character as the reader sees it begins: never between a letter
// and its combining marks, inside a surrogate pair, a flag or an emoji sequence. Only the start of the text up
// to just past `keep` is looked at, so the cost follows the bound, not the text. A single such character longer
// than `keep` (a letter under thousands of marks: no name, a broken or hostile reply) is cut between code
// points instead, so some of the text is kept rather than none.
qsizetype limiteDeCaractere(const QString &text, qsizetype keep)
{
    // Whether `keep` is a boundary depends on what comes before it and the code point that begins there.
    const QStringView inicio = QStringView(text).first(std::min(text.size(), keep + 2));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, inicio);
    finder.setPosition(keep);
    if (finder.isAtBoundary())
        return keep;
    const qsizetype anterior = finder.toPreviousBoundary();
    if (anterior > 0)
        return anterior;
    return keep > 0 && text[keep - 1].isHighSurrogate() ? keep - 1 : keep;
}

} // namespace

qsizetype characterStart(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return text.size();
    return pos > 0 ? limiteDeCaractere(text, pos) : 0;
}

QString cutText(QString text, qsizetype max, QStringView tail)
{
    if (text.size() <= max)
        return text;
    const qsizetype keep = std::max<qsizetype>(max - tail.size(), 0);
    text.truncate(characterStart(text, keep));
    text.append(tail);
    // The cut text may hold a fraction of its former room: what is kept should not pin the rest.
    text.squeeze();
    return text;
}

} // namespace platform
