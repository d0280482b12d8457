// Whole file sets of the Toledo family compared byte for byte with the expected files under
// tests/data/scale/<case>/ (written out field by field in make_golden.py there).
#include "golden_files.h"
#include "scale/BrsCargaBal.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>


namespace {

// Four items and two operators are built in memory, written by GerarArquivos for one model at a
// time, and the resulting folder is checked against its expected one. The items are chosen to
// collide: departments, tares, suppliers and extra texts repeat across them exactly, in another
// letter case, or under the same code with other content. The parameterised test covers bytes,
// file count and which file comes first; the last test fixes the complete order for one model and
// the recipe codes left in the items. Raw currency counts ten-thousandths, so raw(150) is 0.0150.
Currency raw(std::int64_t r) { return Currency::fromRaw(r); }

// A: weighed item with every sub-record. B: unit item whose side records repeat A's (some in other letter
// case), a recipe of two characters. C: overlong and negative values, characters outside Windows-1252.
// D: EAN-13 item with no key, a second tare and A's nutrition facts again.
void fillItems(TBrsCargaBal &carga)
{
    TBrsCargaBalItem &a = carga.Produtos.New();
    a.Codigo = 123;
    a.Descricao = QStringLiteral("QUEIJO PRATO");
    a.ValorVenda = raw(159000);
    a.Validade = 5;
    a.ModeloEtiqueta = 1;
    a.Setor = {1, QStringLiteral("FRIOS")};
    a.InformacaoExtra.Observacao = QStringLiteral("Receita da casa");
    a.InformacaoExtra.Receita = QStringLiteral("Leite, sal e coalho.");
    TBrsCargaBalNutricional &n = a.Nutricional;
    n.Codigo = 10;
    n.Qtd = 30;
    n.PartInteira = 1;
    n.PartDecimal = tpPara12;
    n.MedCaseira = tpFatia;
    n.ValorEnergetico = 108;
    n.Carboidrato = raw(5000);
    n.Proteina = raw(72000);
    n.GorduraTotal = raw(87500);
    n.GorduraSaturada = raw(51000);
    n.Sodio = raw(1749000);
    n.QtdeAutomaticaPorcao429 = true;
    n.QtdePorcEmb429 = 10;
    n.QtdePorcao429 = 30;
    n.PartIntMedidaCaseira429 = 1;
    n.PartDecMedidaCaseira429 = tpPara12_429;
    n.MedCaseira429 = tpFatia429;
    n.ValorEnergetico429 = 108;
    n.Carboidrato429 = raw(5000);
    // The fields ending in 429 are given as plain decimals, while the older ones use raw currency:
    // 7.2 here is the 72000 of Proteina above. 8.75 and 1.25 are exact in binary, but 0.05 and
    // 120.35 are not, which matters wherever such a value is rounded.
    n.AcucaresTotais429 = 0.05;
    n.Proteinas429 = 7.2;
    n.GordurasTotais429 = 8.75;
    n.GordurasSaturadas429 = 5.1;
    n.Sodio429 = 120.35;
    n.AltoGordura429 = 1;
    n.Lactose429 = 1.25;
    n.ImprimeLactoseGalactose = 1;
    a.Tara = {2, QStringLiteral("POTE 250ML"), raw(150), 1, raw(50000)};
    // The item carries the code of its side record apart from the record itself. Both are set to 2
    // here, and the same pairing is repeated for supplier, fractioner, conservation and the two
    // extra texts.
    a.CodigoTara = 2;
    a.Fornecedor.Codigo = 3;
    a.Fornecedor.Observacao = QStringLiteral("Laticínio");
    a.Fornecedor.Descricao1 = QStringLiteral("Laticínios Serra Azul Ltda");
    a.Fornecedor.Descricao2 = QStringLiteral("CNPJ 00.000.000/0001-00");
    a.CodigoFornecedor = 3;
    a.Fracionador.Codigo = 4;
    a.Fracionador.Descricao1 = QStringLiteral("Fracionado na loja");
    a.CodigoFracionador = 4;
    a.Conservacao.Codigo = 5;
    a.Conservacao.Descricao1 = QStringLiteral("Manter refrigerado de 0 °C a 5 °C");
    a.CodigoConservacao = 5;
    a.Extra1.Codigo = 6;
    a.Extra1.Observacao = QStringLiteral("E1");
    a.Extra1.Linha1 = QStringLiteral("Linha um");
    a.CodigoExtra1 = 6;
    a.Extra2.Codigo = 7;
    a.Extra2.Linha2 = QStringLiteral("Segunda");
    a.CodigoExtra2 = 7;
    a.Teclado.Tecla = 12;
    a.Lote = QStringLiteral("L2026");
    // 13 digits; the item record built by registroItemMGV in its version 3 layout keeps the first
    // 12, 789123456789.
    a.EAN13Fornecedor = QStringLiteral("7891234567895");
    a.ImpEmbalagem = 0;

    TBrsCargaBalItem &b = carga.Produtos.New();
    b.Codigo = 7;
    b.Descricao = QStringLiteral("PÃO DE QUEIJO");
    b.Tipo = tpvUnidade;
    b.ValorVenda = raw(5000);
    b.Validade = 2;
    // Same code and, letter case aside, same name as A's department.
    b.Setor = {1, QStringLiteral("frios")};
    // Set on purpose to a value other than the item's code: after a run for MGV6 it is 0, as the
    // last test checks.
    b.InformacaoExtra.Codigo = 99;
    b.InformacaoExtra.Receita = QStringLiteral("ok");
    b.Nutricional.Sodio429 = 5; // no nutrition code: no record whatever these hold
    b.Teclado.Tecla = 3;
    // An exact copy, so this supplier repeats A's in every field. It relies on the reference a
    // still being valid after the second New call.
    b.Fornecedor = a.Fornecedor;
    b.CodigoFornecedor = 3;
    // Two digits for a flag that has one position in the MGV item record, where the first digit,
    // 1, is kept.
    b.ImpValidade = 10;

    TBrsCargaBalItem &c = carga.Produtos.New();
    c.Codigo = 1234567;
    // 60 characters, the second without a Windows-1252 byte. The lettered run makes the place of a
    // cut visible in the expected file.
    c.Descricao = QStringLiteral("Ç中") + QStringLiteral("ABCDEFGHIJ").repeated(5) + QStringLiteral("KLMNOPQR");
    c.Tipo = tpvEAN13Und;
    c.ValorVenda = raw(-15000);
    // Four digits for a life field that holds three in a TXITENS record, which would show 100.
    c.Validade = 1000;
    c.ModeloEtiqueta = -1;
    c.Setor = {2, QString::fromUtf8("PADARIA \xF0\x9F\x98\x80 \xE4\xB8\xAD")};
    c.InformacaoExtra.Observacao = QString(120, u'O');
    // 1000 characters, of which the record made by registroInformacaoExtra has room for 840.
    c.InformacaoExtra.Receita = QStringLiteral("abcdefghij").repeated(100);
    TBrsCargaBalNutricional &m = c.Nutricional;
    m.Codigo = 11;
    m.Qtd = 1000;
    m.UndPorcao = tpUnidades;
    m.PartInteira = -1;
    m.PartDecimal = tpPara34;
    m.MedCaseira = tpLata;
    m.ValorEnergetico = 12345;
    m.Carboidrato = raw(1234500);
    m.GorduraTrans = raw(2500);
    m.Fibra = raw(1000000);
    m.UndPorcao429 = tpMililitros429;
    m.MedCaseira429 = tpPratoRaso429;
    m.AcucaresTotais429 = 99.95;
    m.AcucaresAdicionados429 = 100.0;
    m.AltoAcucar429 = 1;
    m.AltoSodio429 = 1;
    m.Galactose429 = 0.35;
    // C alone turns this on. A leaves it unset, and D inherits that through its copy of A's
    // nutrition facts, so the three values below belong to one item only.
    m.ImprimeCamposEstendido = true;
    m.AcucaresAdicionadosEstendido429 = 1.5;
    m.AcucaresTotaisEstendido429 = 2.25;
    m.ProteinasEstendido429 = 10;
    // A's tare again, equal in every value but the letter case of its description.
    c.Tara = {2, QStringLiteral("pote 250ml"), raw(150), 1, raw(50000)};
    c.CodigoTara = 2;
    c.Fornecedor.Codigo = 3;
    // Supplier code 3 is already taken by A and B with other texts, so equal codes do not mean
    // equal records here.
    c.Fornecedor.Observacao = QStringLiteral("Outro");
    c.CodigoFornecedor = 3;
    c.Extra1.Codigo = 6;
    // Together with the next line this repeats A's first extra text in the opposite letter case,
    // under the same code 6.
    c.Extra1.Observacao = QStringLiteral("e1");
    c.Extra1.Linha1 = QStringLiteral("LINHA UM");
    c.CodigoExtra1 = 6;
    c.Teclado = {5, 3, 2};
    // 16 letters for a batch field of 12 in the MGV item record, which ends at L.
    c.Lote = QStringLiteral("ABCDEFGHIJKLMNOP");
    c.ImpValidade = 0;

    TBrsCargaBalItem &d = carga.Produtos.New();
    d.Codigo = 42;
    d.Descricao = QStringLiteral("AGUA");
    d.Tipo = tpvEAN13;
    d.ValorVenda = raw(35000);
    // Takes over nutrition code 10 as well, so A and D point to identical facts.
    d.Nutricional = a.Nutricional;
    // A second, unrelated tare, so that the tare data holds two distinct codes, 2 and 9.
    d.Tara = {9, QStringLiteral("BANDEJA"), raw(2000), 0, raw(10000)};
    d.CodigoTara = 9;

    TBrsCargaBalOperador &o1 = carga.Operadores.New();
    o1.Codigo = QStringLiteral("1");
    o1.Nome = QStringLiteral("Maria da Silva");
    o1.Tipo = u'S';
    o1.Bloqueado = u'N';
    o1.Senha = QStringLiteral("123");
    o1.Logoff = u'S';
    o1.MinutosLogoff = QStringLiteral("15");
    // 48 characters, while registroOperador gives the full name 40 bytes; the short name above has
    // 14 for a field of 12.
    o1.NomeCompleto = QStringLiteral("Maria Aparecida da Silva Santos de Oliveira Lima");
    o1.CodigoBarras = QStringLiteral("2000000000012");
    // Leaves type, logoff minutes and bar code at their defaults, so the expected file also covers
    // operator fields nobody filled in.
    TBrsCargaBalOperador &o2 = carga.Operadores.New();
    o2.Codigo = QStringLiteral("1234");
    o2.Nome = QStringLiteral("João");
    o2.Bloqueado = u'N';
    o2.Senha = QStringLiteral("98765");
    o2.Logoff = u'N';
    o2.NomeCompleto = QStringLiteral("João Ninguém");
}

struct GoldenCase
{
    // Names the expected folder and, through the lambda below, the test. GoogleTest accepts only
    // unique names of letters, digits and underscores.
    const char *folder;
    TBrsCargaBalModelo modelo;
};

class ScaleGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(ScaleGolden, FilesEqualTheExpectedBytes)
{
    const GoldenCase &gc = GetParam();
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = gc.modelo;
    fillItems(carga);
    carga.GerarArquivos(out.path());

