#pragma once
// The SQLite schema of mapped classes: one CREATE TABLE per table, with its key, required columns, unique keys
// and foreign keys, and the classes' Where filters turned into SQL conditions. Used to prove the mapping on a
// real database; it only produces SQL text, the caller runs it.
//
// Classes of one model that share a table give one table with the union of their columns; a column is NOT NULL
// only when every class on the table declares it required. Two members mapped to one column give one column.
// Foreign keys carry no ON DELETE action: a Remove cascade of the mapper is never followed by the database.
#include "platform/orm/Metadata.h"

#include <string>
#include <vector>

namespace platform::orm {

struct TableColumn
{
    std::string name;
    MemberType type = MemberType::String;
    const EnumerationInfo *enumeration = nullptr;
    int length = 0;
    int precision = 0;
    int scale = 0;
    bool memo = false;
    bool notNull = false;
    bool key = false;
    int declaredBy = 0;         // classes on the table that declare the column
    bool requiredByAll = true;  // every one of them requires it
    bool typed = false;         // type taken from a member (join columns otherwise take the target's)
};

struct TableForeignKey
{
    std::string name;
    std::string column;
    std::string targetTable;
    std::string targetColumn;
};

struct TableSchema
{
    std::string name;
    std::vector<const ClassInfo *> classes;
    std::vector<TableColumn> columns;
    std::vector<std::vector<std::string>> uniqueKeys; // column names as the table spells them
    std::vector<TableForeignKey> foreignKeys;

    const TableColumn *findColumn(const std::string &name) const;
    const TableColumn &keyColumn() const;
};

class SqliteSchema
{
public:
    // Takes every class with a table that belongs to `model`; throws MappingError for a declaration that a
    // database cannot hold (a unique key or filter naming an unknown column).
    SqliteSchema(const std::vector<const ClassInfo *> &classes, const char *model);

    const std::vector<TableSchema> &tables() const { return m_tables; }
    const TableSchema *tableOf(const ClassInfo &cls) const;

    // CREATE TABLE statements in dependency-free order (foreign keys are checked when rows are written), then
    // the unique indexes.
    std::vector<std::string> createStatements() const;

    // The class's Where filter as an SQL condition on its table, "" when it declares none. A member in braces
    // becomes its column; a Boolean member that holds null reads as false, so rows never flagged stay visible.
    std::string filterCondition(const ClassInfo &cls) const;

    // SELECT of every column of the class's table, with its filter.
    std::string selectStatement(const ClassInfo &cls) const;

    static std::string columnType(const TableColumn &column);
    static std::string quoted(const std::string &identifier);

private:
    TableSchema *findTable(const std::string &name);
    void addClass(const ClassInfo &cls);
    void addForeignKeys();

    std::vector<TableSchema> m_tables;
    std::vector<std::string> m_extraUniqueColumns; // "TABLE.COLUMN" referenced by a foreign key, not the key
};

} // namespace platform::orm
