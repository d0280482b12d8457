/*
 * Checks that the version embedded in an executable is read back as four numbers, and that
 * missing, plain or damaged files give no value instead of an error.
 */
#include "platform/version.h"
#include "testsupport.h"

TEST(FileVersion, ReadsTheSectionOfAnExecutable)
{
    const auto v = platform::readFileVersion(platform::executablePath());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg((*v)[0]).arg((*v)[1]).arg((*v)[2]).arg((*v)[3]),
              QStringLiteral(BRISVANE_VERSION_TEXT));
}

TEST(FileVersion, FilesWithoutItHaveNone)
{
    testsupport::TempAppDir dir;
    EXPECT_FALSE(platform::readFileVersion(dir.file("inexistente")).has_value());
    // The marker text alone is not enough: the file is no executable.
    testsupport::writeFile(dir.file("texto"), "BRISVANE-VERSION:1.2.3.4");
    EXPECT_FALSE(platform::readFileVersion(dir.file("texto")).has_value());
    // A truncated executable, and one whose section table points outside the file.
    std::string exe = testsupport::readFile(platform::executablePath());
    testsupport::writeFile(dir.file("cortado"), exe.substr(0, 4096));
    EXPECT_FALSE(platform::readFileVersion(dir.file("cortado")).has_value());
    std::string bad = exe.substr(0, 64);
    // In a 64-bit ELF header this field fills bytes 0x28 to 0x2f, lowest first, so these two bytes
    // make the offset enormous.
    bad[0x28] = '\xff'; bad[0x2f] = '\x7f'; // e_shoff far away
    testsupport::writeFile(dir.file("ruim"), bad);
    EXPECT_FALSE(platform::readFileVersion(dir.file("ruim")).has_value());
}
