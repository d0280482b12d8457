/*
 * Turns the mapping of one model's classes into SQLite table definitions and queries. The
 * constructor merges classes that share a table into one TableSchema, then settles NOT NULL,
 * foreign keys and the types still open, in that order, since each step relies on what the earlier
 * ones gathered over all tables. The statement builders afterwards only read the result. Column
 * and table names are compared without regard to ASCII case, and the schema keeps the spelling it
 * met first.
 */
#include "platform/orm/SqliteSchema.h"

#include "platform/orm/Error.h"

#include <algorithm>
#include <cstring>

namespace platform::orm {

namespace {

// Folds ASCII letters only, which is also how SQLite compares identifiers.
std::string upper(std::string text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool sameName(const std::string &a, const std::string &b) { return upper(a) == upper(b); }

// A unique key of that column alone already makes the column a valid target of a reference; a key of several
// columns does not, since the column may repeat within it.
bool declaredUniqueOnItsOwn(const TableSchema &table, const std::string &column)
{
    return std::any_of(table.uniqueKeys.begin(), table.uniqueKeys.end(),
                       [&](const std::vector<std::string> &key) { return key.size() == 1 && sameName(key.front(), column); });
}

std::string trim(const std::string &text)
{
    // Text of blanks alone must return here; past this point a non-blank exists, so the search
    // from the end cannot fail.
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::vector<std::string> splitColumns(const char *list)
{
    std::vector<std::string> names;
    std::string current;
    for (const char *p = list;; ++p) {
        // The end of the text closes a name just as a comma does, so "NUMERO, SERIE" gives NUMERO
        // and SERIE. An empty list or a trailing comma yields an empty name, which addClass then
        // rejects as an unknown column.
        if (*p == ',' || *p == '\0') {
            names.push_back(trim(current));
            current.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            current += *p;
        }
    }
    return names;
}

// Compares unit and name exactly, case included, because the same class name may occur in two
// units. All four texts must be present, as strcmp takes no null.
const ClassInfo *findClass(const std::vector<const ClassInfo *> &classes, const char *unit, const char *name)
{
    for (const ClassInfo *c : classes) {
        if (std::strcmp(c->unit, unit) == 0 && std::strcmp(c->name, name) == 0) {
            return c;
        }
    }
    return nullptr;
}

// Finds the column or appends an untyped one. The reference holds only until another column is
// added to the same table, so callers look a column up again by name instead of keeping it.
TableColumn &columnIn(TableSchema &table, const std::string &name)
{
    for (TableColumn &c : table.columns) {
        if (sameName(c.name, name)) {
            return c;
        }
    }
    TableColumn c;
    c.name = name;
    table.columns.push_back(c);
    return table.columns.back();
}

} // namespace

const TableColumn *TableSchema::findColumn(const std::string &columnName) const
{
    for (const TableColumn &c : columns) {
        if (sameName(c.name, columnName)) {
            return &c;
        }
    }
    return nullptr;
}

// The first column marked as key, in column order; createStatements depends on the throw to refuse
// a table without one.
const TableColumn &TableSchema::keyColumn() const
{
    for (const TableColumn &c : columns) {
        if (c.key) {
            return c;
        }
    }
    throw MappingError("table " + name + " has no key");
}

SqliteSchema::SqliteSchema(const std::vector<const ClassInfo *> &classes, const char *model)
{
    // Also the list in which association targets are searched below, so a class passed over here
    // is never the target of a foreign key.
    std::vector<const ClassInfo *> taken;
    for (const ClassInfo *cls : classes) {
        if (cls && cls->hasTable() && cls->inModel(model) &&
            std::find(taken.begin(), taken.end(), cls) == taken.end()) {
            taken.push_back(cls);
            addClass(*cls);
        }
    }
    for (TableSchema &table : m_tables) {
        for (TableColumn &c : table.columns) {
            // Classes sharing a table may disagree, and a row written for one must not fail on a
            // column only another knows. With two classes, a column declared by one has declaredBy
            // 1 against 2 and stays nullable, even if that class requires it.
            c.notNull = c.key || (c.requiredByAll && c.declaredBy == static_cast<int>(table.classes.size()));
        }
    }
    // Foreign keys once every table is known, to the classes of the same model only.
    for (TableSchema &table : m_tables) {
        for (const ClassInfo *cls : table.classes) {
            for (int i = 0; i < cls->associationCount; ++i) {
                const AssociationInfo &a = cls->associations[i];
                const ClassInfo *target = findClass(taken, a.targetUnit, a.targetClass);
                if (!target) {
                    // The join column itself stays in the table; it just gets no constraint.
                    continue;
                }
                const TableSchema *targetTable = tableOf(*target);
                if (!targetTable) {
                    continue;
                }
                const TableColumn *referenced = targetTable->findColumn(a.referencedColumn);
                if (!referenced) {
                    throw MappingError(std::string(cls->name) + "." + a.property + " references column " +
                                       a.referencedColumn + ", which table " + targetTable->name + " lacks");
                }
                // addClass has already created each join column, so this finds it and adds
                // nothing. That matters when a table references itself, since growing its columns
                // would leave the referenced pointer dangling.
                TableColumn &join = columnIn(table, a.joinColumn);
                // A join column that a member maps too keeps the member's type.
                if (!join.typed) {
                    join.type = referenced->type;
                    join.length = referenced->length;
                    join.typed = true;
                }
                // Two classes on one table often declare the same association. One constraint per
                // join column and target table is enough, and the first one's name is kept.
                const bool duplicate = std::any_of(table.foreignKeys.begin(), table.foreignKeys.end(), [&](const TableForeignKey &fk) {
                    return sameName(fk.column, join.name) && sameName(fk.targetTable, targetTable->name);
                });
                if (!duplicate) {
                    table.foreignKeys.push_back({a.foreignKey, join.name, targetTable->name, referenced->name});
                }
                // SQLite accepts a referenced column only if it is the primary key or has a unique
                // index of its own, so any other target is noted here for an extra index, once per
                // column, as "TABLE.COLUMN".
                if (!referenced->key && !declaredUniqueOnItsOwn(*targetTable, referenced->name)) {
                    const std::string unique = targetTable->name + "." + referenced->name;
                    if (std::find(m_extraUniqueColumns.begin(), m_extraUniqueColumns.end(), unique) == m_extraUniqueColumns.end()) {
                        m_extraUniqueColumns.push_back(unique);
                    }
                }
            }
        }
    }
    // Join columns to classes outside the schema keep the type of a key.
    for (TableSchema &table : m_tables) {
        for (TableColumn &c : table.columns) {
            if (!c.typed) {
                c.type = MemberType::Int64;
                c.typed = true;
            }
        }
    }
}

TableSchema *SqliteSchema::findTable(const std::string &tableName)
{
    for (TableSchema &t : m_tables) {
        if (sameName(t.name, tableName)) {
            return &t;
        }
    }
    return nullptr;
}

// Matches by the address of the metadata object, not by name, so the caller must pass the same
// ClassInfo the constructor was given.
const TableSchema *SqliteSchema::tableOf(const ClassInfo &cls) const
{
    for (const TableSchema &t : m_tables) {
        if (std::find(t.classes.begin(), t.classes.end(), &cls) != t.classes.end()) {
            return &t;
        }
    }
    return nullptr;
}

void SqliteSchema::addClass(const ClassInfo &cls)
{
    TableSchema *table = findTable(cls.table);
    if (!table) {
        m_tables.push_back({});
        table = &m_tables.back();
        table->name = cls.table;
    }
    table->classes.push_back(&cls);
    // Whether this class requires each of its columns (a member, a join column, or both).
    std::vector<std::pair<std::string, bool>> declared;
    // Collects per class, so that a column named by both a member and an association counts once
    // in declaredBy. It is required if either says so: an optional member with a required join
    // column gives one entry, true.
    auto declareHere = [&](const std::string &name, bool required) {
        for (auto &d : declared) {
            if (sameName(d.first, name)) {
                d.second = d.second || required;
                return;
            }
        }
        declared.emplace_back(name, required);
    };
    for (int i = 0; i < cls.columnCount; ++i) {
        const ColumnInfo &info = cls.columns[i];
        if (!info.stored() || (info.traits & SharedColumn)) {
            continue;
        }
        TableColumn &c = columnIn(*table, info.column);
        // The first member to map the column fixes its type and sizes; later classes on the same
        // table can only add the key mark and their say on required.
        if (!c.typed) {
            c.type = info.type;
            c.enumeration = info.enumeration;
            c.length = info.length;
            c.precision = info.precision;
            c.scale = info.scale;
            c.memo = (info.traits & Memo) != 0;
            c.typed = true;
        }
        c.key = c.key || info.isKey();
        declareHere(c.name, info.required());
    }
    // Join columns that no member maps take their type from the target's column once every table is known.
    for (int i = 0; i < cls.associationCount; ++i) {
        const AssociationInfo &a = cls.associations[i];
        TableColumn &c = columnIn(*table, a.joinColumn);
        declareHere(c.name, (a.joinColumnFlags & Required) != 0);
    }
    if (cls.classLevelColumn) {
        TableColumn &c = columnIn(*table, cls.classLevelColumn);
        // A column known only from the class itself has no declared type and is taken as Boolean.
        // Passing false below does not undo a requirement that a member already stated.
        if (!c.typed) {
            c.type = MemberType::Boolean;
            c.typed = true;
        }
        declareHere(c.name, false);
    }
    for (const auto &d : declared) {
        TableColumn &c = columnIn(*table, d.first);
        c.declaredBy += 1;
        c.requiredByAll = c.requiredByAll && d.second;
    }
    // Comes after all columns of the class are in place, since a key may name a join column or the
    // class-level one. The key is stored in the table's spelling.
    for (int i = 0; i < cls.uniqueKeyCount; ++i) {
        std::vector<std::string> key;
        for (const std::string &name : splitColumns(cls.uniqueKeys[i])) {
            const TableColumn *c = table->findColumn(name);
            if (!c) {
                throw MappingError(std::string("unique key of ") + cls.name + " names column " + name +
                                   ", which table " + table->name + " lacks");
            }
            key.push_back(c->name);
        }
        const bool known = std::any_of(table->uniqueKeys.begin(), table->uniqueKeys.end(), [&](const auto &k) {
            // The sizes are compared first because std::equal reads as many names from the second
            // key as the first one has. Order counts: A,B and B,A are two different keys.
            return k.size() == key.size() && std::equal(k.begin(), k.end(), key.begin(), sameName);
        });
        if (!known) {
            table->uniqueKeys.push_back(key);
        }
    }
}

// Doubles inner quotes as SQL demands: a"b becomes "a""b". Quoting also lets reserved words serve
// as names.
std::string SqliteSchema::quoted(const std::string &identifier)
{
    std::string q = "\"";
    for (char c : identifier) {
        q += c;
        if (c == '"') {
            q += '"';
        }
    }
    return q + "\"";
}

std::string SqliteSchema::columnType(const TableColumn &c)
{
    switch (c.type) {
    case MemberType::Int64:
        // Unlike INTEGER, a BIGINT primary key is not an alias of SQLite's rowid, so inserts have
        // to supply its value.
        return "BIGINT";
    case MemberType::Int32:
        return "INTEGER";
    case MemberType::String:
        return (c.memo || c.length <= 0) ? "TEXT" : "VARCHAR(" + std::to_string(c.length) + ")";
    case MemberType::Double:
    case MemberType::Extended:
        // Without a declared precision the scale is ignored; precision 15 and scale 2 give
        // NUMERIC(15,2).
        return c.precision > 0 ? "NUMERIC(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")"
                               : "DOUBLE PRECISION";
    case MemberType::Boolean:
        return "BOOLEAN";
    case MemberType::DateTime:
        return "TIMESTAMP";
    case MemberType::Date:
        return "DATE";
    case MemberType::Blob:
        return "BLOB";
    case MemberType::Enumeration:
        if (c.enumeration && c.enumeration->storage == EnumerationStorage::Integer) {
            return "INTEGER";
        }
        // Stored as characters, one wide unless a length is declared.
        return "CHAR(" + std::to_string(c.length > 0 ? c.length : 1) + ")";
    }
    return "TEXT";
}

std::vector<std::string> SqliteSchema::createStatements() const
{
    std::vector<std::string> statements;
    // Tables come before all indexes. Their own order is free, since SQLite does not look for the
    // referenced table when it creates a foreign key.
    for (const TableSchema &t : m_tables) {
        std::string sql = "CREATE TABLE " + quoted(t.name) + " (";
        for (const TableColumn &c : t.columns) {
            // Each column may end in a comma because the PRIMARY KEY clause always follows.
            sql += quoted(c.name) + " " + columnType(c) + (c.notNull ? " NOT NULL" : "") + ", ";
        }
        sql += "PRIMARY KEY (" + quoted(t.keyColumn().name) + ")";
        for (const TableForeignKey &fk : t.foreignKeys) {
            sql += ", CONSTRAINT " + quoted(fk.name) + " FOREIGN KEY (" + quoted(fk.column) + ") REFERENCES " +
                   quoted(fk.targetTable) + " (" + quoted(fk.targetColumn) + ")";
        }
        statements.push_back(sql + ")");
    }
    for (const TableSchema &t : m_tables) {
        // Numbered from 1 within each table, giving UK_TABLE_1, UK_TABLE_2.
        int n = 0;
        for (const auto &key : t.uniqueKeys) {
            std::string cols;
            for (const std::string &c : key) {
                cols += (cols.empty() ? "" : ", ") + quoted(c);
            }
            statements.push_back("CREATE UNIQUE INDEX " + quoted("UK_" + t.name + "_" + std::to_string(++n)) + " ON " +
                                 quoted(t.name) + " (" + cols + ")");
        }
    }
    for (const std::string &unique : m_extraUniqueColumns) {
        // Splits "TABLE.COLUMN" at the first dot, so the table name itself must not contain one.
        const auto dot = unique.find('.');
        statements.push_back("CREATE UNIQUE INDEX " + quoted("UK_" + unique.substr(0, dot) + "_" + unique.substr(dot + 1)) +
                             " ON " + quoted(unique.substr(0, dot)) + " (" + quoted(unique.substr(dot + 1)) + ")");
    }
    return statements;
}

// Replaces each {member} with its quoted column and copies the rest of the filter as it stands.
// Returns an empty text for a class without a filter, on which selectStatement leaves out WHERE.
std::string SqliteSchema::filterCondition(const ClassInfo &cls) const
{
    if (!cls.where) {
        return {};
    }
    std::string sql;
    for (const char *p = cls.where; *p; ++p) {
        if (*p != '{') {
            sql += *p;
            continue;
        }
        const char *end = std::strchr(p, '}');
        if (!end) {
            throw MappingError(std::string("unclosed brace in the filter of ") + cls.name);
        }
        const std::string member(p + 1, end);
        std::string column;
        MemberType type = MemberType::String;
        for (int i = 0; i < cls.columnCount && column.empty(); ++i) {
            const ColumnInfo &c = cls.columns[i];
            // A reference may use the property, the member or the member without its leading F, so
            // {Ativo} also finds FAtivo. The property is tested for null first, since a mapped
            // member may have none.
            if (c.stored() && ((c.property && sameName(c.property, member)) || sameName(c.member, member) ||
                               sameName(c.member, "F" + member))) {
                column = c.column;
                type = c.type;
            }
        }
        // Tried only when no member matched, as a class-level column has no entry in columns.
        if (column.empty() && cls.classLevelColumn && sameName(cls.classLevelColumn, member)) {
            column = cls.classLevelColumn;
            type = MemberType::Boolean;
        }
        if (column.empty()) {
            throw MappingError(std::string("the filter of ") + cls.name + " names member " + member + ", which it lacks");
        }
        // A null flag counts as false: COALESCE("ATIVO", 0) = 0 keeps rows where the bare
        // comparison would give null and drop them.
        sql += type == MemberType::Boolean ? "COALESCE(" + quoted(column) + ", 0)" : quoted(column);
        // The loop's own step then moves past the closing brace.
        p = end;
    }
    return sql;
}

std::string SqliteSchema::selectStatement(const ClassInfo &cls) const
{
    const TableSchema *t = tableOf(cls);
    if (!t) {
        throw MappingError(std::string(cls.name) + " has no table in this schema");
    }
    std::string cols;
    // Lists the columns of the whole table, including those that only other classes sharing it
    // declare; just the filter is specific to this class.
    for (const TableColumn &c : t->columns) {
        cols += (cols.empty() ? "" : ", ") + quoted(c.name);
    }
    std::string sql = "SELECT " + cols + " FROM " + quoted(t->name);
    const std::string filter = filterCondition(cls);
    if (!filter.empty()) {
        sql += " WHERE " + filter;
    }
    return sql;
}

} // namespace platform::orm