    const qsizetype wanted = scaletest::expectGoldenFiles(gc.folder, out.path());
    // Files are listed in the save order, each once.
    EXPECT_EQ(carga.ArquivosGerados().size(), wanted);
    // The item file has to lead the list in all six cases; its name is TXITENS.TXT or ITENSMGV.TXT
    // depending on the model.
    EXPECT_TRUE(carga.ArquivosGerados().first().endsWith(QStringLiteral("TXITENS.TXT")) ||
                carga.ArquivosGerados().first().endsWith(QStringLiteral("ITENSMGV.TXT")));
}

INSTANTIATE_TEST_SUITE_P(Toledo, ScaleGolden,
                         ::testing::Values(GoldenCase{"toledo_txitens", modToledo},
                                           GoldenCase{"mgv5ver1_all_records", modToledoMGV5Ver1},
                                           GoldenCase{"mgv5_all_records", modToledoMGV5},
                                           GoldenCase{"mgv6_all_records", modToledoMGV6},
                                           GoldenCase{"mgv7_all_records", modToledoMGV7},
                                           GoldenCase{"triunfo_rdc429_all_records", modTriunfoRdc429}),
                         [](const auto &info) { return std::string(info.param.folder); });

TEST(ScaleGoldenOrder, SaveOrderOfTheMgv6Files)
{
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = modToledoMGV6;
    fillItems(carga);
    carga.GerarArquivos(out.path());
    QStringList names;
    for (const QString &p : carga.ArquivosGerados())
        names << QFileInfo(p).fileName();
    // Both position and letter case count in this comparison: Opecad.txt is the one name not
    // wholly in capitals.
    EXPECT_EQ(names, (QStringList{"ITENSMGV.TXT", "DEPTO.TXT", "TXINFO.TXT", "INFNUTRI.TXT", "TARA.TXT",
                                  "TXFORN.TXT", "FRACIONA.TXT", "CAMPEXT1.TXT", "CAMPEXT2.TXT", "CONSERVA.TXT",
                                  "TXTECLAS.TXT", "Opecad.txt"}));
    // The recipe code given by the writer stays in the items.
    EXPECT_EQ(carga.Produtos[0].InformacaoExtra.Codigo, 123);
    // B came in with 99 and a recipe of two characters, so the run overwrites a code the caller
    // had set. A's recipe code, left unset, became the item's own 123.
    EXPECT_EQ(carga.Produtos[1].InformacaoExtra.Codigo, 0);
}

} // namespace
