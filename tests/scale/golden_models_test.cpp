// Whole file sets of the Filizola, Urano, Urano (S), Urano URF32 and Ramuza models compared byte for byte
// with the expected files under tests/data/scale/<case>/ (written out field by field in
// make_golden_models.py there, which also describes the seven items).
#include "golden_files.h"
#include "scale/BrsCargaBal.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>


namespace {

// Each case sends one fixed set of items through a fresh TBrsCargaBal: the model is chosen,
// fillItems adds the items, GerarArquivos writes into a temporary folder, and ArquivosGerados is
// read last. The parameterised test checks the bytes and the number of files, while the second
// test checks the order of the names and what a run leaves in the items. Raw currency counts
// ten-thousandths, so 159000 is 15.90. The items and the expected folders have to change together,
// and the second test also relies on an item's position.
Currency raw(std::int64_t r) { return Currency::fromRaw(r); }

// The order of the New calls fixes the indexes, from 0 for a to 6 for g. The references must
// survive later New calls, because a is read again after b and c have been added.
void fillItems(TBrsCargaBal &carga)
{
    TBrsCargaBalItem &a = carga.Produtos.New();
    a.Codigo = 123;
    a.Descricao = QStringLiteral("QUEIJO PRATO");
    a.ValorVenda = raw(159000);
    a.Validade = 5;
    a.ModeloEtiqueta = 1;
    a.Setor = {1, QStringLiteral("FRIOS")};
    a.Teclado.Tecla = 12;
    a.Tara.Valor = raw(2500);
    a.InformacaoExtra.Receita = QStringLiteral("Leite, sal e coalho.");
    TBrsCargaBalNutricional &na = a.Nutricional;
    na.Descricao = QStringLiteral("Porção de 30 g (1 fatia)");
    na.Qtd = 30;
    na.ValorEnergetico = 108;
    na.Carboidrato = raw(5000);
    na.Proteina = raw(72000);
    na.GorduraTotal = raw(87500);
    na.GorduraSaturada = raw(51000);
    na.Sodio = raw(1749000);

    TBrsCargaBalItem &b = carga.Produtos.New();
    b.Codigo = 7;
    b.Descricao = QStringLiteral("PÃO DE QUEIJO");
    b.Tipo = tpvUnidade;
    b.ValorVenda = raw(5000);
    b.Validade = 2;
    b.TipoValidade = tpvMeses;
    b.Teclado.Tecla = 3;
    // Differs from the first item's recipe only in the case of its first letter.
    b.InformacaoExtra.Receita = QStringLiteral("leite, sal e coalho.");
    // A nutrient with no Nutricional.Descricao beside it, a combination for which the Filizola
    // files hold no nutrition record.
    b.Nutricional.Carboidrato = raw(125000);

    TBrsCargaBalItem &c = carga.Produtos.New();
    c.Codigo = 1234567;
    // 60 characters: 2, then 50, then 8. The second one has no Windows-1252 byte, and the closing
    // K to R shows where a longer field was cut.
    c.Descricao = QStringLiteral("Ç中") + QStringLiteral("ABCDEFGHIJ").repeated(5) + QStringLiteral("KLMNOPQR");
    c.Tipo = tpvUnidade;
    c.ValorVenda = raw(-15000);
    c.Validade = 1000;
    c.ModeloEtiqueta = -1;
    // The four-byte UTF-8 sequence becomes a surrogate pair, so this one character takes two
    // QString units.
    c.Setor = {2, QString::fromUtf8("PADARIA \xF0\x9F\x98\x80 \xE4\xB8\xAD")};
    c.Tara.Valor = raw(100000);
    c.InformacaoExtra.Receita = QStringLiteral("abcdefghij").repeated(100);
    c.Nutricional.ValorEnergetico = 12345;
    c.Nutricional.GorduraTrans = raw(-2500);
    c.Nutricional.Fibra = raw(1000000);

    TBrsCargaBalItem &d = carga.Produtos.New();
    // Copies every field, including code 123 and the nutrition facts, so the changes below have to
    // follow it. Two items now share a code, and their recipes differ in letter case alone.
    d = a;
    d.Descricao = QStringLiteral("queijo prato");
    d.ValorVenda = raw(12345600);
    d.InformacaoExtra.Receita = QStringLiteral("LEITE, SAL E COALHO.");

    TBrsCargaBalItem &e = carga.Produtos.New();
    e.Codigo = 42;
    e.Descricao = QStringLiteral("AGUA");
    e.Tipo = tpvUnidade;
    e.ValorVenda = raw(35000);
    e.Tara.Valor = raw(150);

    TBrsCargaBalItem &f = carga.Produtos.New();
    f.Codigo = 123456;
    f.Descricao = QStringLiteral("Linguiça Toscana Artesanal kg");
    // 1,234,567.00 has seven integer digits, one more than the Urano price pattern pads to.
    f.ValorVenda = raw(12345670000);
    f.Validade = 30;
    f.TipoValidade = tpvMeses;
    f.ModeloEtiqueta = 12;
    f.Setor = {3, QStringLiteral("AÇOUGUE E FRIGORIFICO")};
    f.Teclado.Tecla = 150;
    f.InformacaoExtra.Receita = QStringLiteral("Sal");
    TBrsCargaBalNutricional &n = f.Nutricional;
    n.Descricao = QStringLiteral("100 g");
    n.Qtd = 100;
    n.ValorEnergetico = 250;
    n.Carboidrato = raw(15000);
    n.Proteina = raw(200500);
    n.GorduraTotal = raw(180000);
    n.GorduraSaturada = raw(70000);
    n.GorduraTrans = raw(1000);
    n.Sodio = raw(4500);

    TBrsCargaBalItem &g = carga.Produtos.New();
    g.Codigo = 8;
    g.Descricao = QStringLiteral("SAL GROSSO");
    g.Tipo = tpvUnidade;
    // 2.345 lies halfway between two cents; the Urano price rounds it up to 2,35.
    g.ValorVenda = raw(23450);
}

struct GoldenCase
{
    // Also serves as the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char *folder;
    TBrsCargaBalModelo modelo;
    char separador; // decimal separator of the Urano prices
};

class ScaleModelGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(ScaleModelGolden, FilesEqualTheExpectedBytes)
{
    const GoldenCase &gc = GetParam();
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = gc.modelo;
    carga.SeparadorDecimalUrano = QLatin1Char(gc.separador);
    fillItems(carga);
    carga.GerarArquivos(out.path());

