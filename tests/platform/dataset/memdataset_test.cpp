/*
 * Exercises an in-memory table edited through a current-record cursor, the Qt item model over it,
 * and number formatting by pattern. Fields are added first and createDataSet follows; records then
 * go in through append or insert, the field setters and post. Until post, the values sit in a
 * pending record that field reads see but recordCount leaves out, and moving the cursor posts it.
 * Several tests share one five-field layout and read it by column index, so its order matters.
 */
#include "platform/dataset/MemDataset.h"
#include "platform/dataset/MemDatasetModel.h"
#include "platform/format.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform::dataset;

namespace {

// The label rows of the shelf-label window, as the windows define them.
void defineRows(MemDataset &ds)
{
    // The order fixes the column indexes used further down: 0 is the code, 2 the price, 3 the
    // quantity. The number after a String type is its longest text in characters; a longer one is
    // cut, not refused.
    ds.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    ds.addField(QStringLiteral("GTIN"), FieldType::String, 14);
    ds.addField(QStringLiteral("PRECO"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    ds.addField(QStringLiteral("QTD"), FieldType::Integer);
    ds.addField(QStringLiteral("NOME"), FieldType::String, 60);
    ds.createDataSet();
}

// Appends and posts one record, which stays the current one; GTIN and NOME are left null. The
// mixed-case names work because field lookup ignores case.
void addRow(MemDataset &ds, const QString &code, double price, int qty)
{
    ds.append();
    ds.fieldByName(QStringLiteral("codigointerno")).setAsString(code);
    ds.fieldByName(QStringLiteral("PRECO")).setAsFloat(price);
    ds.fieldByName(QStringLiteral("qtd")).setAsInteger(qty);
    ds.post();
}

} // namespace

TEST(MemDataset, FieldsByNameWithoutCaseAndStringsCutToSize)
{
    MemDataset ds;
    defineRows(ds);
    ds.append();
    // Eighteen digits go into a field of 14, so the last four, 2345, are dropped.
    ds.fieldByName(QStringLiteral("gtin")).setAsString(QStringLiteral("789123456789012345"));
    ds.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Café"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("GTIN")).asString(), QStringLiteral("78912345678901"));
    // A reader sees the record being inserted.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Café"));
    EXPECT_EQ(ds.recordCount(), 0);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
    // For an unknown name findField returns null, while fieldByName throws with the name in its
    // message.
    EXPECT_EQ(ds.findField(QStringLiteral("nada")), nullptr);
    try {
        ds.fieldByName(QStringLiteral("nada"));
        FAIL();
    } catch (const DatasetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Campo 'nada' não encontrado"));
    }
}

TEST(MemDataset, AppendPostsThePendingInsertAndNavigationPostsEdits)
{
    MemDataset ds;
    defineRows(ds);
    ds.append();
    ds.fieldByName(QStringLiteral("QTD")).setAsInteger(1);
    ds.append(); // posts the first
    ds.fieldByName(QStringLiteral("QTD")).setAsInteger(2);
    ds.first(); // posts the second
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 1);
    ds.next();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 2);
    EXPECT_FALSE(ds.eof());
    // eof turns true when next is tried from the last record, not on arriving there. The cursor
    // stays on that record, so the edit that follows still works on the quantity 2.
    ds.next();
    EXPECT_TRUE(ds.eof());
    ds.edit();
    ds.fieldByName(QStringLiteral("QTD")).setAsInteger(5);
    ds.cancel();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 2);
    ds.edit();
    ds.fieldByName(QStringLiteral("QTD")).setAsInteger(5);
    // Leaving the record posts the pending edit, where cancel dropped it before; without that
    // post, last would find 2 again instead of 5.
    ds.prior();
    ds.last();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 5);
}

