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

// Where several names differ only in letter case, one is chosen, always the same whatever order the folder
// lists them in: the name as asked, otherwise the first by character code (capitals before small letters).
TEST(AppPaths, OneOfSeveralSpellingsIsChosenAlwaysTheSame)
{
    struct Case
    {
        QStringList present;
        const char *asked;
        QStringList variants; // in the order of choice
    };
    const Case cases[] = {
        {{"Brisvane.ini", "BRISVANE.INI", "brisvane.ini"}, "Brisvane.ini", {"Brisvane.ini", "BRISVANE.INI", "brisvane.ini"}},
        {{"brisvane.ini", "Brisvane.INI", "BRISVANE.INI"}, "Brisvane.ini", {"BRISVANE.INI", "Brisvane.INI", "brisvane.ini"}},
        {{"brisvane.ini", "outro.ini"}, "Brisvane.ini", {"brisvane.ini"}},
        {{"outro.ini"}, "Brisvane.ini", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.present.join(' ').toStdString());
        testsupport::TempAppDir dir;
        for (const QString &name : c.present)
            testsupport::writeFile(dir.file(name), "x");
        EXPECT_EQ(platform::caseVariants(dir.path(), c.asked), c.variants);
        EXPECT_EQ(platform::findCaseInsensitive(dir.path(), c.asked),
                  dir.file(c.variants.isEmpty() ? QString::fromLatin1(c.asked) : c.variants.first()));
        EXPECT_EQ(platform::findCaseInsensitive(dir.file(c.asked)),
                  dir.file(c.variants.isEmpty() ? QString::fromLatin1(c.asked) : c.variants.first()));
    }
}

// What the user is told of settings files standing under more than one spelling: per name, the folder, every
// spelling, the one used and the ones not read; nothing where each name has at most one file.
TEST(AppPaths, TwoSpellingsOfASettingsFileAreToldInPortuguese)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("Conexao.ini"), "x");
    testsupport::writeFile(dir.file("BRISVANE.INI"), "x");
    EXPECT_EQ(platform::caseVariantsNotice({"Conexao.ini", "Brisvane.ini"}), QString());
    testsupport::writeFile(dir.file("brisvane.ini"), "x");
    testsupport::writeFile(dir.file("Brisvane.ini"), "x");
    EXPECT_EQ(platform::caseVariantsNotice({"Conexao.ini", "Brisvane.ini"}),
              QStringLiteral("Na pasta \"%1\" há arquivos cujos nomes diferem só nas maiúsculas e minúsculas: "
                             "\"Brisvane.ini\", \"BRISVANE.INI\", \"brisvane.ini\". Os programas usam \"Brisvane.ini\" e "
                             "não leem \"BRISVANE.INI\", \"brisvane.ini\". Apague ou renomeie o que não deve valer.")
                  .arg(dir.path()));
}