    const qsizetype wanted = scaletest::expectGoldenFiles(gc.folder, out.path());
    EXPECT_EQ(carga.ArquivosGerados().size(), wanted);
}

INSTANTIATE_TEST_SUITE_P(Models, ScaleModelGolden,
                         ::testing::Values(GoldenCase{"filizola_all_records", modFilizola, ','},
                                           GoldenCase{"urano_all_records", modUrano, ','},
                                           GoldenCase{"urano_decimal_point", modUrano, '.'},
                                           GoldenCase{"urano_s_all_records", modUranoS, ','},
                                           GoldenCase{"urano_urf32_all_records", modUranoURF32, ','},
                                           GoldenCase{"ramuza_all_records", modRamuza, ','}),
                         [](const auto &info) { return std::string(info.param.folder); });

// Save order of the files and what the writers leave in the items.
TEST(ScaleModelGoldenOrder, SaveOrderAndRecipeCodes)
{
    struct Case { TBrsCargaBalModelo modelo; QStringList nomes; };
    const Case cases[] = {
        {modFilizola, {"CADTXT.TXT", "SETORTXT.TXT", "REC_ASS.TXT", "NUTRI.TXT"}},
        {modUranoURF32, {"PRODUTOS.TXT", "RECEITAS.TXT", "INFORMACOESNUTRICIONAIS.TXT",
                         "PRODUTOSINFORMACOESNUTRICIONAIS.TXT", "PRODUTOSRECEITAS.TXT"}},
    };
    // Index 5 is item f, whose recipe starts with code 0 and whose own code is 123456. Each model
    // needs a new set of items, because a Filizola run changes that recipe code.
    for (const Case &c : cases) {
        QTemporaryDir out;
        TBrsCargaBal carga;
        carga.Modelo = c.modelo;
        fillItems(carga);
        carga.GerarArquivos(out.path());
        QStringList nomes;
        for (const QString &p : carga.ArquivosGerados())
            nomes << QFileInfo(p).fileName();
        EXPECT_EQ(nomes, c.nomes);
        // Filizola gives recipes without a code the item's code; URF32 leaves the codes as they are.
        EXPECT_EQ(carga.Produtos[5].InformacaoExtra.Codigo, c.modelo == modFilizola ? 123456 : 0);
    }
}

} // namespace