TEST(MemDataset, EditingAnEmptyDatasetAppendsItsFirstRecord)
{
    MemDataset ds;
    ds.addField(QStringLiteral("MostraLinhas"), FieldType::String, 1);
    ds.createDataSet();
    // EditarDataSet chooses by state: an empty dataset gets a new record, a pending insert is left
    // as it is, and a posted record goes into edit. Calling it three times here therefore still
    // ends with one record.
    EditarDataSet(ds);
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds.fieldByName(QStringLiteral("MostraLinhas")).setAsString(QStringLiteral("S"));
    EditarDataSet(ds); // already inserting: stays so, value kept
    EXPECT_EQ(ds.fieldByName(QStringLiteral("MostraLinhas")).asString(), QStringLiteral("S"));
    ds.post();
    EditarDataSet(ds);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST(MemDataset, DeleteAndEmpty)
{
    MemDataset ds;
    defineRows(ds);
    ds.deleteRecord(); // nothing on an empty dataset
    addRow(ds, QStringLiteral("1"), 1, 1);
    addRow(ds, QStringLiteral("2"), 2, 1);
    addRow(ds, QStringLiteral("3"), 3, 1);
    ds.setRecNo(2);
    // Deleting the middle record puts the one after it, 3, under the cursor. Deleting that one, by
    // now the last, falls back to 1.
    ds.deleteRecord();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CodigoInterno")).asString(), QStringLiteral("3"));
    ds.deleteRecord();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CodigoInterno")).asString(), QStringLiteral("1"));
    ds.emptyDataSet();
    EXPECT_TRUE(ds.isEmpty());
    // Record numbers start at 1, so 0 means there is no current record. Reading a field then gives
    // an empty text rather than an error.
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CodigoInterno")).asString(), QString());
}

TEST(MemDataset, InsertEditAndDeleteInTheMiddleKeepEveryOtherRecordWhole)
{
    MemDataset ds;
    defineRows(ds);
    // Shows each record as code/price/quantity, with the price as display text. A null prints as
    // nothing, so a record with only its code reads "novo//". Rows here count from 0, while recNo
    // counts from 1.
    const auto linhas = [&ds] {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, 0).toString() + u'/' + ds.displayTextAt(r, 2) + u'/' + ds.valueAt(r, 3).toString();
        return out;
    };
    // Room for 100 records does not change the count: the listing below still shows just those
    // added.
    ds.reserve(100);
    for (int i = 1; i <= 4; ++i)
        addRow(ds, QString::number(i), i * 1.5, i);
    ds.setRecNo(3);
    // insert places the new record before the current one: with the cursor on 3, "novo" becomes
    // record 3 and the old third record moves to 4.
    ds.insert();
    ds.fieldByName(QStringLiteral("CodigoInterno")).setAsString(QStringLiteral("novo"));
    ds.post();
    EXPECT_EQ(ds.recNo(), 3);
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(QStringLiteral("QTD")).setAsInteger(20);
    ds.post();
    EXPECT_EQ(linhas(), QStringList({"1/1,50/1", "2/3,00/20", "novo//", "3/4,50/3", "4/6,00/4"}));
    ds.setRecNo(3);
    ds.deleteRecord();
    ds.first();
    ds.deleteRecord();
    EXPECT_EQ(linhas(), QStringList({"2/3,00/20", "3/4,50/3", "4/6,00/4"}));
    // Row 1, column 3 is the second record's quantity, changed without an edit and post around it.
    ds.setValueAt(1, 3, 7);
    EXPECT_EQ(linhas().at(1), QStringLiteral("3/4,50/7"));

    // Defined again with other fields, the dataset holds records of the new width.
    ds.close();
    // The dataset is closed before its fields are replaced, and createDataSet then starts with no
    // records, so no five-field row remains among the two-field ones.
    ds.clearFields();
    ds.addField(QStringLiteral("A"), FieldType::String, 5);
    ds.addField(QStringLiteral("B"), FieldType::Integer);
    ds.createDataSet();
    ds.appendRecord({QStringLiteral("x"), 1});
    // A list shorter than the fields fills the leading ones; B stays null, which reads as an
    // invalid QVariant.
    ds.appendRecord({QStringLiteral("y")});
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.valueAt(0, 1).toInt(), 1);
    EXPECT_EQ(ds.valueAt(1, 0).toString(), QStringLiteral("y"));
    EXPECT_FALSE(ds.valueAt(1, 1).isValid());
}

TEST(MemDataset, MovedRecordsAreAppendedAsCopiedOnes)
{
    // Whatever the values, moving them in gives what copying them in gives: the same record, or the same
    // error with the same record left being inserted.
    const QVector<QVector<QVariant>> casos = {
        {QStringLiteral("1"), QStringLiteral("7891000100103"), 12.5, 3, QStringLiteral("Café")},
        {QStringLiteral("123456789012345678901234"), QStringLiteral("78910001001031234"), QStringLiteral("1.234,5"),
         QStringLiteral("4"), QString()},
        {12, 7.5, 2, 2.6, QVariant()},
        {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("abc"), 1},
        {QStringLiteral("x"), QStringLiteral("y"), 1.0, QStringLiteral("z")},
        {QStringLiteral("x"), QStringLiteral("y"), std::numeric_limits<double>::infinity()},
        {QStringLiteral("a")},
        {QStringLiteral("a"), QStringLiteral("b"), 1.0, 1, QStringLiteral("c"), QStringLiteral("sobra")},
    };
    for (const auto &caso : casos) {
        MemDataset copiado, movido;
        defineRows(copiado);
        defineRows(movido);
        // Each stays empty when nothing is thrown, so a case that fails in only one of the two
        // datasets shows as differing messages.
        QString erroCopiado, erroMovido;
        try {
            copiado.appendRecord(caso);
        } catch (const platform::Exception &e) {
            erroCopiado = e.message();
        }
        try {
            // The temporary copy is an rvalue whose values may be taken over; caso itself stays
            // whole.
            movido.appendRecord(QVector<QVariant>(caso));
        } catch (const platform::Exception &e) {
            erroMovido = e.message();
        }
        EXPECT_EQ(erroMovido, erroCopiado);
        EXPECT_EQ(movido.state(), copiado.state());
        ASSERT_EQ(movido.recordCount(), copiado.recordCount());
        // Compared through the fields rather than by row, because a failed append leaves its
        // record pending and uncounted, and only the fields show it.
        for (int f = 0; f < copiado.fieldCount(); ++f) {
            EXPECT_EQ(movido.field(f).value(), copiado.field(f).value()) << f;
            // QVariants of different numeric types can compare equal, so an integer 3 against a
            // double 3.0 would pass without this check.
            EXPECT_EQ(movido.field(f).value().typeId(), copiado.field(f).value().typeId()) << f;
        }
    }
}

