// The entity generator stops the build at the file and line of a faulty schema entry, with a readable reason.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct GeneratorRun
{
    int exitCode = -1;
    QString errors;
};

// Runs the generator on one unit "Loja" whose only schema file holds `entries` after a comment and a blank
// line, so the first entry is line 3.
GeneratorRun generate(const QString &entries)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("schema/Loja"));
    QFile file(dir.filePath(QStringLiteral("schema/Loja/1-shop.entities")));
    file.open(QIODevice::WriteOnly);
    file.write("# Loja: a shop.\n\n" + entries.toUtf8());
    file.close();
    QProcess process;
    process.start(QStringLiteral(BRISVANE_PYTHON),
                  {QStringLiteral(BRISVANE_ENTITY_GENERATOR), dir.filePath(QStringLiteral("schema")), dir.filePath(QStringLiteral("out"))});
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

const char *const kGood = "- `TMaster`: table \"MASTER\". Columns: `Id` L! req key; `Nome` S50 req. "
                          "Lists: `ItemList` of `TItem` by `FIdMaster` req.\n"
                          "- `TItem`: table \"ITEM\". Columns: `Id` L! req key; `Valor` F(18,2). "
                          "Associations: `IdMaster` -> `TMaster` on \"ID_MASTER\" req, \"FK_ITEM_1\".\n";

} // namespace

TEST(EntityGenerator, AcceptsAWellFormedUnit)
{
    const GeneratorRun run = generate(QString::fromUtf8(kGood));
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty());
}

TEST(EntityGenerator, StopsAtTheFileAndLineOfAFaultyEntry)
{
    const struct
    {
        const char *entries;
        const char *message;
    } cases[] = {
        {"- `TA`: table \"A\". Columns: `Id` Q! req key.\n", ":3: error: unknown type code 'Q!'"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key; `Nome` S50 obrigatorio.\n", ":3: error: unknown column flag 'obrigatorio'"},
        {"- `TA`: table \"A\". Columns: `Id` L! req; `Nome` S50.\n", ":3: error: `TA` needs exactly one key member, has 0"},
        {"- `TA` table \"A\". Columns: `Id` L! req key.\n", ":3: error: an entry starts with `ClassName`:"},
        {"- `TA`: models \"DEFAULT\". Columns: `Id` L! req key.\n", ":3: error: `TA` names neither a table nor 'no table'"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key; `Nome` S50; `Nome` S10.\n", ":3: error: property `Nome` declared twice in `TA`"},
        {"- `TA`: table \"A\"; tabela \"B\". Columns: `Id` L! req key.\n", ":3: error: unknown class attribute"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key. Associations: `IdB` -> `TB` on \"ID_B\", \"FK_A_1\".\n",
         ":3: error: association target `TB` is declared in no unit"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key. Associations: `IdB` -> `TB` on \"ID_B\" \"FK_A_1\".\n",
         ":3: error: expected ,"},
        {"- `TB`: table \"B\". Columns: `Id` L! req key.\n"
         "- `TA`: table \"A\". Columns: `Id` L! req key. Lists: `BList` of `TB` by `FIdA`.\n",
         ":4: error: list `BList`: `TB` has no association member `FIdA`"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key.\n- `TA`: table \"A2\". Columns: `Id` L! req key.\n",
         ":4: error: class `TA` declared twice in unit Loja"},
        {"- enumeration `TTipo`: character; members `a`, `b`; stored \"A\".\n", ":3: error: `TTipo` has 2 members and 1 stored values"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key; `Tipo` `TNada`1.\n", ":3: error: `TNada` of `Tipo` is no enumeration"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key; `delete` S10.\n", ":3: error: `delete` cannot name a member of `TA`"},
        {"TA: table \"A\".\n", ":3: error: an entry starts with '- '"},
        {"- `TA`: table \"A\"; unique \"ID_EMPRESA, CODIGO\". Columns: `Id` L! req key; `Codigo` S10.\n",
         ":3: error: unique key \"ID_EMPRESA, CODIGO\" of `TA` names column 'ID_EMPRESA', which it lacks"},
        {"- `TA`: table \"A\"; where \"{excluido} =false\". Columns: `Id` L! req key.\n",
         ":3: error: the filter of `TA` names member {excluido}, which is no stored member"},
    };
    for (const auto &c : cases) {
        const GeneratorRun run = generate(QString::fromUtf8(c.entries));
        EXPECT_EQ(run.exitCode, 1) << c.entries;
        EXPECT_TRUE(run.errors.contains(QStringLiteral("1-shop.entities"))) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << c.entries << "\n got: " << run.errors.toStdString();
    }
}
