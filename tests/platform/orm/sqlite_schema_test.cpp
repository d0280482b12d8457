// Unique indexes of the SQLite schema: a column that a foreign key references, other than the key, must be unique
// for the database to accept the reference; an index is added for it only when no declared key already makes it so.
#include "platform/orm/SqliteSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform::orm;

namespace {

const char *const tabelas[] = {"TABELAS"};

const ColumnInfo ufColumns[] = {
    {.property = "Id", .member = "FId", .column = "ID", .type = MemberType::Int64, .flags = Required, .traits = KeyMember},
    {.property = "Sigla", .member = "FSigla", .column = "SIGLA", .type = MemberType::String, .length = 2},
    {.property = "Pais", .member = "FPais", .column = "PAIS", .type = MemberType::Int32},
};
const ColumnInfo cidadeColumns[] = {
    {.property = "Id", .member = "FId", .column = "ID", .type = MemberType::Int64, .flags = Required, .traits = KeyMember},
};
const AssociationInfo cidadeUf[] = {
    {.property = "Uf", .member = "FUf", .targetUnit = "Loja", .targetClass = "TUf", .joinColumn = "UF",
     .referencedColumn = "SIGLA", .foreignKey = "FK_CIDADE_1", .flags = LazyAssociation},
};

ClassInfo classWithTable(const char *name, const char *table, const ColumnInfo *columns, int columnCount)
{
    return {.unit = "Loja", .name = name, .table = table, .models = tabelas, .modelCount = 1,
            .idGeneration = IdGeneration::None, .keyMember = "FId", .keyProperty = "Id", .columns = columns,
            .columnCount = columnCount, .registrationCalls = 1};
}

std::vector<std::string> uniqueIndexesOn(const std::vector<std::string> &statements, const std::string &table)
{
    std::vector<std::string> found;
    for (const std::string &s : statements) {
        if (s.rfind("CREATE UNIQUE INDEX", 0) == 0 && s.find(" ON \"" + table + "\" ") != std::string::npos) {
            found.push_back(s);
        }
    }
    return found;
}

} // namespace

TEST(SqliteSchemaUniqueIndexes, AReferencedColumnGetsAnIndexOnlyWhenNoDeclaredKeyMakesItUnique)
{
    const struct
    {
        std::vector<const char *> declared;
        std::vector<std::string> indexes;
    } cases[] = {
        {{}, {"CREATE UNIQUE INDEX \"UK_UF_SIGLA\" ON \"UF\" (\"SIGLA\")"}},
        {{"SIGLA"}, {"CREATE UNIQUE INDEX \"UK_UF_1\" ON \"UF\" (\"SIGLA\")"}},
        {{"sigla"}, {"CREATE UNIQUE INDEX \"UK_UF_1\" ON \"UF\" (\"SIGLA\")"}},
        // A key of two columns lets one of them repeat: the referenced column still needs its own index.
        {{"SIGLA, PAIS"},
         {"CREATE UNIQUE INDEX \"UK_UF_1\" ON \"UF\" (\"SIGLA\", \"PAIS\")",
          "CREATE UNIQUE INDEX \"UK_UF_SIGLA\" ON \"UF\" (\"SIGLA\")"}},
        {{"PAIS", "SIGLA"},
         {"CREATE UNIQUE INDEX \"UK_UF_1\" ON \"UF\" (\"PAIS\")", "CREATE UNIQUE INDEX \"UK_UF_2\" ON \"UF\" (\"SIGLA\")"}},
    };
    for (const auto &c : cases) {
        ClassInfo uf = classWithTable("TUf", "UF", ufColumns, 3);
        uf.uniqueKeys = c.declared.data();
        uf.uniqueKeyCount = static_cast<int>(c.declared.size());
        ClassInfo cidade = classWithTable("TCidade", "CIDADE", cidadeColumns, 1);
        cidade.associations = cidadeUf;
        cidade.associationCount = 1;
        const SqliteSchema schema({&uf, &cidade}, "TABELAS");
        EXPECT_EQ(uniqueIndexesOn(schema.createStatements(), "UF"), c.indexes)
            << (c.declared.empty() ? "no declared key" : c.declared.front());
    }
}
