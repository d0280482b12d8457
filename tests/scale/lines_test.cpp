// The line lists of the scale writers: duplicates without regard to case, streaming to a temporary file
// beyond the in-memory buffer, and saving whole.
#include "scale/ScaleLines.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string record(int i, bool upper = false)
{
    std::string text = "linha " + std::to_string(i) + " \xE1gua";
    if (upper)
        for (char &c : text)
            c = (c >= 'a' && c <= 'z') ? char(c - 32) : c == '\xE1' ? '\xC1' : c;
    text.resize(300, ' ');
    return text;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\r\n";
    return out;
}

TEST(ScaleLinesStreaming, ManyLinesPassThroughTheFileAndStayComparable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TXINFO.TXT"));
    ScaleLines lines;
    lines.streamTo(path);
    std::vector<std::string> expected;
    const int n = 30000; // about 9 MB: several buffers reach the file before the end
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(lines.addUnique(record(i)));
        expected.push_back(record(i));
    }
    // Lines long since written to the temporary file still count as present, letter case aside.
    EXPECT_FALSE(lines.addUnique(record(0, true)));
    EXPECT_FALSE(lines.addUnique(record(n / 2, true)));
    EXPECT_FALSE(lines.addUnique(record(n - 1)));
    // A line equal but for its trailing blanks is another line.
    std::string shorter = record(7);
    shorter.pop_back();
    EXPECT_TRUE(lines.addUnique(shorter));
    expected.push_back(shorter);
    lines.add(record(1)); // add never checks
    expected.push_back(record(1));
    lines.last() += "!";
    expected.back() += "!";
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines.lines(), expected);
    // Nothing under the target name before the save, and only the target after it.
    EXPECT_FALSE(QFile::exists(path));
    lines.save(path);
    EXPECT_EQ(testsupport::readFile(path), joined(expected));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TXINFO.TXT"});
}

TEST(ScaleLinesStreaming, PrependAndLateIndexingReadTheFileBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TXTECLAS.TXT"));
    ScaleLines keys;
    keys.streamTo(path);
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        keys.add(record(i));
        expected.push_back(record(i));
    }
    ScaleLines notes;
    notes.add("OBS01");
    notes.add("OBS02");
    keys.prepend(notes);
    expected.insert(expected.begin(), {"OBS01", "OBS02"});
    EXPECT_FALSE(keys.addUnique(record(3, true)));
    EXPECT_FALSE(keys.addUnique("obs02"));
    EXPECT_TRUE(keys.addUnique("OBS03"));
    expected.push_back("OBS03");
    keys.save(path);
    EXPECT_EQ(testsupport::readFile(path), joined(expected));
}

TEST(ScaleLinesStreaming, UnsavedStreamLeavesNoFileBehind)
{
    QTemporaryDir dir;
    {
        ScaleLines lines;
        lines.streamTo(dir.filePath(QStringLiteral("ITENSMGV.TXT")));
        for (int i = 0; i < 20000; ++i)
            lines.add(record(i));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ScaleLinesStreaming, IndexGrowsAndKeepsEveryDistinctLine)
{
    ScaleLines lines;
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(lines.addUnique("x" + std::to_string(i)));
    for (int i = 0; i < 5000; ++i)
        ASSERT_FALSE(lines.addUnique("X" + std::to_string(i)));
    EXPECT_EQ(lines.size(), 5000u);
    // Windows-1252 bytes: Á is C1, á is E1.
    EXPECT_EQ(foldedHash("\xC1GUA DE COCO  "), foldedHash("\xE1gua de coco  "));
    EXPECT_TRUE(equalIgnoringCase("\xC0\xC9\xCE\xD5\xDC\xC7\x8A", "\xE0\xE9\xEE\xF5\xFC\xE7\x9A"));
    EXPECT_FALSE(equalIgnoringCase("\xD7", "\xF7")); // multiplication and division signs are no letters
    EXPECT_FALSE(equalIgnoringCase("a", "\xE1"));
}

TEST(ScaleLinesStreaming, BytesEqualLetterCaseAsideHashAlike)
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string x = "ab" + std::string(1, char(a)) + "cdefghij" + std::string(1, char(b));
            const std::string y = "AB" + std::string(1, char(b)) + "CDEFGHIJ" + std::string(1, char(a));
            if (equalIgnoringCase(x, y)) {
                ASSERT_EQ(foldedHash(x), foldedHash(y)) << a << ' ' << b;
            }
        }
}

} // namespace