TEST(MemDataset, ConversionsAndErrors)
{
    MemDataset ds;
    defineRows(ds);
    ds.append();
    ds.fieldByName(QStringLiteral("PRECO")).setAsString(QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(ds.fieldByName(QStringLiteral("PRECO")).asFloat(), 12.5);
    // A failed conversion must leave the field null, which then reads as the integer 0.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("QTD")).setAsString(QStringLiteral("abc")), platform::ConversionError);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("QTD")).isNull());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 0);
    ds.fieldByName(QStringLiteral("GTIN")).setAsFloat(7891.0);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("GTIN")).asString(), QStringLiteral("7891"));
    // Cancelling drops the pending record. With no insert or edit under way, both post and a field
    // write are refused.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_THROW(ds.post(), DatasetError);
    EXPECT_THROW(ds.fieldByName(QStringLiteral("QTD")).setAsInteger(1), DatasetError);
}

TEST(MemDataset, DisabledControlsHoldSignalsBackUntilTheLastEnable)
{
    MemDataset ds;
    defineRows(ds);
    int scroll = 0, reset = 0;
    QObject::connect(&ds, &MemDataset::afterScroll, [&] { ++scroll; });
    QObject::connect(&ds, &MemDataset::reset, [&] { ++reset; });
    // Disabling nests: two calls need two enables, so the first enable emits nothing. The second
    // sends one afterScroll and one reset for all ten records together.
    ds.disableControls();
    ds.disableControls();
    for (int i = 0; i < 10; ++i)
        addRow(ds, QString::number(i), i, 1);
    ds.enableControls();
    EXPECT_EQ(scroll, 0);
    ds.enableControls();
    EXPECT_EQ(scroll, 1);
    EXPECT_EQ(reset, 1);
    ds.next();
    EXPECT_EQ(scroll, 1); // already at the last record
    ds.first();
    EXPECT_EQ(scroll, 2);
}

TEST(MemDatasetModel, GridShowsDisplayTextAndWritesEdits)
{
    MemDataset ds;
    defineRows(ds);
    ds.fieldByName(QStringLiteral("PRECO")).setDisplayLabel(QStringLiteral("Preço"));
    ds.fieldByName(QStringLiteral("GTIN")).setVisible(false);
    MemDatasetModel model(&ds);
    addRow(ds, QStringLiteral("10"), 1234.5, 2);
    ASSERT_EQ(model.rowCount(), 1);
    // The hidden GTIN takes no column, so PRECO is model column 1 and QTD column 2, each one less
    // than its field index.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Preço"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("1.234,50"));
    EXPECT_TRUE(model.setData(model.index(0, 2), QStringLiteral("7")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 7);
    // The text has to convert to the field's type; "x" is no integer, so the write is refused and
    // the 7 stays.
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("x")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("QTD")).asInteger(), 7);
    addRow(ds, QStringLiteral("11"), 1, 1);
    QList<int> current;
    QObject::connect(&model, &MemDatasetModel::currentRowChanged, [&](int row) { current << row; });
    // The cursor is on the second record after the append, so this move is reported once, as row
    // 0. Selecting a row in the model below moves the cursor the other way.
    ds.first();
    ASSERT_EQ(current, QList<int>{0});
    model.setCurrentRow(1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CodigoInterno")).asString(), QStringLiteral("11"));
}

TEST(FormatFloat, PatternsAsGridsAndReportsDeclareThem)
{
    struct Case
    {
        const char *pattern;
        double value;
        const char *text;
    };
    // In a pattern the comma groups thousands and the point marks decimals, but the text comes out
    // with the two swapped. A 0 always prints a digit and a # only a needed one: 2.5 gives 2,500
    // under 0.000 but 2,5 under #,##0.###. The part after a semicolon formats negatives and
    // replaces the minus sign, and quoted text is copied as it stands.
    const Case cases[] = {
        {"#,##0.00", 1234.5, "1.234,50"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234567.891, "-1.234.567,89"},
        {"#,##0.00", 0.005, "0,01"},
        {"0.000", 2.5, "2,500"},
        {"#,##0.###", 2.5, "2,5"},
        {"#,##0.###", 2, "2"},
        {"R$ #,##0.00", 19.9, "R$ 19,90"},
        {"#.00", 0.5, ",50"},
        {"000", 7, "007"},
        {"#,##0.00;(#,##0.00)", -3, "(3,00)"},
        {"\"R$\" 0.00 \"/kg\"", 3.456, "R$ 3,46 /kg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::formatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern << " " << c.value;
}
