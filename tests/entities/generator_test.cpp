// The entity generator stops the build at the file and line of a faulty schema entry, with a readable reason.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Everything a test looks at after one run, copied out of the temporary folder before that folder
// is deleted. The fields are filled by position in generate(), so their order matters there.
struct GeneratorRun
{
    int exitCode = -1;
    QString errors;
    QString metadata; // the generated metadata of the shop's classes
};

// Runs the generator on one unit "Loja" whose only schema file holds `entries` after a comment and a blank
// line, so the first entry is line 3.
GeneratorRun generate(const QString &entries)
{
    // Each call works in a folder of its own, so no run can see the output of another. The folder
    // is deleted with its content when this object goes out of scope, which is after the returned
    // value has been built.
    QTemporaryDir dir;
    // Creates both levels at once. QFile::open makes no missing folders, so this has to come
    // first. The folder name is the unit name and comes back in the output path and in messages
    // such as "declared twice in unit Loja".
    QDir(dir.path()).mkpath(QStringLiteral("schema/Loja"));
    QFile file(dir.filePath(QStringLiteral("schema/Loja/1-shop.entities")));
    file.open(QIODevice::WriteOnly);
    // The two lines put in front shift the numbering: line n of `entries` is line n + 2 of the
    // file. A fault in the second line of a case is therefore expected at ":4:".
    file.write("# Loja: a shop.\n\n" + entries.toUtf8());
    // Closing writes the buffered text to disk, which must happen before another process reads the
    // file.
    file.close();
    QProcess process;
    process.start(QStringLiteral(BRISVANE_PYTHON),
                  {QStringLiteral(BRISVANE_ENTITY_GENERATOR), dir.filePath(QStringLiteral("schema")), dir.filePath(QStringLiteral("out"))});
    // Blocks until the generator ends, for at most sixty seconds. Exit code and output are only
    // read after this.
    process.waitForFinished(60000);
    QFile generated(dir.filePath(QStringLiteral("out/entities/Loja/shop.cpp")));
    // If no file was generated, the open fails and readAll gives nothing, so `metadata` is empty.
    // The tests of faulty entries don't look at it.
    generated.open(QIODevice::ReadOnly);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()), QString::fromUtf8(generated.readAll())};
}

// Two classes that refer to each other. `ItemList` names `TItem` before it is declared, so forward
// references have to work, and it names the member `FIdMaster`, which belongs to the property
// `IdMaster`.
const char *const kGood = "- `TMaster`: table \"MASTER\"\n"
                          "    `Id` L! req key\n"
                          "    `Nome` S50 req\n"
                          "    `ItemList` of `TItem` by `FIdMaster` req\n"
                          "- `TItem`: table \"ITEM\"\n"
                          "    `Id` L! req key\n"
                          "    `Valor` F(18,2)\n"
                          "    `IdMaster` -> `TMaster` on \"ID_MASTER\" req, \"FK_ITEM_1\"\n";

} // namespace

TEST(EntityGenerator, AcceptsAWellFormedUnit)
{
    const GeneratorRun run = generate(QString::fromUtf8(kGood));
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Exit code 0 alone would let a warning through, so the error stream has to be empty as well.
    EXPECT_TRUE(run.errors.isEmpty());
}

