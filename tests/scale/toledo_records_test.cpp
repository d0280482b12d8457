// Edge cases of single Toledo records: cut numbers, dropped decimals, signs, flags and texts.
#include "scale/ScaleWriter.h"
#include "scale/ToledoRecords.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Single records are built straight from items, extra texts and operators and then examined field
// by field, without writing files; only the last test runs a whole model. field cuts out a range
// whose two ends are both included, so 12 to 17 is six characters. Each record's length is
// asserted first, since a record of another length would make the positions meaningless.
std::string field(const std::string &record, int from, int to) // positions counted from 1
{
    return record.substr(std::size_t(from - 1), std::size_t(to - from + 1));
}

TEST(ToledoRecords, TxItensFields)
{
    struct Case { std::int64_t price; std::int32_t code; std::int16_t life; TBrsCargaBalTipoVenda tipo;
                  const char *prices, *codes, *lifes, *tipos; };
    // Numbers are padded with zeros on the left and cut on the right once they are too long.
    // 10,000.00 is 1000000 in cents and keeps 100000, while 15.999 gives 1599 because the rest is
    // dropped. A minus sign is treated like a digit, so -1.50 becomes 00-150, with the zeros in
    // front of the sign.
    const Case cases[] = {
        {159000, 123, 5, tpvPeso, "001590", "000123", "005", "0"},
        {159990, 1, 0, tpvUnidade, "001599", "000001", "000", "1"},     // decimals dropped, not rounded
        {100000000, 1234567, 1000, tpvEAN13, "100000", "123456", "100", "2"}, // leading digits kept
        {-15000, -7, -1, tpvEAN13Und, "00-150", "0000-7", "0-1", "5"},
    };
    for (const Case &c : cases) {
        TBrsCargaBalItem item;
        item.ValorVenda = Currency::fromRaw(c.price);
        item.Codigo = c.code;
        item.Validade = c.life;
        item.Tipo = c.tipo;
        const std::string r = toledo::registroTxItens(item);
        ASSERT_EQ(r.size(), 320u);
        EXPECT_EQ(field(r, 12, 17), c.prices);
        EXPECT_EQ(field(r, 6, 11), c.codes);
        EXPECT_EQ(field(r, 18, 20), c.lifes);
        EXPECT_EQ(field(r, 5, 5), c.tipos);
        EXPECT_EQ(field(r, 21, 70), std::string(50, ' ')); // empty description
    }
}

TEST(ToledoRecords, ItemFlagsBatchAndEan)
{
    struct Case { std::int16_t impValidade; const char *lote, *ean; const char *flag, *lotes, *eans; };
    // The flag is the first character of the number, so 10 gives 1 and -3 gives a bare minus.
    // Batch and EAN take 12 characters: short ones get zeros on the left, long ones lose their
    // end, and empty ones are all zeros.
    const Case cases[] = {
        {1, "0", "", "1", "000000000000", "000000000000"},
        {10, "ABCDEFGHIJKLMNOP", "7891234567895", "1", "ABCDEFGHIJKL", "789123456789"},
        {-3, "", "12", "-", "000000000000", "000000000012"},
    };
    for (const Case &c : cases) {
        TBrsCargaBalItem item;
        item.ImpValidade = c.impValidade;
        item.Lote = QString::fromUtf8(c.lote);
        item.EAN13Fornecedor = QString::fromUtf8(c.ean);
        const std::string v3 = toledo::registroItemMGV(item, 3, 0);
        ASSERT_EQ(v3.size(), 150u);
        EXPECT_EQ(field(v3, 85, 85), c.flag);
        EXPECT_EQ(field(v3, 91, 102), c.lotes);
        EXPECT_EQ(field(v3, 139, 150), c.eans);
        // In the version 1 layout flag and batch sit three positions earlier, and the record ends
        // at 113, before the place where version 3 has the EAN.
        const std::string v1 = toledo::registroItemMGV(item, 1, 0);
        ASSERT_EQ(v1.size(), 113u);
        EXPECT_EQ(field(v1, 82, 82), c.flag);
        EXPECT_EQ(field(v1, 88, 99), c.lotes);
    }
}

TEST(ToledoRecords, OverlongTextsKeepTheirFirstBytes)
{
    TBrsCargaBalInformacaoExtra info;
    // Each é is a single byte, E9, in the record, so 1000 characters meet a field of 840 bytes.
    info.Receita = QString(1000, u'é');
    const std::string r = toledo::registroInformacaoExtra(5, info);
    ASSERT_EQ(r.size(), 946u);
    EXPECT_EQ(field(r, 107, 946), std::string(840, '\xE9'));

    TBrsCargaBalOperador o;
    // The twelfth byte is the blank between the two names, and it stays in the field.
    o.Nome = QStringLiteral("Maximiliano Segundo");
    o.NomeCompleto = QStringLiteral("SemEspacosNenhumAteOFimDoNomeCompletoMuitoLongo");
    const std::string op = toledo::registroOperador(o);
    ASSERT_EQ(op.size(), 65u);
    EXPECT_EQ(field(op, 4, 15), "Maximiliano ");
    EXPECT_EQ(field(op, 26, 65), "SemEspacosNenhumAteOFimDoNomeCompletoMui");
}

TEST(ToledoRecords, TxItensRepeatsEqualItems)
{
    QTemporaryDir dir;
    TBrsCargaBal carga;
    carga.Modelo = modToledo;
    carga.Produtos.New().Descricao = QStringLiteral("X");
    carga.Produtos.New().Descricao = QStringLiteral("x");
    carga.GerarArquivos(dir.path());
    const std::string file = testsupport::readFile(dir.filePath(QStringLiteral("TXITENS.TXT")));
    // The two descriptions differ only in letter case, yet both lines remain: 320 bytes plus the
    // line end, twice.
    EXPECT_EQ(file.size(), 2u * 322u);
}

} // namespace
