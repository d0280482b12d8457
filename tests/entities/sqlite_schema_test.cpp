// The whole model proved on SQLite: the schema of every registered class of the "TABELAS" model, one row per
// class written and read back with every column, the filters, and the foreign keys.
#include "entities/ClassBase/registers_and_code_tables.h"
#include "entities/ClassTarnel/finance.h"
#include "entities/Model.h"
#include "platform/orm/Registry.h"
#include "platform/orm/SqliteSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>

using namespace platform::orm;

namespace {

// The schema works with std::string and Qt SQL with QString. The conversion reads the bytes as
// UTF-8.
QString q(const std::string &text) { return QString::fromStdString(text); }

// The tests of this fixture share one database in memory and keep their rows apart by key: the
// round trip starts at 1, the filter test at 100001 and the foreign key test at 200001. The rows
// of the round trip stay in place because the foreign key test needs them.
class SqliteModel : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto &registry = entityRegistry();
        registry.clear();
        entities::registrarModelo();
        // Copied, because the registry is emptied on the next line. The copy holds pointers to the
        // class metadata, not the metadata itself.
        classes = new std::vector<const ClassInfo *>(registry.classes());
        registry.clear();
        schema = new SqliteSchema(*classes, "TABELAS");
        {
            // The handle lives only in this block, while the connection stays registered under its
            // name. An in-memory database lasts as long as its connection is open, so all tests
            // have to come back to this one.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("entities"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            ASSERT_TRUE(db.open());
        }
        for (const std::string &sql : schema->createStatements()) {
            QSqlQuery query(database());
            if (!query.exec(q(sql))) {
                // Errors are collected and reported by the first test, so one bad statement
                // neither stops the setup nor hides the others.
                createErrors.push_back(sql + " -> " + query.lastError().text().toStdString());
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete schema;
        delete classes;
        // Qt warns about a connection that is still in use when it is removed, so no handle may be
        // kept beyond a test.
        QSqlDatabase::removeDatabase(QStringLiteral("entities"));
    }
    // Fetches the open connection by name for each use. Callers don't store the handle, which
    // keeps the final removal possible.
    static QSqlDatabase database() { return QSqlDatabase::database(QStringLiteral("entities")); }

    static void exec(const QString &sql)
    {
        QSqlQuery query(database());
        // A failed ASSERT marks the test as failed but only leaves this helper, so the calling
        // test goes on.
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // A value for a column of the row numbered `seed`: of the column's type, within its size, different for
    // other rows and columns.
    static QVariant valueFor(const TableColumn &c, int seed, int index)
    {
        // Used for shortened texts and for blobs. The two factors keep neighbouring rows and
        // columns apart even when only the last few digits are kept.
        const qlonglong mixed = static_cast<qlonglong>(seed) * 97 + index * 7919;
        switch (c.type) {
        case MemberType::Int64:
            // A key is the bare seed, so tests can search for rows by number. Other columns add
            // their position: seed 11 in column 3 gives 11003.
            return c.key ? QVariant(qlonglong(seed)) : QVariant(qlonglong(seed) * 1000 + index);
        case MemberType::Int32:
            return c.key ? QVariant(seed) : QVariant(seed * 100 + index);
        case MemberType::String: {
            if (c.key) {
                return QString::number(seed);
            }
            // The accented letters check the text encoding along the way. Seed 11 in column 3
            // gives "v11 ação 3", ten characters.
            QString text = QStringLiteral("v%1 ação %2").arg(seed).arg(index);
            if (c.length > 0 && text.size() > c.length) {
                // Too long for the column, so the number is written in base 36 and cut from the
                // left. Seed 11 in column 3 mixes to 24824, which is "j5k", and a column of length
                // 2 gets "5k". The right end is kept because it changes most between rows.
                text = QString::number(mixed, 36).right(c.length);
            }
            return text;
        }
        case MemberType::Double:
        case MemberType::Extended:
            // Quarters have an exact binary form, so the value can be compared for equality after
            // reading it back.
            return double(seed) + index / 4.0;
        case MemberType::Boolean:
            return (seed + index) % 2;
        case MemberType::DateTime:
            // Dates are written as numbers of days. The half adds a time of day here, and the Date
            // case below has none.
            return 45000.5 + seed;
        case MemberType::Date:
            return 45000.0 + seed;
        case MemberType::Blob:
            // The length is given because the text starts with a zero byte, at which a plain C
            // string would end. Zero and 0xFF show that blobs are not handled as text.
            return QByteArray("\x00\xff<xml/>", 8) + QByteArray::number(mixed);
        case MemberType::Enumeration: {
            // The remainder always selects an existing member, so any seed gives a value the
            // enumeration knows.
            const char *stored = c.enumeration->storedValues[seed % c.enumeration->memberCount];
            if (c.enumeration->storage == EnumerationStorage::Integer) {
                return QString::fromUtf8(stored).toInt();
            }
            return QString::fromUtf8(stored);
        }
        }
        return {};
    }

    // The values of one row; join columns point at the first row of their target table.
    static std::vector<QVariant> rowFor(const TableSchema &t, int seed)
    {
        std::vector<QVariant> values;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const TableColumn &c = t.columns[i];
            QVariant v = valueFor(c, seed, static_cast<int>(i));
            for (const TableForeignKey &fk : t.foreignKeys) {
                // A key that is also a join column keeps its own seed. Otherwise all rows of the
                // table would get the same key.
                if (fk.column == c.name && !c.key) {
                    const TableSchema *target = tableNamed(fk.targetTable);
                    const TableColumn *referenced = target->findColumn(fk.targetColumn);
                    // Computes what the target's first row holds in the referenced column, without
                    // asking the database. It works for keys and for other referenced columns such
                    // as SIGLA, because that row is built by the same function with the same seed
                    // and position.
                    v = valueFor(*referenced, firstSeed(*target), static_cast<int>(referenced - target->columns.data()));
                }
            }
            if (QString::fromStdString(c.name).compare(QStringLiteral("EXCLUIDO"), Qt::CaseInsensitive) == 0) {
                v = 0; // not deleted: the row is visible through its class's filter
            }
            values.push_back(v);
        }
        return values;
    }

    static const TableSchema *tableNamed(const std::string &name)
    {
        for (const TableSchema &t : schema->tables()) {
            if (t.name == name) {
                return &t;
            }
        }
        return nullptr;
    }
    // Derived from the position in the schema's list, so the third table starts at 21. The
    // reference must point into that very list, since the position of a copy would be meaningless.
    // The step of ten leaves room for one row per class on a shared table.
    static int firstSeed(const TableSchema &t) { return static_cast<int>(&t - schema->tables().data()) * 10 + 1; }

    // Returns failure instead of asserting, because one test expects the database to refuse a row.
    // `values` must follow the order of `t.columns`, as they are bound by position.
    static bool insert(const TableSchema &t, const std::vector<QVariant> &values, QString *error = nullptr)
    {
        QString cols, marks;
        for (const TableColumn &c : t.columns) {
            cols += (cols.isEmpty() ? "" : ", ") + q(SqliteSchema::quoted(c.name));
            marks += marks.isEmpty() ? "?" : ", ?";
        }
        QSqlQuery query(database());
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(SqliteSchema::quoted(t.name)), cols, marks));
        for (const QVariant &v : values) {
            query.addBindValue(v);
        }
        const bool ok = query.exec();
        if (error) {
            *error = query.lastError().text();
        }
        return ok;
    }

    static inline std::vector<const ClassInfo *> *classes = nullptr;
    static inline SqliteSchema *schema = nullptr;
    static inline std::vector<std::string> createErrors;
};

