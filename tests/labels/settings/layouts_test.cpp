// The label layouts through the real component and real printer languages into a capturing port: whole
// streams against golden files, the drawing calls of each table, copies, options, the model column, the
// position-filled tags and the shipping-volume labels.
#include "LabelsFixture.h"

#include <QRegularExpression>

namespace {

// A drawing call of the component's log in the layout tables' own notation:
//   text  "T <font> <mh>x<mv> at <v>,<h>: <text>"     barcode  "B <kind> <wide>/<narrow> h<height> at <v>,<h>: <code>"
QString notacao(const QString &linha)
{
    static const QRegularExpression texto(QStringLiteral(
        "ImprimirTexto:  Orientacao:orNormal, Fonte:(.*), MultiplicadorH:(-?\\d+), MultiplicadorV:(-?\\d+), "
        "Vertical:(-?\\d+), Horizontal:(-?\\d+), Texto:(.*), SubFonte:0, ImprimirReverso:False$"));
    static const QRegularExpression barras(QStringLiteral(
        "ImprimirBarras:  Orientacao:orNormal, TipoBarras:(.*), LarguraBarraLarga:(\\d+), LarguraBarraFina:(\\d+), "
        "Vertical:(\\d+), Horizontal:(\\d+), Texto:(.*), AlturaCodBarras:(\\d+), ExibeCodigo:becSIM$"));
    if (const auto m = texto.match(linha); m.hasMatch())
        return QStringLiteral("T %1 %2x%3 at %4,%5: %6")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), m.captured(6));
    if (const auto m = barras.match(linha); m.hasMatch())
        return QStringLiteral("B %1 %2/%3 h%4 at %5,%6: %7")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(7), m.captured(4), m.captured(5),
                 m.captured(6));
    return linha;
}

} // namespace

class LayoutsTest : public LabelsFixture
{
protected:
    QStringList desenhados() const
    {
        QStringList out;
        for (const QString &c : desenhos())
            out << notacao(c);
        return out;
    }
    QStringList impressoes() const
    {
        QStringList out;
        for (const QString &c : chamadas)
            if (c.startsWith(QLatin1String("- Imprimir. ")) || c.startsWith(QLatin1String("- FinalizarEtiqueta")) ||
                c.startsWith(QLatin1String("- IniciarEtiqueta")))
                out << c.mid(2);
        return out;
    }
    void umaLinha()
    {
        adicionar(linhas, {"1001", "7891000315507", 23.9, 2, "ARROZ TIPO 1 CAMIL 5KG", "PCT"});
    }
    // Long and short names, every barcode case, copies 3, 1, 0 and 1, prices with thousands.
    void variasLinhas()
    {
        adicionar(linhas, {"2002", "96385074", 1234.5, 3, "SABONETE LIQUIDO ERVA DOCE REFIL 500ML LAVANDA", "UN",
                           1100.0, 12.0});
        adicionar(linhas, {"123", "", 7.99, 1, "BISCOITO RECHEADO CHOCOLATE 1", "PCT", 6.5, 6.0});
        adicionar(linhas, {"4004", "789100031550", 15.0, 0, "CAFE TORRADO MOIDO 500G", "UN"});
        adicionar(linhas, {"5005", "7891000315507", 9.9, 1, "PÃO FRANCÊS KG", "KG", 8.75, 2.5});
    }
};

// Every layout, on ZPL II and the other languages, for one row with the options off and for several rows
// with the options on: the streams the printer receives, byte for byte.
TEST_F(LayoutsTest, StreamsOfEveryLayoutAgainstGoldenFiles)
{
    for (const int layout : {0, 1, 2, 3, 4, 6, 7, 8}) {
        for (const auto &l : kLinguagens) {
            // Layouts 0, 2 and 3 pass multipliers of 20 and 30 on the other languages' column, which only
            // the ESC/Label writer accepts (checked below).
            const bool recusa = (layout == 0 || layout == 2 || layout == 3) &&
                                (l.modelo == etqPpla || l.modelo == etqEpl2 || l.modelo == etqTSPL);
            if (recusa)
                continue;
            for (const bool varias : {false, true}) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome << (varias ? " varias" : " uma"));
                linhas.emptyDataSet();
                varias ? variasLinhas() : umaLinha();
                opcoes(varias, varias, varias, varias);
                ASSERT_EQ(imprimir(layout, l.modelo), QString());
                const bool umJob = layout == 7 || layout == 8;
                // A row of QTD 0 is still a job of one copy in the per-row layouts, and no tag at all in
                // the position-filled ones.
                EXPECT_EQ(sink.writes.size(), umJob ? size_t(1) : size_t(varias ? 4 : 1));
                expectGolden(QStringLiteral("labels/layouts/layout%1_%2_%3.prn")
                                 .arg(layout)
                                 .arg(QLatin1String(l.nome), varias ? QStringLiteral("varias") : QStringLiteral("uma")),
                             sink.all());
            }
        }
    }
}

