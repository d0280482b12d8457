#include "platform/paths.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFileInfo>

TEST(AppPaths, TheRunningExecutablesFolderUnlessATestPointsElsewhere)
{
    const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    EXPECT_EQ(platform::appDir(), exeDir);
    EXPECT_EQ(platform::appPath("Conexao.ini"), exeDir + "/Conexao.ini");
    {
        testsupport::TempAppDir dir;
        EXPECT_EQ(platform::appDir(), dir.path());
        EXPECT_EQ(platform::appPath("Report/Etiqueta.fr3"), dir.path() + "/Report/Etiqueta.fr3");
    }
    EXPECT_EQ(platform::appDir(), exeDir);
}

TEST(AppPaths, NamesFoundWithoutRegardToLetterCase)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("TxItens.txt"), "x");
    struct Case { const char *asked; const char *found; };
    const Case cases[] = {{"TxItens.txt", "TxItens.txt"}, {"txitens.txt", "TxItens.txt"}, {"TXITENS.TXT", "TxItens.txt"},
                          {"outro.txt", "outro.txt"}};
    for (const auto &c : cases)
        EXPECT_EQ(platform::findCaseInsensitive(dir.path(), c.asked), dir.file(c.found)) << c.asked;
}