TEST(EntityGenerator, StopsAtTheFileAndLineOfAFaultyEntry)
{
    const struct
    {
        const char *entries;
        // Only a part of the error output. It starts with the line number and may stop early, as
        // the `gtin` case does by leaving out the hint about 'shared'.
        const char *message;
    } cases[] = {
        {"- `TA`: table \"A\"\n    `Id` Q! req key\n", ":4: error: unknown type code 'Q!'"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Nome` S50 obrigatorio\n", ":5: error: unknown column flag 'obrigatorio'"},
        {"- `TA`: table \"A\"\n    `Id` L! req\n    `Nome` S50\n", ":3: error: `TA` needs exactly one key member, has 0"},
        {"- `TA` table \"A\"\n    `Id` L! req key\n", ":3: error: an entry starts with `ClassName`:"},
        {"- `TA`: models \"DEFAULT\"\n    `Id` L! req key\n", ":3: error: `TA` names neither a table nor 'no table'"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Nome` S50\n    `Nome` S10\n", ":6: error: property `Nome` declared twice in `TA`"},
        {"- `TA`: table \"A\"; tabela \"B\"\n    `Id` L! req key\n", ":3: error: unknown class attribute"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `IdB` -> `TB` on \"ID_B\", \"FK_A_1\"\n",
         ":5: error: association target `TB` is declared in no unit"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `IdB` -> `TB` on \"ID_B\" \"FK_A_1\"\n", ":5: error: expected ,"},
        {"- `TB`: table \"B\"\n    `Id` L! req key\n"
         "- `TA`: table \"A\"\n    `Id` L! req key\n    `BList` of `TB` by `FIdA`\n",
         ":7: error: list `BList`: `TB` has no association member `FIdA`"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n- `TA`: table \"A2\"\n    `Id` L! req key\n",
         ":5: error: class `TA` declared twice in unit Loja"},
        {"- enumeration `TTipo`: character; members `a`, `b`; stored \"A\".\n", ":3: error: `TTipo` has 2 members and 1 stored values"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Tipo` `TNada`1\n", ":5: error: `TNada` of `Tipo` is no enumeration"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `delete` S10\n", ":5: error: `delete` cannot name a member of `TA`"},
        {"TA: table \"A\".\n", ":3: error: an entry starts with '- '"},
        {"- `TA`: table \"A\"; unique \"ID_EMPRESA, CODIGO\"\n    `Id` L! req key\n    `Codigo` S10\n",
         ":3: error: unique key \"ID_EMPRESA, CODIGO\" of `TA` names column 'ID_EMPRESA', which it lacks"},
        {"- `TA`: table \"A\"; where \"{excluido} =false\"\n    `Id` L! req key\n",
         ":3: error: the filter of `TA` names member {excluido}, which is no stored member"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    The REST layer leaves out `Senha` (`XDataExcludeProperty`).\n",
         ":5: error: the REST layer leaves out `Senha`, which is no column of `TA`"},
        // A member written over two lines is reported at its first one.
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Nome` S50 \"NOME\"\n        obrigatorio\n    `Valor` F\n",
         ":5: error: unexpected 'obrigatorio'"},
        {"- `TA`: table \"A\"\n  `Id` L! req key\n", ":4: error: member lines are indented by four blanks"},
        {"- `TA`: table \"A\"\n    table \"B\"\n", ":4: error: a member line starts with `Property`"},
        {"    `Id` L! req key\n", ":3: error: an indented line before the first entry"},
        {"- `TA`: table \"A\". Columns: `Id` L! req key.\n", ":3: error: the members of `TA` go on lines of their own"},
        // Two members on one column only where the entry says it is meant.
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Gtin` S14\n    `Referencia` S14 \"GTIN\"\n",
         ":6: error: `Referencia` maps to column GTIN, which `Gtin` already maps; mark it 'shared' if both members are meant"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Gtin` S14\n    `Codigo` member only S14 \"gtin\"\n",
         ":6: error: `Codigo` maps to column gtin, which `Gtin` already maps"},
        {"- `TA`: table \"A\"\n    `Id` L! req key\n    `Gtin` S14 shared\n",
         ":5: error: `Gtin` is marked 'shared' but no member before it maps to column GTIN"},
    };
    // One process per case, so that a fault can't hide the one in the next case. The checks inside
    // are EXPECT, so all cases are tried even when some fail.
    for (const auto &c : cases) {
        const GeneratorRun run = generate(QString::fromUtf8(c.entries));
        // An uncaught Python exception also ends with exit code 1. It takes the two checks on the
        // error text below to prove that the fault was recognised and explained.
        EXPECT_EQ(run.exitCode, 1) << c.entries;
        // Only the bare file name is compared, since the folder in front of it differs from run to
        // run.
        EXPECT_TRUE(run.errors.contains(QStringLiteral("1-shop.entities"))) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << c.entries << "\n got: " << run.errors.toStdString();
    }
}