// Compares by the type of the column, since SQLite hands values back in its own storage types. A
// null only equals a null.
bool sameValue(MemberType type, const QVariant &written, const QVariant &read)
{
    if (read.isNull()) {
        return written.isNull();
    }
    switch (type) {
    case MemberType::Double:
    case MemberType::Extended:
    case MemberType::DateTime:
    case MemberType::Date:
        // Exact equality is intended: valueFor only makes halves, quarters and whole numbers here.
        return written.toDouble() == read.toDouble();
    case MemberType::Blob:
        return written.toByteArray() == read.toByteArray();
    case MemberType::String:
        return written.toString() == read.toString();
    default:
        // For integers, booleans and enumerations. The number alone is not enough, because
        // different texts such as "A" and "B" both convert to 0, so the text has to agree too.
        return written.toLongLong() == read.toLongLong() && written.toString() == read.toString();
    }
}

} // namespace

TEST_F(SqliteModel, EveryRegisteredTablesClassGetsItsTableWithoutError)
{
    // The errors gathered while the tables were created, each reported as a failure of its own.
    for (const std::string &e : createErrors) {
        ADD_FAILURE() << e;
    }
    int tabelas = 0;
    for (const ClassInfo *c : *classes) {
        if (c->hasTable() && c->inModel("TABELAS")) {
            ++tabelas;
            const TableSchema *t = schema->tableOf(*c);
            ASSERT_NE(t, nullptr) << c->name;
            QSqlQuery query(database());
            // Running the statement shows that its table, columns and filter exist in the
            // database, even without any rows.
            EXPECT_TRUE(query.exec(q(schema->selectStatement(*c)))) << c->name << ": " << query.lastError().text().toStdString();
        } else {
            EXPECT_EQ(schema->tableOf(*c), nullptr) << c->name;
        }
    }
    EXPECT_EQ(tabelas, 475); // 486 classes of the model less the eleven declared only
    // As many tables as classes: in this model no two classes share a table.
    EXPECT_EQ(schema->tables().size(), 475u);
    EXPECT_EQ(database().tables().size(), static_cast<qsizetype>(schema->tables().size()));
}

