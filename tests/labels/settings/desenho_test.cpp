// The renderer of the label layouts on a surface that records what is drawn, with the options, the shop's name
// and the invoice given as values; the rule of how many labels a row asks for; the barcode kinds each condition
// allows, and the trial of a layout against a printer language that draws every kind a condition allows.
#include "labels/DesenhoEtiqueta.h"
#include "labels/SuperficieGravada.h"
#include "platform/error.h"
#include "session/VariaveisSessao.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using labels::BarrasDoGtin;
using labels::DadosLinha;
using labels::DesenhistaEtiqueta;
using labels::OpcoesEtiqueta;
using labels::layouts::Execucao;
using labels::layouts::layoutEtiqueta;
using labels::layouts::Quando;
using labelstest::SuperficieGravada;

namespace {

DadosLinha linha(const QString &nome, const QString &gtin, const QString &qtd = QStringLiteral("1"))
{
    DadosLinha d;
    d.nome = nome;
    d.gtin = gtin;
    d.codigoInterno = QStringLiteral("123");
    d.preco = 12.9;
    d.unidade = QStringLiteral("UN");
    d.qtdTexto = qtd;
    bool ok = false;
    d.qtd = qtd.toInt(&ok);
    return d;
}

} // namespace

// The copies a row's job asks for and the labels the row prints, per kind of layout run: QTD as copies where a
// layout prints it so (one label for fewer than one, the component printing one copy for them), one label
// otherwise; a tag per unit of QTD where tags fill positions.
TEST(LinhasEtiqueta, TheLabelsOfARow)
{
    const struct
    {
        Execucao execucao;
        const char *qtd;
        int copias;
        long long etiquetas;
    } casos[] = {
        {Execucao::PorLinha, "3", 3, 3},       {Execucao::PorLinha, "1", 1, 1},
        {Execucao::PorLinha, "0", 0, 1},       {Execucao::PorLinha, "-4", -4, 1},
        {Execucao::PorLinha, "", 1, 1},        {Execucao::PorLinha, "2,5", 1, 1},
        {Execucao::PorLinha, "100001", 100001, 100001},
        {Execucao::PorLinhaUma, "7", 1, 1},    {Execucao::PorLinhaUma, "0", 1, 1},
        {Execucao::PorLinhaUma, "", 1, 1},     {Execucao::PorPosicao, "3", 1, 3},
        {Execucao::PorPosicao, "0", 1, 0},     {Execucao::PorPosicao, "-2", 1, 0},
        {Execucao::PorPosicao, "", 1, 0},      {Execucao::PorPosicao, "2147483647", 1, 2147483647},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << int(c.execucao) << " '" << c.qtd << "'");
        const DadosLinha d = linha(QStringLiteral("PRODUTO"), QString(), QString::fromLatin1(c.qtd));
        EXPECT_EQ(labels::copiasDaLinha(c.execucao, d), c.copias);
        EXPECT_EQ(labels::etiquetasDaLinha(c.execucao, d), c.etiquetas);
    }
}