TEST(EntityGenerator, ASecondMemberOnAColumnMarkedSharedIsEmittedAsSharingIt)
{
    // `Gtin` names no column and gets the upper-case default GTIN. `Referencia` names "gtin"
    // explicitly, so the match between the two has to ignore case.
    const GeneratorRun run = generate(QString::fromUtf8("- `TA`: table \"A\"\n    `Id` L! req key\n    `Gtin` S14\n"
                                                        "    `Referencia` S14 shared \"gtin\"\n"));
    // ASSERT, because the metadata checks would say nothing useful after a failed run.
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The closing brace right after the length is part of the expected text. It proves that the
    // first member on the column carries no SharedColumn trait.
    EXPECT_TRUE(run.metadata.contains(QStringLiteral("{.property = \"Gtin\", .member = \"FGtin\", .column = \"GTIN\", "
                                                     ".type = platform::orm::MemberType::String, .nullable = true, .length = 14}")))
        << run.metadata.toStdString();
    // The column keeps the spelling of the schema, "gtin", and is not aligned with GTIN. Code that
    // compares column names must therefore ignore case.
    EXPECT_TRUE(run.metadata.contains(QStringLiteral("{.property = \"Referencia\", .member = \"FReferencia\", .column = \"gtin\", "
                                                     ".type = platform::orm::MemberType::String, .nullable = true, .length = 14, "
                                                     ".traits = platform::orm::SharedColumn}")))
        << run.metadata.toStdString();
}

TEST(EntityGenerator, ALineIndentedDeeperThanAMemberContinuesItAfterOneBlank)
{
    // Both kinds of continuation in one input: the entry line goes on at eight blanks, and so does
    // the member `Tipo`, which is broken in the middle of a quoted text.
    const GeneratorRun run = generate(QString::fromUtf8("- `TA`: table \"A\";\n        description \"a tabela\"\n"
                                                        "    `Id` L! req key\n    `Tipo` S1 \"1 - Venda,  2 -\n"
                                                        "        Compra\"\n"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The line break and the eight blanks after "2 -" become one blank, while the two blanks after
    // "Venda," were typed within a line and stay.
    EXPECT_TRUE(run.metadata.contains(QStringLiteral(".description = \"1 - Venda,  2 - Compra\"")))
        << run.metadata.toStdString();
    EXPECT_TRUE(run.metadata.contains(QStringLiteral(".description = \"a tabela\""))) << run.metadata.toStdString();
}

// The schema reads well in a review: no line of any schema file is wider than a side-by-side diff shows.
TEST(EntitySchemaFiles, NoLineIsLongerThan160Characters)
{
    // The path is compiled in. A wrong one gives an empty list and no error here, which the count
    // at the end catches.
    const QDir schema(QStringLiteral(BRISVANE_ENTITY_SCHEMA));
    int files = 0;
    for (const QString &unit : schema.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(schema.filePath(unit));
        for (const QString &name : folder.entryList({QStringLiteral("*.entities")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            // Without this check an unreadable file would pass as one without long lines.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            ++files;
            int lineNumber = 0;
            // A file that ends with a line break gives one more, empty element, which can't exceed
            // the limit.
            for (const QByteArray &line : file.readAll().split('\n')) {
                ++lineNumber;
                // The length is taken after decoding, so an accented letter such as "ç", two bytes
                // in UTF-8, counts as one character.
                EXPECT_LE(QString::fromUtf8(line).size(), 160) << unit.toStdString() << "/" << name.toStdString() << ":" << lineNumber;
            }
        }
    }
    // Keeps the test from passing with nothing checked. It is a lower bound, so adding schema
    // files doesn't break it.
    EXPECT_GE(files, 24);
}