TEST_F(SqliteModel, OneRowPerClassRoundTripsWithEveryColumnAndItsForeignKeysHold)
{
    // The tables are filled in schema order, so a row may point at a table that is still empty.
    // Enforcement is off while writing, and the check at the end covers all rows at once.
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const TableSchema &t : schema->tables()) {
        for (std::size_t k = 0; k < t.classes.size(); ++k) {
            const int seed = firstSeed(t) + static_cast<int>(k);
            const std::vector<QVariant> row = rowFor(t, seed);
            QString error;
            ASSERT_TRUE(insert(t, row, &error)) << t.classes[k]->name << ": " << error.toStdString();

            const TableColumn &key = t.keyColumn();
            const std::size_t keyIndex = static_cast<std::size_t>(&key - t.columns.data());
            QSqlQuery query(database());
            // The statement already ends with the filter's condition if the class has one, so the
            // key is added with AND in that case and with WHERE otherwise.
            query.prepare(q(schema->selectStatement(*t.classes[k]) + (t.classes[k]->where ? " AND " : " WHERE ") +
                            SqliteSchema::quoted(key.name) + " = ?"));
            query.addBindValue(row[keyIndex]);
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
            // No row here would mean that the class's own filter hides it, or that the key was not
            // stored as written.
            ASSERT_TRUE(query.next()) << t.classes[k]->name;
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                // Values are matched by position, so the select statement has to list the columns
                // in the order of `t.columns`.
                EXPECT_TRUE(sameValue(t.columns[i].type, row[i], query.value(static_cast<int>(i))))
                    << t.classes[k]->name << "." << t.columns[i].name << ": wrote " << row[i].toString().toStdString()
                    << ", read " << query.value(static_cast<int>(i)).toString().toStdString();
            }
        }
    }
    // Every row written with its associations set points at rows that exist.
    QSqlQuery check(database());
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA foreign_key_check")));
    int violations = 0;
    while (check.next()) {
        ADD_FAILURE() << "foreign key of " << check.value(0).toString().toStdString() << " -> "
                      << check.value(2).toString().toStdString();
        // Stops at the eleventh violation, as one mistake in the schema can produce hundreds.
        if (++violations > 10) {
            break;
        }
    }
}

