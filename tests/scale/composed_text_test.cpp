// Texts that reach the scale writers decomposed (a letter followed by a combining accent, as some ERP clients
// send them) are written exactly as the same texts typed with accented letters: same bytes, same widths, same
// cuts and check sums, in every model's files.
#include "scale/BrsCargaBal.h"
#include "scale/BrsCargaBalFormato.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

namespace {

QString nfd(const QString &s) { return s.normalized(QString::NormalizationForm_D); }

// Two items whose every text has accents; the first name is accented at every letter, so that whatever width
// a model cuts it at falls between a letter and its accent in the decomposed form.
void preencher(TBrsCargaBal &carga, bool decompor)
{
    const auto t = [decompor](const QString &s) { return decompor ? nfd(s) : s; };
    TBrsCargaBalItem &a = carga.Produtos.New();
    a.Codigo = 123;
    a.Descricao = t(QStringLiteral("CAFÉ PILÃO ") + QStringLiteral("ÁÉÍÓÚÀÃÕÇÂÊÔ").repeated(6));
    a.ValorVenda = Currency::fromRaw(159000);
    a.Validade = 5;
    a.ModeloEtiqueta = 1;
    a.Setor = {1, t(QStringLiteral("AÇOUGUE E FRIGORÍFICO"))};
    a.Teclado.Tecla = 12;
    a.InformacaoExtra.Receita = t(QStringLiteral("Açúcar, água, sal e pimenta-do-reino moída. ").repeated(8));
    a.Nutricional.Descricao = t(QStringLiteral("Porção de 30 g (1 fatia média)"));
    a.Nutricional.Qtd = 30;
    a.Nutricional.ValorEnergetico = 108;

    TBrsCargaBalItem &b = carga.Produtos.New();
    b.Codigo = 7;
    b.Descricao = t(QStringLiteral("PÃO DE QUEIJO MINEIRO"));
    b.Tipo = tpvUnidade;
    b.ValorVenda = Currency::fromRaw(5000);
    b.Validade = 2;
    b.Setor = {2, t(QStringLiteral("PADARIA"))};
    // Exactly two letters once composed: no recipe, as for the composed text.
    b.InformacaoExtra.Receita = t(QStringLiteral("Sé"));
}

// The files of one model, by name, and their bytes.
std::map<QString, std::string> gerar(TBrsCargaBalModelo modelo, bool decompor)
{
    QTemporaryDir out;
    TBrsCargaBal carga;
    carga.Modelo = modelo;
    preencher(carga, decompor);
    carga.GerarArquivos(out.path());
    std::map<QString, std::string> arquivos;
    for (const QString &p : carga.ArquivosGerados())
        arquivos[QFileInfo(p).fileName()] = testsupport::readFile(p);
    return arquivos;
}

} // namespace

TEST(ScaleComposedText, DecomposedTextsWriteTheBytesOfTheComposedOnes)
{
    for (TBrsCargaBalModelo modelo : {modFilizola, modToledo, modUrano, modUranoS, modToledoMGV5, modToledoMGV6,
                                      modToledoMGV7, modUranoURF32, modRamuza, modToledoMGV5Ver1, modTriunfoRdc429}) {
        SCOPED_TRACE(int(modelo));
        const auto composto = gerar(modelo, false);
        const auto decomposto = gerar(modelo, true);
        ASSERT_FALSE(composto.empty());
        EXPECT_EQ(decomposto, composto);
        // The accented letters themselves, in Windows-1252.
        bool temNome = false;
        for (const auto &[nome, bytes] : composto)
            temNome = temNome || bytes.find("PIL\xC3O") != std::string::npos;
        EXPECT_TRUE(temNome);
    }
}

TEST(ScaleComposedText, FieldRulesCountComposedCharacters)
{
    const QString cafe = QStringLiteral("CAFE\u0301 PILA\u0303O");
    EXPECT_EQ(TextoArquivo(cafe), std::string("CAF\xC9 PIL\xC3O"));
    EXPECT_EQ(ComprimentoTexto(cafe), 10);
    EXPECT_FALSE(hasMoreCharsThan(QStringLiteral("Se\u0301"), 2));
    EXPECT_TRUE(hasMoreCharsThan(QStringLiteral("Se\u0301s"), 2));
    // Five units that are two letters once composed; four that are one.
    EXPECT_FALSE(hasMoreCharsThan(QStringLiteral("E\u0302\u0303E\u0302"), 2));
    EXPECT_FALSE(hasMoreCharsThan(QStringLiteral("\u03B1\u0313\u0300\u0345"), 1));
    EXPECT_TRUE(hasMoreCharsThan(QStringLiteral("\u03B1\u0313\u0300\u0345a"), 1));
    // Cut at a width right after the letter whose accent follows: the accent still belongs to it.
    EXPECT_EQ(ScaleRecord().text(cafe, 4).str(), std::string("CAF\xC9"));
    EXPECT_EQ(ScaleRecord().text(cafe, 12).str(), std::string("CAF\xC9 PIL\xC3O  "));
    EXPECT_EQ(ScaleRecord().textRight(cafe, 12, '0').str(), std::string("00CAF\xC9 PIL\xC3O"));
}
