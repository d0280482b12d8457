// Bounding texts from outside: short texts untouched, long ones cut to the bound with the tail counted in it,
// and never inside a character as the reader sees it (a surrogate pair, a letter and its combining marks, a flag,
// an emoji sequence).
#include "platform/text.h"

#include <gtest/gtest.h>

using platform::cutText;

TEST(CutText, Table)
{
    struct Case
    {
        QString text;
        qsizetype max;
        QString tail;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("…"), QStringLiteral("abc")},
        {QStringLiteral("abcd"), 3, QStringLiteral("…"), QStringLiteral("ab…")},
        {QStringLiteral("abcd"), 3, QString(), QStringLiteral("abc")},
        {QStringLiteral("a😀bc"), 3, QString(), QStringLiteral("a😀")},
        {QStringLiteral("a😀bc"), 2, QString(), QStringLiteral("a")},
        {QStringLiteral("a😀bc"), 3, QStringLiteral("…"), QStringLiteral("a…")},
        {QStringLiteral("abc"), 0, QString(), QString()},
        {QString(), 5, QStringLiteral("…"), QString()},
        // Decomposed letters: the mark goes with its letter or both go.
        {QStringLiteral("cafe\u0301s"), 4, QString(), QStringLiteral("caf")},
        {QStringLiteral("cafe\u0301s"), 5, QString(), QStringLiteral("cafe\u0301")},
        {QStringLiteral("ca\u0303o\u0301x"), 4, QStringLiteral("…"), QStringLiteral("ca\u0303…")},
        {QStringLiteral("ae\u0301\u0327\u0308b"), 3, QString(), QStringLiteral("a")},
        // A Hangul syllable written as jamo, a flag, an emoji with its skin tone, a family joined by ZWJ.
        {QStringLiteral("x\u1100\u1161\u11A8y"), 3, QString(), QStringLiteral("x")},
        {QStringLiteral("a🇧🇷b"), 4, QString(), QStringLiteral("a")},
        {QStringLiteral("a🇧🇷b"), 5, QString(), QStringLiteral("a🇧🇷")},
        {QStringLiteral("a👍🏽b"), 4, QString(), QStringLiteral("a")},
        {QStringLiteral("a👨\u200D👩\u200D👧b"), 7, QString(), QStringLiteral("a")},
        {QStringLiteral("a👨\u200D👩\u200D👧b"), 9, QString(), QStringLiteral("a👨\u200D👩\u200D👧")},
        // CR LF is one character to the reader.
        {QStringLiteral("ab\r\nc"), 3, QString(), QStringLiteral("ab")},
        // One "character" longer than the bound (a letter under thousands of marks) is cut between code points
        // rather than dropped whole: a name cut short beats a name gone.
        {QStringLiteral("a") + QString(10, QChar(0x0301)), 4, QString(), QStringLiteral("a") + QString(3, QChar(0x0301))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutText(c.text, c.max, c.tail), c.expected) << c.text.toStdString() << " " << c.max;
}

// The product reader's cut: a decomposed name whose accent falls right on the bound keeps its letter only
// with its accent.
TEST(CutText, DecomposedAccentOnTheBound)
{
    constexpr qsizetype bound = 1024;
    const QString name = QString(bound - 1, u'a') + QStringLiteral("e\u0301") + QStringLiteral("bc");
    const QString cut = cutText(name, bound);
    EXPECT_EQ(cut, QString(bound - 1, u'a'));
    const QString composedNoLonger = QString(bound - 2, u'a') + QStringLiteral("e\u0301") + QStringLiteral("bc");
    EXPECT_EQ(cutText(composedNoLonger, bound), QString(bound - 2, u'a') + QStringLiteral("e\u0301"));
}

// A text split in two at `characterStart` rejoins whole, and neither piece starts or ends inside a character.
TEST(CharacterStart, SplitsOnlyBetweenCharacters)
{
    struct Case
    {
        QString text;
        qsizetype pos, expected;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 2, 2},
        {QStringLiteral("abc"), 0, 0},
        {QStringLiteral("abc"), 3, 3},
        {QStringLiteral("abc"), 7, 3},
        {QStringLiteral("aQ\u0303b"), 2, 1},
        {QStringLiteral("aQ\u0303b"), 3, 3},
        {QStringLiteral("a\U0001F355b"), 2, 1},
        {QStringLiteral("a\U0001F355b"), 3, 3},
        {QStringLiteral("a🇧🇷b"), 3, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::characterStart(c.text, c.pos), c.expected) << c.text.toStdString() << " " << c.pos;
        const qsizetype corte = platform::characterStart(c.text, c.pos);
        EXPECT_EQ(c.text.left(corte) + c.text.mid(corte), c.text);
    }
}