// The writers that cannot take the multipliers of layouts 0, 2 and 3 stop at the first name line with
// their own message; nothing of the row is sent, and the next print starts clean.
TEST_F(LayoutsTest, WritersRejectTheMultipliersOfTheDoubleLayouts)
{
    umaLinha();
    const struct
    {
        TBrsETQModelo modelo;
        const char *mensagem;
    } casos[] = {{etqPpla, "Informe um valor entre 0 e 24"},
                 {etqEpl2, "Multiplicador deve ser de 1 a 24"},
                 {etqPplb, "Multiplicador deve ser de 1 a 24"},
                 {etqTSPL, "Multiplicador deve ser de 1 a 10"}};
    for (const auto &c : casos) {
        for (const int layout : {0, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << enumName(c.modelo));
            EXPECT_EQ(imprimir(layout, c.modelo), QString::fromUtf8(c.mensagem));
            EXPECT_TRUE(sink.writes.empty());
            // The failed print left its commands behind; the next print on the same component sends only its
            // own.
            ASSERT_EQ(reimprimir(4), QString());
            ASSERT_EQ(sink.writes.size(), 1u);
            const std::string job = sink.writes[0];
            ASSERT_EQ(reimprimir(4), QString());
            EXPECT_EQ(sink.all(), job);
            EXPECT_EQ(sink.opens, sink.closes);
        }
    }
}

// Layout 0 on ZPL II, as its table reads: left label, then right label, top to bottom.
TEST_F(LayoutsTest, Layout0DrawsItsTableOnZpl)
{
    adicionar(linhas, {"1", "7891000315507", 1234.5, 3, "SABONETE LIQUIDO ERVA DOCE REFIL 500ML", "UN"});
    opcoes(true, true, true, true);
    ASSERT_EQ(imprimir(0, etqZPLII), QString());
    const QStringList esperado = {
        "T 0 20x30 at 2,3: SABONETE LIQUIDO ERVA DOCE REF",
        "T 0 20x30 at 6,3: IL 500ML",
        "B 0 3/2 h8 at 9,3: 7891000315507",
        "T T 20x30 at 20,3: R$",
        "T T 20x30 at 20,9: 1.234,50",
        "T 0 20x30 at 26,3: SUPERMERCADO BOA COMPRA LTDA",
        "T 0 20x30 at 2,55: SABONETE LIQUIDO ERVA DOCE REF",
        "T 0 20x30 at 6,55: IL 500ML",
        "B 0 3/2 h8 at 9,55: 7891000315507",
        "T T 20x30 at 20,55: R$",
        "T T 20x30 at 20,60: 1.234,50",
        "T 0 20x30 at 26,55: SUPERMERCADO BOA COMPRA LTDA",
    };
    // The barcode kind is logged as the writer's own code ("E" for EAN-13 on ZPL II).
    QStringList obtido = desenhados();
    for (QString &s : obtido)
        s.replace(QRegularExpression(QStringLiteral("^B \\S+ ")), QStringLiteral("B 0 "));
    EXPECT_EQ(obtido, esperado);
    // Finishing a label that was never started starts it first.
    EXPECT_EQ(impressoes(), (QStringList{"FinalizarEtiqueta: Copias:1, AvancoEtq:0", "IniciarEtiqueta",
                                         "Imprimir. Copias:3, AvancoEtq:0"}));
}