TEST_F(SqliteModel, FiltersLeaveOutDeletedRowsAndKeepRowsNeverFlagged)
{
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    int filtered = 0;
    for (const ClassInfo *c : *classes) {
        if (!c->where || !schema->tableOf(*c)) {
            continue;
        }
        ++filtered;
        const TableSchema &t = *schema->tableOf(*c);
        const TableColumn *flag = t.findColumn("EXCLUIDO");
        ASSERT_NE(flag, nullptr) << c->name;
        const std::size_t flagIndex = static_cast<std::size_t>(flag - t.columns.data());
        // Deleted, not deleted, and never flagged, in the order of the seeds below.
        const QVariant flags[] = {QVariant(1), QVariant(0), QVariant()};
        const int seeds[] = {100001, 100002, 100003};
        for (int i = 0; i < 3; ++i) {
            std::vector<QVariant> row = rowFor(t, seeds[i]);
            // Has to come after rowFor, which sets the flag to 0 in every row.
            row[flagIndex] = flags[i];
            QString error;
            ASSERT_TRUE(insert(t, row, &error)) << c->name << ": " << error.toStdString();
        }
        const TableColumn &key = t.keyColumn();
        QSqlQuery query(database());
        // AND is right without a further test because classes without a filter were skipped above.
        // The lower limit keeps out the row left by the round trip.
        ASSERT_TRUE(query.exec(q(schema->selectStatement(*c) + " AND " + SqliteSchema::quoted(key.name) +
                                 " >= 100001 ORDER BY " + SqliteSchema::quoted(key.name))))
            << c->name << ": " << query.lastError().text().toStdString();
        std::vector<qlonglong> keys;
        const int keyIndex = static_cast<int>(&key - t.columns.data());
        while (query.next()) {
            keys.push_back(query.value(keyIndex).toLongLong());
        }
        // The row flagged 1 is gone. The one with a null flag stays, because the filter reads null
        // as 0.
        EXPECT_EQ(keys, (std::vector<qlonglong>{100002, 100003})) << c->name;
    }
    // The same number as in the whole model, so no filtered class escaped by being outside
    // "TABELAS".
    EXPECT_EQ(filtered, 27);
}

