#pragma once
// Compares the files a generation wrote with the expected files of one case under tests/data/scale/.
#include "testsupport.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace scaletest {

// Expects `outDir` to hold exactly the files of tests/data/scale/<folder>, each equal byte for byte; names
// the first differing byte and its line otherwise. Returns the number of expected files.
inline qsizetype expectGoldenFiles(const char *folder, const QString &outDir)
{
    const QDir expected(testsupport::dataPath(QStringLiteral("scale/") + QString::fromLatin1(folder)));
    EXPECT_TRUE(expected.exists()) << expected.path().toStdString();
    const QStringList wanted = expected.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden, QDir::Name), wanted);
    for (const QString &name : wanted) {
        const std::string want = testsupport::readFile(expected.filePath(name));
        const std::string have = testsupport::readFile(QDir(outDir).filePath(name));
        if (want == have)
            continue;
        std::size_t at = 0;
        while (at < want.size() && at < have.size() && want[at] == have[at])
            ++at;
        ADD_FAILURE() << folder << '/' << name.toStdString() << " differs at byte " << at << " (line "
                      << std::count(want.begin(), want.begin() + std::ptrdiff_t(std::min(at, want.size())), '\n') + 1
                      << ")";
    }
    return wanted.size();
}

} // namespace scaletest
