// Edge cases of the Filizola, Urano, Urano (S), Urano URF32 and Ramuza files: price fields, sale types the
// models cannot express, the Urano separator option, empty texts, the Urano frame and progress reports.
#include "scale/BrsCargaBal.h"
#include "scale/UranoRecords.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;

namespace {

// Prices are checked directly through the two urano functions; everything else goes through
// GerarArquivos, with the expected text spelled out here instead of in folders. itemFile is the
// shortcut for a single item: it configures a fresh TBrsCargaBal, runs it and returns the bytes of
// the first file listed. Tests needing several items, a progress callback or a look at the folder
// after a refusal do those steps themselves. Offsets passed to substr count from 0, and raw
// currency counts ten-thousandths.
Currency raw(std::int64_t r) { return Currency::fromRaw(r); }

TEST(UranoPrice, PatternWithSeparator)
{
    struct Case { std::int64_t raw; char sep; const char *want; };
    // Cents are rounded half away from zero: 23450 is 2.345 and gives 2,35, while 23449 gives
    // 2,34, and -50 becomes -0,01. Six integer digits are a minimum, not a limit, so 999999.995
    // rounds up to a seventh digit. The minus sign comes in addition to the padded digits, making
    // ten characters.
    const Case cases[] = {
        {35000, ',', "000003,50"},      {35000, '.', "000003.50"},   {23450, ',', "000002,35"},
        {23449, ',', "000002,34"},      {50, ',', "000000,01"},      {49, ',', "000000,00"},
        {-50, ',', "-000000,01"},       {-15000, ',', "-000001,50"}, {12345670000, ',', "1234567,00"},
        {9999999950, ',', "1000000,00"}, {0, '.', "000000.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(urano::precoUrano(raw(c.raw), c.sep), c.want) << c.raw;
}

TEST(UranoPrice, URF32Pattern)
{
    struct Case { std::int64_t raw; const char *want; };
    // Always nine characters, padded with blanks on the left, with a comma both between thousands
    // and before the cents. Longer results lose their end: 1,000,000.00 would be 1,000,000,00 and
    // keeps 1,000,000, without cents. Rounding comes before grouping, so 999.995 turns into
    // 1,000,00.
    const Case cases[] = {
        {5000, "     0,50"},        {125000, "    12,50"},     {12345000, " 1,234,50"},
        {10000000000, "1,000,000"}, {9999950, " 1,000,00"},   {-12345000, "-1,234,50"},
        {-15000, "    -1,50"},      {0, "     0,00"},          {9999949, "   999,99"},
        {1234567890000, "123,456,7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(urano::precoURF32(raw(c.raw)), c.want) << c.raw;
}

// One item through a model; the bytes of its item file.
std::string itemFile(TBrsCargaBalModelo modelo, const TBrsCargaBalItem &modeloItem, QChar separador = u',')
{
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = modelo;
    carga.SeparadorDecimalUrano = separador;
    carga.Produtos.New() = modeloItem;
    carga.GerarArquivos(out.path());
    // Relies on the item file being first in the save order. The bytes are read before the
    // temporary folder is removed at the end of the function.
    return readFile(carga.ArquivosGerados().first());
}

TEST(ScaleModelEdges, UranoMainRecordOfTheExampleItem)
{
    TBrsCargaBalItem item;
    item.Codigo = 42;
    item.Tipo = tpvUnidade;
    item.Descricao = QStringLiteral("AGUA");
    item.ValorVenda = raw(35000);
    // The control bytes form a literal of their own, since a hex escape would otherwise swallow
    // the digits of the code after it. Then come five code digits and U, the text padded to 20,
    // the nine-character price and a five-character tail: 42 bytes.
    std::string fields = std::string("\x0A\x02", 2) + "00042U" + "AGUA" + std::string(16, ' ') + "000003,50" + "0000D";
    int sum = 0;
    // The sum starts at the very first byte, 0A, and includes the final D. For this item it is
    // 1837, written as 072D. Going through unsigned char keeps bytes above 7F from counting as
    // negative.
    for (unsigned char c : fields)
        sum += c;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", sum);
    EXPECT_EQ(itemFile(modUrano, item), fields + hex + "\x03\r\n");
    // The 42 bytes summed, four hex digits and the closing 03 make 47; the line end is not
    // counted.
    EXPECT_EQ(fields.size() + 5, 47u);
}

TEST(ScaleModelEdges, SaleTypesTheModelsCannotExpressAreRefused)
{
    for (TBrsCargaBalModelo modelo : {modFilizola, modUrano, modUranoS, modUranoURF32, modRamuza}) {
        for (TBrsCargaBalTipoVenda tipo : {tpvEAN13, tpvEAN13Und}) {
            QTemporaryDir out;
            TBrsCargaBal carga;
            carga.Modelo = modelo;
            // A valid item goes first, so a writer that checked types only on reaching each item
            // would already have produced output before the refusal.
            carga.Produtos.New().Descricao = QStringLiteral("ARROZ");
            TBrsCargaBalItem &item = carga.Produtos.New();
            item.Codigo = 55;
            item.Descricao = QStringLiteral("OVOS");
            item.Tipo = tipo;
            try {
                carga.GerarArquivos(out.path());
                ADD_FAILURE() << carga.ModeloStr().toStdString() << " accepted sale type " << int(tipo);
            } catch (const EBrsCargaBal &e) {
                // The message has to name both the offending item and the model, so the user can
                // tell which product to correct.
                EXPECT_TRUE(e.message().contains(QStringLiteral("OVOS"))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(carga.ModeloStr())) << e.message().toStdString();
            }
            // Nothing is written, not even the first item's record.
            EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_TRUE(carga.ArquivosGerados().isEmpty());
        }
    }
}

TEST(ScaleModelEdges, UranoSeparatorIsCommaOrPoint)
{
    TBrsCargaBalItem item;
    item.ValorVenda = raw(35000);
    EXPECT_NE(itemFile(modUrano, item).find("000003,50"), std::string::npos);
    EXPECT_NE(itemFile(modUrano, item, u'.').find("000003.50"), std::string::npos);
    // Urano (S) writes the full stop whatever the option says.
    const std::string s = itemFile(modUranoS, item, u',');
    // The price of an Urano (S) record starts at offset 39.
    EXPECT_EQ(s.substr(39, 9), "000003.50");
    // The last of these is the Arabic decimal separator, which lies outside Latin-1; the failure
    // text therefore prints the code number, not the character.
    for (QChar bad : {QChar(u';'), QChar(u' '), QChar(u'٫')}) {
        try {
            itemFile(modUrano, item, bad);
            ADD_FAILURE() << "separator " << int(bad.unicode()) << " accepted";
        } catch (const EBrsCargaBal &e) {
            EXPECT_EQ(e.message(), QStringLiteral("O separador decimal da balança Urano deve ser vírgula ou ponto."));
        }
    }
}

TEST(ScaleModelEdges, EmptyTextsAreBlankFields)
{
    TBrsCargaBalItem item; // weighed, code 0, no description, no recipe, no department, no nutrition
    struct Case { TBrsCargaBalModelo modelo; std::string want; };
    // The Ramuza text adds up to 194 bytes with its line end, the stride the two tests below use.
    // Its middle part is eight numbered slots of ten characters, 01 to 08, which are present even
    // when there is nothing to put in them.
    const Case cases[] = {
        {modFilizola, "000000P" + std::string(22, ' ') + "0000000000" + std::string(126, ' ') + "0000\r\n"},
        {modUranoURF32, "     0*0" + std::string(20, ' ') + "     0,00    0D\r\n"},
        {modRamuza, "0001A0" + std::string(16, '0') + std::string(13, '0') + "0000000" + "01000000000200000000"
                        + "03000000000400000000" + "05000000000600000000" + "07000000000800000000"
                        + std::string(40, '0') + "##" + std::string(24, ' ') + "####\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(itemFile(c.modelo, item), c.want) << int(c.modelo);
}

TEST(ScaleModelEdges, RamuzaTenthItemAndTares)
{
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = modRamuza;
    // Tares are written as raw digits in five places. 0.0150 becomes 00150, but 10.0000 has six
    // digits, 100000, and keeps only the first five, 10000.
    for (int i = 0; i < 10; ++i)
        carga.Produtos.New().Tara.Valor = raw(i == 9 ? 150 : 100000);
    carga.GerarArquivos(out.path());
    const std::string file = readFile(carga.ArquivosGerados().first());
    const std::size_t tenth = 9 * 194;
    EXPECT_EQ(file.substr(tenth, 6), "0010A0");
    EXPECT_EQ(file.substr(tenth + 35, 5), "00150");
    EXPECT_EQ(file.substr(35, 5), "10000");
}

TEST(ScaleModelEdges, RamuzaPositionKeepsItsFirstFourDigits)
{
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = modRamuza;
    for (int i = 0; i < 10001; ++i)
        carga.Produtos.New();
    carga.GerarArquivos(out.path());
    const std::string file = readFile(carga.ArquivosGerados().first());
    // Stops the test here on a short file, because substr would throw for an offset past the end.
    ASSERT_EQ(file.size(), 10001u * 194u);
    EXPECT_EQ(file.substr(9998 * 194, 6), "9999A0");
    EXPECT_EQ(file.substr(9999 * 194, 6), "1000A0");  // item 10,000
    EXPECT_EQ(file.substr(10000 * 194, 6), "1000A0"); // item 10,001
}

TEST(ScaleModelEdges, FilizolaPricesAndNutritionRecords)
{
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = modFilizola;
    TBrsCargaBalItem &caro = carga.Produtos.New();
    caro.ValorVenda = raw(1000000000); // 100,000.00: eight digits, seven kept
    caro.Nutricional.Descricao = QStringLiteral("Porção");  // a description and no nutrient: a record of zeros
    TBrsCargaBalItem &semDescricao = carga.Produtos.New();
    semDescricao.Codigo = 2;
    semDescricao.Nutricional.Codigo = 4;
    semDescricao.Nutricional.Qtd = 100;
    semDescricao.Nutricional.Sodio = raw(10000); // nutrients without a description: no record
    carga.GerarArquivos(out.path());
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("CADTXT.TXT"))).substr(29, 7), "1000000");
    // One nutrient's share of the record, nine characters. The expected line holds ten such
    // groups, the eighth and ninth filled with asterisks instead of zeros, after a six-digit code
    // and a description padded to 35. It is the entire file, which proves that the second item
    // added nothing.
    const std::string zeros = std::string("00000") + "0000";
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("NUTRI.TXT"))),
              "000000" + std::string("Por\xE7\xE3o") + std::string(29, ' ') + zeros + zeros + zeros + zeros + zeros
                  + zeros + zeros + "*********" + "*********" + zeros + "\r\n");
}

TEST(ScaleModelEdges, ProgressReportsEveryItem)
{
    for (TBrsCargaBalModelo modelo : {modFilizola, modUrano, modUranoS, modUranoURF32, modRamuza}) {
        QTemporaryDir out;
        TBrsCargaBal carga;
        carga.Modelo = modelo;
        TBrsCargaBalItem &a = carga.Produtos.New();
        a.Codigo = 42;
        a.Descricao = QStringLiteral("AGUA");
        // A negative code keeps six digits behind its sign, and the missing description leaves a
        // trailing blank in the message.
        carga.Produtos.New().Codigo = -7;
        QStringList mensagens;
        // The middle number counts the items already finished: 0 while the first is announced, 1
        // for the second, 2 at the end. Two items therefore give four calls, with one before and
        // one after them.
        carga.OnProgresso = [&](const QString &m, std::int32_t atual, std::int32_t total) {
            mensagens << QStringLiteral("%1|%2|%3").arg(m).arg(atual).arg(total);
        };
        carga.GerarArquivos(out.path());
        EXPECT_EQ(mensagens, (QStringList{"Iniciando a geração dos arquivos|0|2", "Gerando produto 000042 AGUA|0|2",
                                          "Gerando produto -000007 |1|2", "Terminado|2|2"}))
            << carga.ModeloStr().toStdString();
    }
}

} // namespace