// The other languages' column of layout 0 on ESC/Label, with Code 128 of the internal code and the
// options off: name lines and barcode only.
TEST_F(LayoutsTest, Layout0OtherColumnWithOptionsOff)
{
    adicionar(linhas, {"123", "", 5.0, QVariant(), "NOME DE EXATAMENTE TRINTA CHAR", "UN"});
    opcoes(false, false, false, false);
    ASSERT_EQ(imprimir(0, etqEscLabel), QString());
    QStringList obtido = desenhados();
    for (QString &s : obtido)
        s.replace(QRegularExpression(QStringLiteral("^B \\S+ ")), QStringLiteral("B * "));
    EXPECT_EQ(obtido, (QStringList{"T 2 20x30 at 2,3: NOME DE EXATAMENTE TRINTA CHAR", "B * 3/2 h10 at 9,3: 123",
                                   "T 2 20x30 at 2,32: NOME DE EXATAMENTE TRINTA CHAR", "B * 3/2 h10 at 9,32: 123"}));
    // An empty QTD prints one copy.
    EXPECT_EQ(impressoes().last(), QStringLiteral("Imprimir. Copias:1, AvancoEtq:0"));
}

// Layout 1 on ZPL II: three positions at h 1, 37 and 73; a name of 25 characters stays on one line, one of
// 31 is cut after its 20th; each position shows the row's retail and wholesale prices ("0,00" without).
TEST_F(LayoutsTest, Layout1NamesAndPricesOnZpl)
{
    adicionar(linhas, {"1", "12345678", 2.5, 1, "NOME COM VINTE E CINCO CH", "UN"});
    adicionar(linhas, {"2", "1234567890123", 3.0, 1, "NOME COM TRINTA E UM CARACTERES", "UN"});
    opcoes(true, true, false, false);
    ASSERT_EQ(imprimir(1, etqZPLII), QString());
    const QStringList d = desenhados();
    ASSERT_EQ(d.size(), 3 * 6 + 3 * 7);
    EXPECT_EQ(d[0], "T 0 15x20 at 2,1: NOME COM VINTE E CINCO CH");
    EXPECT_EQ(d[2], "T 0 15x20 at 17,1: V.R$");
    EXPECT_EQ(d[3], "T 1 15x20 at 17,7: 2,50");
    EXPECT_EQ(d[4], "T 0 15x20 at 20,1: A.R$");
    EXPECT_EQ(d[5], "T 1 15x20 at 20,7: 0,00");
    EXPECT_EQ(d[6], "T 0 15x20 at 2,37: NOME COM VINTE E CINCO CH");
    EXPECT_EQ(d[12], "T 0 15x20 at 2,73: NOME COM VINTE E CINCO CH");
    EXPECT_EQ(d[18], "T 0 15x20 at 2,1: NOME COM TRINTA E UM");
    EXPECT_EQ(d[19], "T 0 15x20 at 5,1:  CARACTERES");
    EXPECT_TRUE(d[20].startsWith("B ")) << d[20].toStdString();
    EXPECT_TRUE(d[20].endsWith(" h6 at 8,1: 1234567890123")) << d[20].toStdString();
}

// Layout 6 with "ImprimirPreco" off ("t" and "S" count as off) draws only the name and the barcode; layouts
// 4 and 6 cut names at 40 characters and print one copy whatever QTD holds.
TEST_F(LayoutsTest, Layout6OnlyNameAndBarcodeWithPriceOff)
{
    const QString nome = QStringLiteral("NOME DE QUARENTA E CINCO CARACTERES: ABCDEFGH");
    ASSERT_EQ(nome.size(), 45);
    adicionar(linhas, {"1", "", 2.5, 7, nome, "UN", 2.0, 10.0});
    for (const char *valor : {"t", "S", ""}) {
        ConexaoIni::Grava(ConexaoIni::SecaoGerais, ConexaoIni::ChaveImprimirPreco, QString::fromLatin1(valor));
        ASSERT_EQ(imprimir(6, etqZPLII), QString());
        QStringList obtido = desenhados();
        ASSERT_EQ(obtido.size(), 2);
        EXPECT_EQ(obtido[0], "T B 14x22 at 3,3: " + nome.left(40));
        EXPECT_TRUE(obtido[1].endsWith(" 3/2 h4 at 25,10: 1")) << obtido[1].toStdString();
        EXPECT_EQ(impressoes().last(), "Imprimir. Copias:1, AvancoEtq:0");
    }
    opcoes(true, false, false, false);
    ASSERT_EQ(imprimir(6, etqEpl2), QString());
    const QStringList d = desenhados();
    ASSERT_EQ(d.size(), 11);
    EXPECT_EQ(d[8], "T 2 1x2 at 25,55: apartir de: 10");
    EXPECT_EQ(d[9], "T 2 1x2 at 25,87: UN");
}