// The barcode kinds each barcode condition of the tables allows; conditions about other things allow none.
TEST(DesenhoEtiqueta, TheBarcodeKindsEachConditionAllows)
{
    const struct
    {
        Quando quando;
        bool ean8, ean13, code128;
    } casos[] = {
        {Quando::Gtin8ou13, true, true, false}, {Quando::Gtin8, true, false, false},
        {Quando::Gtin13, false, true, false},   {Quando::GtinVazio, false, false, true},
        {Quando::ComBarras, true, true, true},  {Quando::Sempre, false, false, false},
        {Quando::Preco, false, false, false},   {Quando::NomeLongo, false, false, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(int(c.quando));
        EXPECT_EQ(labels::barrasPermitidas(c.quando, BarrasDoGtin::Ean8), c.ean8);
        EXPECT_EQ(labels::barrasPermitidas(c.quando, BarrasDoGtin::Ean13), c.ean13);
        EXPECT_EQ(labels::barrasPermitidas(c.quando, BarrasDoGtin::Code128), c.code128);
        EXPECT_FALSE(labels::barrasPermitidas(c.quando, BarrasDoGtin::Nenhuma));
    }
}

// The trial of a layout draws every element at every position, each barcode line in every kind its condition
// allows and in no other, with the same cells the print draws.
TEST(DesenhoEtiqueta, TheTrialDrawsEveryBarcodeKindItsConditionAllows)
{
    const auto barras = [](const QStringList &desenhos) {
        return desenhos.filter(QRegularExpression(QStringLiteral("^B ")));
    };
    SuperficieGravada dupla;
    // Layout 2 on ZPL II: an EAN-8 line, an EAN-13 line one millimetre to the right, a Code 128 line.
    ASSERT_FALSE(DesenhistaEtiqueta(*layoutEtiqueta(2), true).provar(dupla));
    EXPECT_EQ(barras(dupla.desenhos),
              (QStringList{"B EAN8 4/3 h10 at 22,15: 96385074", "B EAN13 4/3 h10 at 22,16: 7891000315507",
                           "B CODE128 4/3 h10 at 22,15: 123", "B EAN8 4/3 h10 at 22,55: 96385074",
                           "B EAN13 4/3 h10 at 22,56: 7891000315507", "B CODE128 4/3 h10 at 22,55: 123"}));
    // Every text of the column too: 8 lines at two positions.
    EXPECT_EQ(dupla.desenhos.size() - barras(dupla.desenhos).size(), 2 * 5);

    // Layout 8 on ZPL II: one line for any bars, at the three positions.
    SuperficieGravada tags;
    ASSERT_FALSE(DesenhistaEtiqueta(*layoutEtiqueta(8), true).provar(tags));
    QStringList esperado;
    for (const int h : {3, 39, 75})
        esperado << QStringLiteral("B EAN8 3/2 h10 at 18,%1: 96385074").arg(h)
                 << QStringLiteral("B EAN13 3/2 h10 at 18,%1: 7891000315507").arg(h)
                 << QStringLiteral("B CODE128 3/2 h10 at 18,%1: 123").arg(h);
    EXPECT_EQ(barras(tags.desenhos), esperado);

    // What the print of a row draws at a place the trial drew first.
    SuperficieGravada impressa;
    const OpcoesEtiqueta todas{true, true, true, true, QStringLiteral("LOJA"), QString()};
    for (int p = 0; p < 2; ++p)
        DesenhistaEtiqueta(*layoutEtiqueta(2), true)
            .desenhar(impressa, p, linha(QStringLiteral("SABAO EM PO 1KG"), QStringLiteral("96385074")), todas);
    const auto lugar = [](const QString &desenho) { return desenho.section(u':', 0, 0); };
    QStringList lugaresDaProva;
    for (const QString &d : dupla.desenhos)
        lugaresDaProva << lugar(d);
    for (const QString &d : impressa.desenhos)
        EXPECT_TRUE(lugaresDaProva.contains(lugar(d))) << d.toStdString();
}

// The first element a language refuses stops the trial, and says whether it is a barcode: the texts of layout 0's
// other column pass multipliers of 20 and 30, its barcodes a height the language may not take.
TEST(DesenhoEtiqueta, TheTrialStopsAtTheFirstElementTheLanguageRefuses)
{
    SuperficieGravada textos;
    textos.recusar = [](const QString &desenho) {
        if (desenho.startsWith(QLatin1String("T 2 20x30")))
            throw platform::Exception(QStringLiteral("Multiplicador deve ser de 1 a 10"));
    };
    const std::optional<labels::Recusa> recusaTexto = DesenhistaEtiqueta(*layoutEtiqueta(0), false).provar(textos);
    ASSERT_TRUE(recusaTexto);
    EXPECT_FALSE(recusaTexto->barras);
    EXPECT_EQ(recusaTexto->motivo, QStringLiteral("Multiplicador deve ser de 1 a 10"));
    EXPECT_TRUE(textos.desenhos.isEmpty());

    SuperficieGravada barras;
    barras.recusar = [](const QString &desenho) {
        if (desenho.startsWith(QLatin1String("B EAN13")))
            throw platform::Exception(QStringLiteral("Altura inválida"));
    };
    const std::optional<labels::Recusa> recusaBarras = DesenhistaEtiqueta(*layoutEtiqueta(0), false).provar(barras);
    ASSERT_TRUE(recusaBarras);
    EXPECT_TRUE(recusaBarras->barras);
    EXPECT_EQ(recusaBarras->motivo, QStringLiteral("Altura inválida"));
    // The name lines and the EAN-8 of the left label went before it.
    EXPECT_EQ(barras.desenhos.size(), 3);
}

// The drawing reads nothing of its own: the shop's name, the company and the invoice of the volume labels are
// the values given, whatever the session holds.
TEST(DesenhoEtiqueta, WhatALabelShowsBesidesItsRowIsGivenAsValues)
{
    VariaveisSessao.TokenSessao = std::make_unique<TToken>();
    VariaveisSessao.TokenSessao->Dominio = QStringLiteral("OUTRA LOJA");
    VariaveisSessao.TokenSessao->Empresa = QStringLiteral("OUTRA");

    const OpcoesEtiqueta opcoes{false, false, true, false, QStringLiteral("MERCADO BOA COMPRA"), QStringLiteral("BOA COMPRA")};
    SuperficieGravada tag;
    DesenhistaEtiqueta(*layoutEtiqueta(7), true).desenhar(tag, 1, linha(QStringLiteral("MEIA"), QString()), opcoes);
    EXPECT_EQ(tag.desenhos.first(), QStringLiteral("T T 20x30 at 7,55: MERCADO BOA COM"));

    const labels::NotaVolumes nota{QStringLiteral("123"),    QStringLiteral("JOSÉ"),   QStringLiteral("RUA A"),
                                   QStringLiteral("4"),      QStringLiteral("CENTRO"), QStringLiteral("CURITIBA"),
                                   QStringLiteral("PR"),     3};
    SuperficieGravada volume;
    // The printer's language does not matter to the volume labels: one column for all.
    DesenhistaEtiqueta(*layoutEtiqueta(5), true).desenhar(volume, 0, DadosLinha{}, opcoes, &nota, 2);
    EXPECT_EQ(volume.desenhos, (QStringList{"T 4 1x1 at 1,10: BOA COMPRA", "T 3 1x1 at 5,10: Cli:JOSÉ",
                                            "T 2 1x1 at 7,10: End:RUA A,4", "T 2 1x1 at 9,10: CENTRO  CURITIBA-PR",
                                            "T 2 2x2 at 13,10: NF.:123  Embal.:2/3"}));
    VariaveisSessao.TokenSessao.reset();
}
