// Bounding texts from outside: short texts untouched, long ones cut to the bound with the tail counted in it,
// and a character written as a surrogate pair never split.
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
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutText(c.text, c.max, c.tail), c.expected) << c.text.toStdString() << " " << c.max;
}