TEST_F(SqliteModel, ForeignKeysHoldForEveryAssociationAndRejectARowPointingNowhere)
{
    // Per table, in a transaction that is rolled back: its rows replaced by one whose associations are all
    // set (no violation), then by one whose first association points nowhere (exactly one violation).
    int checked = 0;
    for (const TableSchema &t : schema->tables()) {
        if (t.foreignKeys.empty()) {
            continue;
        }
        // Such a table can't be tested this way: its row would point at the table's own first row,
        // which the DELETE below removes.
        const bool selfReference = std::any_of(t.foreignKeys.begin(), t.foreignKeys.end(),
                                               [&](const TableForeignKey &fk) { return fk.targetTable == t.name; });
        if (selfReference) {
            continue;
        }
        const QString table = q(SqliteSchema::quoted(t.name));
        auto violations = [&] {
            QSqlQuery check(database());
            EXPECT_TRUE(check.exec(QStringLiteral("PRAGMA foreign_key_check(%1)").arg(table)));
            int n = 0;
            while (check.next()) {
                ++n;
            }
            return n;
        };
        // The rolled back transaction gives each table its rows back, which later tables need as
        // targets. The targets are the rows of the round trip test, so that test must have run
        // before this one on the same database.
        exec(QStringLiteral("BEGIN"));
        // SQLite switches this off again at the end of each transaction, so it has to be set
        // within every one.
        exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        std::vector<QVariant> row = rowFor(t, 200001);
        QString error;
        EXPECT_TRUE(insert(t, row, &error)) << t.name << ": " << error.toStdString();
        EXPECT_EQ(violations(), 0) << t.name;

        // Removes the intact row too, so that the broken one is alone and the count below belongs
        // to it.
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        const TableColumn *join = t.findColumn(t.foreignKeys.front().column);
        const std::size_t joinIndex = static_cast<std::size_t>(join - t.columns.data());
        // Only the first association is broken, and the others keep valid targets, which is why
        // exactly one violation is expected. The number is far above every key in use.
        row[joinIndex] = join->type == MemberType::String ? QVariant(QStringLiteral("nenhum")) : QVariant(qlonglong(987654321));
        EXPECT_TRUE(insert(t, row, &error)) << t.name << ": " << error.toStdString();
        EXPECT_EQ(violations(), 1) << t.name << "." << join->name;
        exec(QStringLiteral("ROLLBACK"));
        ++checked;
    }
    // Guards against a run in which nearly all tables were skipped.
    EXPECT_GT(checked, 200);

    // With foreign keys enforced, the database itself refuses such a row.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    const TableSchema *detalhe = tableNamed("BORDERO_DETALHE");
    ASSERT_NE(detalhe, nullptr);
    std::vector<QVariant> row = rowFor(*detalhe, 200003);
    for (const TableForeignKey &fk : detalhe->foreignKeys) {
        row[static_cast<std::size_t>(detalhe->findColumn(fk.column) - detalhe->columns.data())] = qlonglong(987654321);
    }
    QString error;
    // The insert runs outside a transaction, so the constraint is checked at once and the
    // statement itself fails.
    EXPECT_FALSE(insert(*detalhe, row, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("FOREIGN KEY constraint failed"))) << error.toStdString();
    // The connection is shared, so the setting goes back to what the other tests work with.
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

TEST(SqliteSchemaSharedTables, ClassesOnOneTableGiveOneTableWithTheUnionOfTheirColumns)
{
    std::vector<const ClassInfo *> all;
    for (const UnitInfo *u : entities::units()) {
        // Takes every declared class straight from the units, including the ones that are never
        // registered.
        all.insert(all.end(), u->classes, u->classes + u->classCount);
    }
    const SqliteSchema schema(all, "DEFAULT");
    const TableSchema *items = nullptr;
    for (const TableSchema &t : schema.tables()) {
        if (t.name == "ORCAMENTO_PEDIDO_VENDA_DET") {
            items = &t;
        }
    }
    ASSERT_NE(items, nullptr);
    // Two classes are needed here, since with one the rule checked below would always hold
    // trivially.
    ASSERT_EQ(items->classes.size(), 2u); // TVendaDet and TOrcamentoPedidoVendaDet
    for (const TableColumn &c : items->columns) {
        // A shared column may be NOT NULL only if each class on the table requires it. Otherwise a
        // class that treats it as optional could not store its rows.
        bool requiredByBoth = true;
        for (const ClassInfo *cls : items->classes) {
            bool required = false;
            for (int i = 0; i < cls->columnCount; ++i) {
                if (cls->columns[i].stored() && QString::fromUtf8(cls->columns[i].column).compare(q(c.name), Qt::CaseInsensitive) == 0) {
                    // Collected with "or", since one class can map a column more than once,
                    // through members or through an association. One mapping that requires it is
                    // enough.
                    required = required || cls->columns[i].required();
                }
            }
            for (int i = 0; i < cls->associationCount; ++i) {
                if (QString::fromUtf8(cls->associations[i].joinColumn).compare(q(c.name), Qt::CaseInsensitive) == 0) {
                    required = required || (cls->associations[i].joinColumnFlags & Required);
                }
            }
            requiredByBoth = requiredByBoth && required;
        }
        // The key is NOT NULL in any case, whatever the flags of the single classes say.
        EXPECT_EQ(c.notNull, c.key || requiredByBoth) << c.name;
    }

    // A name of its own keeps this connection apart from the one of the fixture, which would be
    // replaced under an equal name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("default-model"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    for (const std::string &sql : schema.createStatements()) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(q(sql))) << sql << ": " << query.lastError().text().toStdString();
    }
    db.close();
    // Drops the last handle before the connection is removed, as Qt would otherwise report it as
    // still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("default-model"));
}

