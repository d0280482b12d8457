/*
 * Checks conversion between Unicode text and single-byte Windows and DOS code pages, in both
 * directions, against exact bytes; a character the page lacks must come out as a question mark.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, PortugueseTextInEveryPage)
{
    const QString text = QString::fromUtf8("ÇÃOéõ");
    struct Case { CodePage page; std::string bytes; };
    const Case cases[] = {
        {CodePage::CP1252, "\xC7\xC3O\xE9\xF5"},
        {CodePage::CP1250, "\xC7?O\xE9?"},
        {CodePage::CP850, "\x80\xC7O\x82\xE4"},
        {CodePage::CP860, "\x80\x8EO\x82\x94"},
        {CodePage::CP437, "\x80?O\x82?"},
        {CodePage::CP852, "\x80?O\x82?"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toCodePage(text, c.page), c.bytes) << int(c.page);
    }
}

TEST(CodePage, UnmappableAndOutsideBmpBecomeOneQuestionMark)
{
    // The emoji is two UTF-16 units yet must give one question mark. The literal is split after
    // \x80 because the b would be read as another hex digit.
    EXPECT_EQ(toAnsi(QString::fromUtf8("a€b😀c漢")), "a\x80" "b?c?");
    EXPECT_EQ(toAnsi(QString()), "");
}

TEST(CodePage, DecodesEveryByteAndRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    // Every byte must decode to a character of its own, or encoding could not restore it.
    for (CodePage page : {CodePage::CP437, CodePage::CP850, CodePage::CP852, CodePage::CP860, CodePage::CP1250, CodePage::CP1252}) {
        const QString text = fromCodePage(all, page);
        ASSERT_EQ(text.size(), 256);
        EXPECT_EQ(toCodePage(text, page), all) << int(page);
    }
    EXPECT_EQ(fromAnsi("\x80"), QString::fromUtf8("€"));
}