// A GTIN of 12 or 14 characters gives the label's texts and no barcode at all.
TEST_F(LayoutsTest, GtinOfOtherLengthsPrintsNoBarcode)
{
    for (const char *gtin : {"789100031550", "78910003155071"}) {
        linhas.emptyDataSet();
        adicionar(linhas, {"9", gtin, 1.0, 1, "PRODUTO", "UN"});
        for (const int layout : {0, 1, 2, 3, 4, 6, 7, 8}) {
            ASSERT_EQ(imprimir(layout, etqZPLII), QString());
            EXPECT_FALSE(desenhos().isEmpty());
            for (const QString &d : desenhados())
                EXPECT_FALSE(d.startsWith("B ")) << layout << " " << d.toStdString();
        }
    }
}

// Layout 7 on ZPL II: the price "R$ 12,90" (8 characters) centred at 16 and 66; three tags make two labels,
// the second with its right position empty; a row of QTD 0 adds no tag.
TEST_F(LayoutsTest, Layout7CentresThePriceAndFillsTagsAcrossRows)
{
    adicionar(linhas, {"1", "7891000315507", 12.9, 2, "CAMISETA BASICA", "UN"});
    adicionar(linhas, {"2", "", 5.0, 0, "MEIA", "UN"});
    adicionar(linhas, {"3", "", 30.0, 1, "BERMUDA", "UN"});
    opcoes(true, false, true, false);
    ASSERT_EQ(imprimir(7, etqZPLII), QString());
    const QStringList d = desenhados();
    EXPECT_TRUE(d.contains("T T 20x30 at 60,16: R$ 12,90"));
    EXPECT_TRUE(d.contains("T T 20x30 at 60,66: R$ 12,90"));
    EXPECT_TRUE(d.contains("T T 20x30 at 7,5: SUPERMERCADO BO"));
    EXPECT_TRUE(d.contains(QStringLiteral("T 0 15x20 at 44,57: NÃO TROCAMOS: PEÇAS BRANCAS,")));
    EXPECT_FALSE(d.join('\n').contains("MEIA"));
    EXPECT_TRUE(d.contains("T 0 20x30 at 14,5: BERMUDA"));
    EXPECT_FALSE(d.contains("T 0 20x30 at 14,57: BERMUDA"));
    // The open label is finished by the print itself.
    EXPECT_EQ(impressoes(), (QStringList{"IniciarEtiqueta", "FinalizarEtiqueta: Copias:1, AvancoEtq:0",
                                         "IniciarEtiqueta", "Imprimir. Copias:1, AvancoEtq:0",
                                         "FinalizarEtiqueta: Copias:1, AvancoEtq:0"}));
    EXPECT_EQ(sink.writes.size(), 1u);
}

// Layout 8: rows of QTD 2 and 2 put the first product at positions 1 and 2 and the second at 3 of the first
// label, and the second product at position 1 of the second label. The other languages draw at h 1, 37
// and 73 with the wholesale line; ZPL II draws its compact tag at h 3, 39 and 75 without prices.
TEST_F(LayoutsTest, Layout8FillsThreePositionsAtTheSamePitch)
{
    adicionar(linhas, {"1", "", 1.0, 2, "PRIMEIRO", "UN", 0.9});
    adicionar(linhas, {"2", "", 2.0, 2, "SEGUNDO", "UN", 1.8});
    opcoes(true, true, false, false);
    ASSERT_EQ(imprimir(8, etqTSPL), QString());
    QStringList nomes;
    for (const QString &d : desenhados())
        if (d.startsWith("T 2 1x1 at 1,"))
            nomes << d;
    EXPECT_EQ(nomes, (QStringList{"T 2 1x1 at 1,1: PRIMEIRO", "T 2 1x1 at 1,37: PRIMEIRO", "T 2 1x1 at 1,73: SEGUNDO",
                                  "T 2 1x1 at 1,1: SEGUNDO"}));
    EXPECT_EQ(desenhados().filter("A.R$").size(), 4);

    ASSERT_EQ(imprimir(8, etqZPLII), QString());
    nomes.clear();
    for (const QString &d : desenhados())
        if (d.startsWith("T 1 20x20 at 8,"))
            nomes << d;
    EXPECT_EQ(nomes, (QStringList{"T 1 20x20 at 8,3: PRIMEIRO", "T 1 20x20 at 8,39: PRIMEIRO", "T 1 20x20 at 8,75: SEGUNDO",
                                  "T 1 20x20 at 8,3: SEGUNDO"}));
    EXPECT_TRUE(desenhados().filter("R$").isEmpty());
    EXPECT_TRUE(desenhados().filter("V.RS").isEmpty());
}