TEST(SqliteSchemaText, KeysRequiredColumnsUniqueKeysAndForeignKeys)
{
    // The detail class comes together with the classes it refers to, so that its foreign keys have
    // tables to reference.
    const ClassInfo *classes[] = {&ClassTarnel::TBorderoDetalhe::Metadata(), &ClassTarnel::TBordero::Metadata(),
                                  &ClassTarnel::TFinParcela::Metadata(), &ClassBase::TCategoria::Metadata()};
    const SqliteSchema schema(std::vector<const ClassInfo *>(std::begin(classes), std::end(classes)), "TABELAS");
    const auto statements = schema.createStatements();
    const std::string *detalhe = nullptr;
    for (const std::string &s : statements) {
        // Matches only at the start of the statement, so other statements that mention the table
        // are passed over.
        if (s.rfind("CREATE TABLE \"BORDERO_DETALHE\"", 0) == 0) {
            detalhe = &s;
        }
    }
    ASSERT_NE(detalhe, nullptr);
    EXPECT_NE(detalhe->find("\"ID\" BIGINT NOT NULL"), std::string::npos) << *detalhe;
    // The comma directly after the type is part of the check: an optional column must carry no NOT
    // NULL.
    EXPECT_NE(detalhe->find("\"TOTAL_PARCELA\" NUMERIC(18,6), "), std::string::npos) << *detalhe;
    EXPECT_NE(detalhe->find("\"ID_BORDERO\" BIGINT NOT NULL"), std::string::npos) << *detalhe;
    EXPECT_NE(detalhe->find("PRIMARY KEY (\"ID\")"), std::string::npos) << *detalhe;
    EXPECT_NE(detalhe->find("CONSTRAINT \"FK_BORDERO_DETALHE_1\" FOREIGN KEY (\"ID_BORDERO\") REFERENCES \"BORDERO\" (\"ID\")"),
              std::string::npos)
        << *detalhe;
    EXPECT_EQ(detalhe->find("ON DELETE"), std::string::npos); // a Remove cascade is never the database's
    EXPECT_NE(std::find(statements.begin(), statements.end(),
                        "CREATE UNIQUE INDEX \"UK_BORDERO_DETALHE_1\" ON \"BORDERO_DETALHE\" (\"ID_PARCELA_RECEBER\")"),
              statements.end());
    // The filter text "{excluido} =false" has its member replaced by the quoted column within
    // COALESCE. A row whose flag was never set thus counts as not deleted.
    EXPECT_EQ(schema.filterCondition(ClassBase::TCategoria::Metadata()), "COALESCE(\"Excluido\", 0) =false");
}

// ESTADOS declares SIGLA unique, and the associations of the transport documents reference SIGLA: the declared key
// is the index they rely on, with no second one on the same column.
TEST_F(SqliteModel, TheStatesTableHasItsTwoDeclaredUniqueIndexesAndNoOther)
{
    std::vector<std::string> indexes;
    for (const std::string &s : schema->createStatements()) {
        // The quotes and blanks around the name prevent a match with a table whose name merely
        // contains ESTADOS.
        if (s.rfind("CREATE UNIQUE INDEX", 0) == 0 && s.find(" ON \"ESTADOS\" ") != std::string::npos) {
            indexes.push_back(s);
        }
    }
    const std::vector<std::string> expected = {"CREATE UNIQUE INDEX \"UK_ESTADOS_1\" ON \"ESTADOS\" (\"SIGLA\")",
                                               "CREATE UNIQUE INDEX \"UK_ESTADOS_2\" ON \"ESTADOS\" (\"CODIGO\")"};
    // Compares number, text and order, so an additional index on SIGLA would make the test fail.
    EXPECT_EQ(indexes, expected);
}