// No label without drawing: tags that fill the last label exactly end the job with that label; a run
// without tags sends nothing (the component is still configured, activated and deactivated).
TEST_F(LayoutsTest, PositionFilledLayoutsSendNoBlankLabel)
{
    adicionar(linhas, {"1", "", 1.0, 4, "QUATRO", "UN"});
    ASSERT_EQ(imprimir(7, etqPpla), QString());
    EXPECT_EQ(impressoes(), (QStringList{"IniciarEtiqueta", "FinalizarEtiqueta: Copias:1, AvancoEtq:0",
                                         "IniciarEtiqueta", "FinalizarEtiqueta: Copias:1, AvancoEtq:0",
                                         "Imprimir. Copias:1, AvancoEtq:0"}));
    linhas.emptyDataSet();
    adicionar(linhas, {"1", "", 1.0, 0, "NENHUMA", "UN"});
    adicionar(linhas, {"2", "", 1.0, QVariant(), "NULA", "UN"});
    adicionar(linhas, {"3", "", 1.0, -2, "NEGATIVA", "UN"});
    for (const int layout : {7, 8}) {
        const int aberturas = sink.opens;
        ASSERT_EQ(imprimir(layout, etqZPLII), QString());
        EXPECT_TRUE(sink.writes.empty());
        EXPECT_EQ(sink.opens, aberturas + 1);
        EXPECT_FALSE(cfg->BrsETQ().Ativo());
    }
}

// An empty dataset, or none at all, sends nothing; numbers outside 0..8 print nothing and touch nothing.
TEST_F(LayoutsTest, EmptyRunsAndUnknownLayouts)
{
    for (const int layout : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        ASSERT_EQ(imprimir(layout, etqZPLII), QString());
        EXPECT_TRUE(sink.writes.empty()) << layout;
        configuracao(etqZPLII);
        TImpressao semLinhas(*cfg);
        EXPECT_NO_THROW(semLinhas.Etiqueta(layout));
        EXPECT_TRUE(sink.writes.empty()) << layout;
    }
    QFile::remove(labels::brisvaneIniPath());
    umaLinha();
    for (const int layout : {-1, 9, 100}) {
        const int aberturas = sink.opens;
        ASSERT_EQ(imprimir(layout, etqZPLII), QString());
        EXPECT_EQ(sink.opens, aberturas);
        EXPECT_TRUE(chamadas.isEmpty());
        EXPECT_FALSE(QFile::exists(labels::brisvaneIniPath()));
    }
}

// Copies: layouts 0 to 3 send QTD copies (1 for 0, empty or negative), layouts 4 and 6 always one; the
// advance is the advance box's number, 0 when it is not one.
TEST_F(LayoutsTest, CopiesPerRowAndAdvance)
{
    adicionar(linhas, {"1", "", 1.0, 3, "A", "UN"});
    adicionar(linhas, {"2", "", 1.0, 0, "B", "UN"});
    adicionar(linhas, {"3", "", 1.0, -4, "C", "UN"});
    adicionar(linhas, {"4", "", 1.0, QVariant(), "D", "UN"});
    const QStringList esperadoQtd = {"Imprimir. Copias:3, AvancoEtq:4", "Imprimir. Copias:0, AvancoEtq:4",
                                     "Imprimir. Copias:-4, AvancoEtq:4", "Imprimir. Copias:1, AvancoEtq:4"};
    for (const int layout : {0, 1, 2, 3, 4, 6}) {
        configuracao(etqEscLabel).Parametros.Avanco = QStringLiteral("4");
        TImpressao impressao(*cfg, &linhas);
        chamadas.clear();
        sink.writes.clear();
        impressao.Etiqueta(layout);
        EXPECT_EQ(impressoes().filter("Imprimir."), layout <= 3 ? esperadoQtd
                                                                : QStringList(4, "Imprimir. Copias:1, AvancoEtq:4"))
            << layout;
        EXPECT_EQ(sink.writes.size(), 4u);
    }
    configuracao(etqEscLabel).Parametros.Avanco = QStringLiteral("x");
    TImpressao impressao(*cfg, &linhas);
    chamadas.clear();
    impressao.Etiqueta(4);
    EXPECT_EQ(impressoes().filter("Imprimir.").first(), "Imprimir. Copias:1, AvancoEtq:0");
}

// An option changed between two prints takes effect at the next print; so does the model key.
TEST_F(LayoutsTest, OptionsAreReadAtEveryPrint)
{
    umaLinha();
    opcoes(false, false, false, false);
    ASSERT_EQ(imprimir(4, etqZPLII), QString());
    EXPECT_EQ(desenhos().size(), 2);
    opcoes(true, false, false, false);
    ASSERT_EQ(imprimir(4, etqZPLII), QString());
    EXPECT_EQ(desenhos().size(), 6);
}

// Layout 5: qtdEtiq numbered volume labels in one job, each followed by an advance of 1; none for 0.
TEST_F(LayoutsTest, Layout5ShippingVolumes)
{
    for (const auto &l : kLinguagens) {
        configuracao(l.modelo);
        TImpressao impressao(*cfg);
        impressao.NumNfe = QStringLiteral("123");
        impressao.NomeCliente = QStringLiteral("JOSÉ DA SILVA");
        impressao.Logradouro = QStringLiteral("RUA DAS FLORES");
        impressao.Numero = QStringLiteral("45");
        impressao.Bairro = QStringLiteral("CENTRO");
        impressao.Cidade = QStringLiteral("CURITIBA");
        impressao.UF = QStringLiteral("PR");
        impressao.qtdEtiq = 3;
        ASSERT_EQ(imprimir(5, l.modelo, &impressao), QString());
        EXPECT_EQ(sink.writes.size(), 1u);
        expectGolden(QStringLiteral("labels/layouts/layout5_%1_tres_volumes.prn").arg(QLatin1String(l.nome)), sink.all());
        const QStringList d = desenhados();
        ASSERT_EQ(d.size(), 15);
        EXPECT_EQ(d[0], "T 4 1x1 at 1,10: BOA COMPRA");
        EXPECT_EQ(d[1], "T 3 1x1 at 5,10: Cli:JOSÉ DA SILVA");
        EXPECT_EQ(d[2], "T 2 1x1 at 7,10: End:RUA DAS FLORES,45");
        EXPECT_EQ(d[3], "T 2 1x1 at 9,10: CENTRO  CURITIBA-PR");
        EXPECT_EQ(d[4], "T 2 2x2 at 13,10: NF.:123  Embal.:1/3");
        EXPECT_EQ(d[9], "T 2 2x2 at 13,10: NF.:123  Embal.:2/3");
        EXPECT_EQ(d[14], "T 2 2x2 at 13,10: NF.:123  Embal.:3/3");
        EXPECT_EQ(impressoes().filter("Finalizar").size(), 3);
        EXPECT_EQ(impressoes().filter("Finalizar").first(), "FinalizarEtiqueta: Copias:1, AvancoEtq:1");

        impressao.qtdEtiq = 0;
        ASSERT_EQ(imprimir(5, l.modelo, &impressao), QString());
        EXPECT_TRUE(sink.writes.empty());
    }
}

// Without a session the shop's name prints empty.
TEST_F(LayoutsTest, NoSessionPrintsEmptyShopName)
{
    VariaveisSessao.TokenSessao.reset();
    umaLinha();
    opcoes(false, false, true, false);
    ASSERT_EQ(imprimir(0, etqZPLII), QString());
    EXPECT_TRUE(desenhados().contains("T 0 20x30 at 26,3: "));
}

// An option written while a print runs (here between the first and the second row) holds from the next row.
TEST_F(LayoutsTest, OptionChangedBetweenRowsHoldsFromTheNextRow)
{
    adicionar(linhas, {"1", "", 1.0, 1, "PRIMEIRA", "UN"});
    adicionar(linhas, {"2", "", 2.0, 1, "SEGUNDA", "UN"});
    opcoes(false, false, false, false);
    configuracao(etqZPLII);
    auto registrar = cfg->BrsETQ().OnGravarLog;
    bool gravou = false;
    cfg->BrsETQ().OnGravarLog = [&](const QString &line, bool &tratado) {
        registrar(line, tratado);
        if (!gravou && line.startsWith(QLatin1String("- FinalizarEtiqueta"))) {
            gravou = true;
            ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, true);
        }
    };
    ASSERT_EQ(reimprimir(4), QString());
    const QStringList d = desenhados();
    EXPECT_EQ(d.filter("PRIMEIRA").size(), 1);
    EXPECT_TRUE(d.filter("1,00").isEmpty());
    EXPECT_EQ(d.filter("2,00").size(), 1);
    EXPECT_EQ(d.filter("VAREJO").size(), 1);
}
