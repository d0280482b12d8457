// The label layouts through the real component and real printer languages into a capturing port: whole
// streams against golden files, the drawing calls of each table, copies, options, the model column, the
// position-filled tags and the shipping-volume labels.
#include "LabelsFixture.h"
#include "labels/DesenhoEtiqueta.h"
#include "labels/EtiquetaGondula.h"
#include "labels/PortasCapturadas.h"
#include "labels/LayoutsEtiqueta.h"
#include "labels/SuperficieGravada.h"
#include "platform/codepage.h"
#include "platform/ini.h"

#include <QRegularExpression>
#include <functional>
#include <map>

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
    // Runs `acao` once, when the first row of the next print is finished (before it is sent).
    void depoisDaPrimeiraLinha(std::function<void()> acao)
    {
        auto registrar = cfg->BrsETQ().OnGravarLog;
        cfg->BrsETQ().OnGravarLog = [registrar, acao, feito = false](const QString &line, bool &tratado) mutable {
            registrar(line, tratado);
            if (!feito && line.startsWith(QLatin1String("- FinalizarEtiqueta"))) {
                feito = true;
                acao();
            }
        };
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

// A long name whose accents came decomposed (a letter followed by a combining accent) prints as the same name
// typed with accented letters: cut into lines, centred and converted alike, byte for byte, in every layout and
// language.
TEST_F(LayoutsTest, DecomposedNamesPrintAsTheComposedOnes)
{
    const QString composto = QStringLiteral("SABÃO LÍQUIDO ERVA DOCE AÇAÍ REFIL 500ML LAVANDA");
    const QString decomposto = composto.normalized(QString::NormalizationForm_D);
    ASSERT_GT(decomposto.size(), composto.size());
    ASSERT_LE(decomposto.size(), 60);
    opcoes(true, true, true, true);
    for (const int layout : {0, 1, 2, 3, 4, 6, 7, 8}) {
        for (const auto &l : kLinguagens) {
            if ((layout == 0 || layout == 2 || layout == 3) && l.modelo != etqZPLII && l.modelo != etqEscLabel)
                continue; // refused in those languages whatever the name
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome);
            std::string impresso[2];
            for (const int forma : {0, 1}) {
                linhas.emptyDataSet();
                adicionar(linhas, {"2002", "7891000315507", 12.5, 1, forma == 0 ? composto : decomposto, "UN", 11.0, 6.0});
                ASSERT_EQ(imprimir(layout, l.modelo), QString());
                impresso[forma] = sink.all();
            }
            EXPECT_EQ(impresso[1], impresso[0]);
        }
    }
}

// The shop's name sent decomposed prints as the same name sent composed, byte for byte, in every layout that
// prints it; layout 7 cuts both to the same 15 characters.
TEST_F(LayoutsTest, DecomposedShopNamePrintsAsTheComposedOne)
{
    const QString composto = QStringLiteral("SÃO JOÃO PÃES E DOCES");
    const QString decomposto = composto.normalized(QString::NormalizationForm_D);
    ASSERT_GT(decomposto.size(), composto.size());
    umaLinha();
    opcoes(true, true, true, true);
    for (const int layout : {0, 2, 3, 7}) {
        for (const auto &l : kLinguagens) {
            if (layout != 7 && l.modelo != etqZPLII && l.modelo != etqEscLabel)
                continue; // refused in those languages whatever the name
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome);
            std::string impresso[2];
            for (const int forma : {0, 1}) {
                VariaveisSessao.TokenSessao->Dominio = forma == 0 ? composto : decomposto;
                ASSERT_EQ(imprimir(layout, l.modelo), QString());
                impresso[forma] = sink.all();
            }
            EXPECT_EQ(impresso[1], impresso[0]);
            if (layout == 7 && l.modelo == etqZPLII) {
                // "SÃO JOÃO PÃES E" in code page 850, at both positions of the tag.
                for (const char *linha : {"^FO40,56^ATN,30,20^FH\\^FDS\\C7O JO\\C7O P\\C7ES E^FS\r\n",
                                          "^FO440,56^ATN,30,20^FH\\^FDS\\C7O JO\\C7O P\\C7ES E^FS\r\n"})
                    EXPECT_NE(impresso[1].find(linha), std::string::npos) << linha << "\n" << impresso[1];
            }
        }
    }
}

// A long name is split between its two lines only where a character ends: a letter with a mark that has no
// precomposed form, or a character outside the BMP, that the first line's width cuts goes whole to the second
// line, and the first line is that much shorter. In every layout and language that splits names.
TEST_F(LayoutsTest, ANameIsSplitOnlyBetweenCharacters)
{
    using labels::layouts::layoutEtiqueta;
    const QString marcas[] = {QStringLiteral("Q\u0303"), QStringLiteral("\U0001F355")};
    opcoes(false, false, false, false);
    for (const int layout : {0, 1, 2, 3, 7, 8}) {
        for (const auto &l : kLinguagens) {
            if ((layout == 0 || layout == 2 || layout == 3) && l.modelo != etqZPLII && l.modelo != etqEscLabel)
                continue;
            const auto &nomes = l.modelo == etqZPLII ? layoutEtiqueta(layout)->zpl.nome : layoutEtiqueta(layout)->outros.nome;
            for (const QString &marca : marcas) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome << " " << marca.size());
                // The character starts one unit before the first line's end, and the name is long enough to
                // take two lines.
                const QString primeira(nomes.primeira - 1, u'A');
                QString resto = marca + QStringLiteral("RESTO");
                const qsizetype falta = nomes.limite + 1 - (primeira.size() + resto.size());
                if (falta > 0)
                    resto += QString(falta, u'B');
                ASSERT_LE(resto.size(), nomes.segunda);
                linhas.emptyDataSet();
                adicionar(linhas, {"1", "7891000315507", 2.5, 1, primeira + resto, "UN"});
                ASSERT_EQ(imprimir(layout, l.modelo), QString());
                QStringList textos;
                for (const QString &d : desenhados())
                    textos << d.section(QStringLiteral(": "), 1, -1);
                EXPECT_TRUE(textos.contains(primeira)) << textos.join(u'|').toStdString();
                const QString segunda = QString::fromLatin1(platform::toAnsi(resto));
                EXPECT_TRUE(textos.contains(segunda)) << textos.join(u'|').toStdString();
            }
        }
    }
}

// The two names on layout 7 (ZPL II): 29 letters, then a character that the 30th unit would split;
// the stream, byte for byte.
TEST_F(LayoutsTest, NamesSplitBeforeAWholeCharacterOnZpl)
{
    const struct
    {
        QString nome;
        const char *arquivo;
    } casos[] = {{QString(29, u'A') + QStringLiteral("Q\u0303RESTO"), "layout7_zpl_nome_q_til.prn"},
                 {QString(29, u'A') + QStringLiteral("\U0001F355RESTO"), "layout7_zpl_nome_fatia_de_pizza.prn"}};
    opcoes(false, false, false, false);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo);
        linhas.emptyDataSet();
        adicionar(linhas, {"1", "7891000315507", 2.5, 1, c.nome, "UN"});
        ASSERT_EQ(imprimir(7, etqZPLII), QString());
        expectGolden(QStringLiteral("labels/layouts/") + QLatin1String(c.arquivo), sink.all());
    }
}

// The message of a layout that a language cannot print: the layout, the language, the language's own words
// and the shelf-label layouts that it can print instead.
static QString naoImprime(int layout, const QString &linguagem, const QString &motivo)
{
    static const char *const tipos[] = {"0 (dupla 50x30)", "1 (3 colunas 33x21)", "2 (dupla 50x80)",
                                        "3 (dupla 50x80 com data)"};
    return QStringLiteral("O tipo de etiqueta %1 não pode ser impresso em %2: seus textos têm fontes ou tamanhos que "
                          "essa linguagem não aceita (%3). Nada foi enviado à impressora.\n"
                          "Tipos de etiqueta que podem ser impressos em %2: 1 (3 colunas 33x21), 4 (gôndola 100x30), "
                          "6 (atacarejo 100x30), 7 (tag de troca 50x75), 8 (3 colunas 33x21 em sequência).")
        .arg(QString::fromUtf8(tipos[layout]), linguagem, motivo);
}

// The writers that cannot take the multipliers of layouts 0, 2 and 3 refuse them before anything is sent, and
// the clerk reads which layout cannot be printed in which language and which layouts can; the next print
// starts clean.
TEST_F(LayoutsTest, WritersRejectTheMultipliersOfTheDoubleLayouts)
{
    umaLinha();
    const struct
    {
        TBrsETQModelo modelo;
        const char *linguagem;
        const char *mensagem;
    } casos[] = {{etqPpla, "PPLA", "Informe um valor entre 0 e 24"},
                 {etqEpl2, "EPL 2", "Multiplicador deve ser de 1 a 24"},
                 {etqPplb, "PPLB", "Multiplicador deve ser de 1 a 24"},
                 {etqTSPL, "TSPL", "Multiplicador deve ser de 1 a 10"}};
    // The shop's name and the date line, drawn before the name when their options are on, pass the same
    // multipliers; with the options off the layouts are refused all the same.
    for (const bool ligadas : {false, true}) {
        opcoes(ligadas, ligadas, ligadas, ligadas);
        for (const auto &c : casos) {
            for (const int layout : {0, 2, 3}) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " " << enumName(c.modelo) << " opcoes "
                                                << ligadas);
                EXPECT_EQ(imprimir(layout, c.modelo),
                          naoImprime(layout, QString::fromUtf8(c.linguagem), QString::fromUtf8(c.mensagem)));
                EXPECT_TRUE(sink.writes.empty());
                EXPECT_FALSE(cfg->BrsETQ().Ativo());
                // The failed print left nothing behind; the next print on the same component sends only its own.
                ASSERT_EQ(reimprimir(4), QString());
                ASSERT_EQ(sink.writes.size(), 1u);
                const std::string job = sink.writes[0];
                ASSERT_EQ(reimprimir(4), QString());
                EXPECT_EQ(sink.all(), job);
                EXPECT_EQ(sink.opens, sink.closes);
            }
        }
    }
}

// A left margin that pushes a layout's elements past what the language takes is named as the setting, with the
// margins that print that layout, before anything is sent: the layout itself is not blamed, nor every other
// layout with it. The range is exact: its last margin prints, the next one is refused.
TEST_F(LayoutsTest, AMarginOutOfRangeIsNamedAsTheSetting)
{
    static const char *const tipos[] = {"0 (dupla 50x30)", "1 (3 colunas 33x21)", "2 (dupla 50x80)",
                                        "3 (dupla 50x80 com data)", "4 (gôndola 100x30)", "5 (volumes da nota fiscal)",
                                        "6 (atacarejo 100x30)", "7 (tag de troca 50x75)",
                                        "8 (3 colunas 33x21 em sequência)"};
    const struct
    {
        TBrsETQModelo modelo;
        const char *linguagem;
        int margem;
        const char *motivo;
    } casos[] = {{etqPpla, "PPLA", 1000, "Horizontal deve ser de 0 a 9999"},
                 {etqPpla, "PPLA", 3000, "Horizontal deve ser de 0 a 9999"},
                 {etqPpla, "PPLA", -50, "Horizontal deve ser de 0 a 9999"},
                 {etqZPLII, "ZPL II", 32000, "Horizontal deve estar entre 0 e 32000"},
                 {etqEscLabel, "ESC/Label", 40000, "Horizontal deve estar entre 0 e 32000"}};
    variasLinhas();
    opcoes(true, true, true, true);
    const QRegularExpression forma(QStringLiteral(
        "^Margem Esquerda deve ser de 0 a (\\d+) para o tipo de etiqueta (.*) em (.*): com a margem (-?\\d+) as "
        "posições passam do que essa linguagem aceita \\((.*)\\)\\. Nada foi enviado à impressora\\.$"));
    for (const auto &c : casos) {
        for (const int layout : {1, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << c.linguagem << " margem " << c.margem);
            const auto imprimirComMargem = [&](int margem) {
                configuracao(c.modelo);
                cfg->Parametros.MargemEsquerda = QString::number(margem);
                TImpressao impressao(*cfg, &linhas);
                impressao.qtdEtiq = 2;
                return reimprimir(layout, &impressao);
            };
            const QString erro = imprimirComMargem(c.margem);
            const auto m = forma.match(erro);
            ASSERT_TRUE(m.hasMatch()) << erro.toStdString();
            EXPECT_EQ(m.captured(2), QString::fromUtf8(tipos[layout]));
            EXPECT_EQ(m.captured(3), QString::fromUtf8(c.linguagem));
            EXPECT_EQ(m.captured(4), QString::number(c.margem));
            EXPECT_EQ(m.captured(5), QString::fromUtf8(c.motivo));
            EXPECT_FALSE(erro.contains(QStringLiteral("não pode ser impresso")));
            EXPECT_FALSE(erro.contains(QStringLiteral("Nenhum tipo de etiqueta")));
            EXPECT_TRUE(sink.writes.empty());
            EXPECT_FALSE(cfg->BrsETQ().Ativo());
            const int maior = m.captured(1).toInt();
            if (c.margem > 0)
                EXPECT_LT(maior, c.margem);
            EXPECT_EQ(imprimirComMargem(maior), QString());
            EXPECT_FALSE(sink.writes.empty());
            EXPECT_TRUE(forma.match(imprimirComMargem(maior + 1)).hasMatch());
            EXPECT_TRUE(sink.writes.empty());
        }
    }
}

// The field origins of a ZPL II or ESC/Label stream, in dots.
static std::vector<long long> origens(const std::string &job)
{
    static const QRegularExpression fo(QStringLiteral("\\^FO(\\d+),(\\d+)"));
    std::vector<long long> out;
    for (auto it = fo.globalMatch(QString::fromLatin1(job)); it.hasNext();) {
        const auto m = it.next();
        out.push_back(m.captured(1).toLongLong());
        out.push_back(m.captured(2).toLongLong());
    }
    return out;
}

// ZPL II takes field origins of 0 to 32000 dots while the margin is in millimetres: the largest margin that the
// message states prints with every origin inside that range, at every resolution; one more is refused, naming the
// margin, and nothing is sent.
TEST_F(LayoutsTest, ZplMarginsAreHeldInDots)
{
    const struct
    {
        TBrsETQModelo modelo;
        TBrsETQDPI dpi;
        int margem;
    } casos[] = {{etqZPLII, dpi203, 3990},  {etqZPLII, dpi203, 31939}, {etqZPLII, dpi300, 3990},
                 {etqZPLII, dpi600, 1500},  {etqEscLabel, dpi203, 3990}};
    const QRegularExpression forma(QStringLiteral(
        "^Margem Esquerda deve ser de 0 a (\\d+) para o tipo de etiqueta .* em .*: com a margem (\\d+) as posições "
        "passam do que essa linguagem aceita \\(Horizontal deve estar entre 0 e 32000\\)\\. Nada foi enviado à "
        "impressora\\.$"));
    variasLinhas();
    opcoes(true, true, true, true);
    for (const auto &c : casos) {
        for (const int layout : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << enumName(c.modelo) << " "
                                            << enumName(c.dpi) << " margem " << c.margem);
            const auto imprimirComMargem = [&](int margem) {
                configuracao(c.modelo);
                cfg->Parametros.DPI = c.dpi;
                cfg->Parametros.MargemEsquerda = QString::number(margem);
                TImpressao impressao(*cfg, &linhas);
                impressao.qtdEtiq = 2;
                return reimprimir(layout, &impressao);
            };
            const QString erro = imprimirComMargem(c.margem);
            if (erro.isEmpty()) {
                // A layout whose elements all stand near its left edge (the volume label) prints at this margin,
                // inside the range.
                const std::vector<long long> xy = origens(sink.all());
                ASSERT_FALSE(xy.empty());
                EXPECT_LE(*std::max_element(xy.begin(), xy.end()), 32000);
                continue;
            }
            const auto m = forma.match(erro);
            ASSERT_TRUE(m.hasMatch()) << erro.toStdString();
            EXPECT_EQ(m.captured(2), QString::number(c.margem));
            EXPECT_TRUE(sink.writes.empty());
            const int topo = m.captured(1).toInt();
            ASSERT_EQ(imprimirComMargem(topo), QString());
            ASSERT_FALSE(sink.writes.empty());
            const std::vector<long long> xy = origens(sink.all());
            ASSERT_FALSE(xy.empty());
            EXPECT_LE(*std::max_element(xy.begin(), xy.end()), 32000);
            const QString alem = imprimirComMargem(topo + 1);
            EXPECT_EQ(forma.match(alem).captured(1), QString::number(topo)) << alem.toStdString();
            EXPECT_TRUE(sink.writes.empty());
        }
    }
    // The case in full: layout 7 on ZPL II at 203 dpi.
    configuracao(etqZPLII);
    cfg->Parametros.MargemEsquerda = QStringLiteral("3990");
    EXPECT_EQ(reimprimir(7),
              QStringLiteral("Margem Esquerda deve ser de 0 a 3935 para o tipo de etiqueta 7 (tag de troca 50x75) em ZPL "
                             "II: com a margem 3990 as posições passam do que essa linguagem aceita (Horizontal deve "
                             "estar entre 0 e 32000). Nada foi enviado à impressora."));
    EXPECT_TRUE(sink.writes.empty());
}

// Every layout in every language, with the options off and on, over rows with long and short names and every
// barcode case: exactly layouts 0, 2 and 3 on PPLA, PPLB, EPL 2 and TSPL are refused, before anything reaches
// the printer and whichever row would have drawn the refused element; everything else prints.
TEST_F(LayoutsTest, EveryLayoutInEveryLanguage)
{
    const TBrsETQModelo modelos[] = {etqZPLII, etqEscLabel, etqPpla, etqPplb, etqEpl2, etqTSPL};
    variasLinhas();
    for (const bool ligadas : {false, true}) {
        opcoes(ligadas, ligadas, ligadas, ligadas);
        for (const TBrsETQModelo modelo : modelos) {
            for (int layout = 0; layout <= 8; ++layout) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " " << enumName(modelo) << " opcoes "
                                                << ligadas);
                configuracao(modelo);
                TImpressao impressao(*cfg, &linhas);
                impressao.qtdEtiq = 2;
                const QString erro = imprimir(layout, modelo, &impressao);
                const bool recusada = (layout == 0 || layout == 2 || layout == 3) && modelo != etqZPLII &&
                                      modelo != etqEscLabel;
                if (recusada) {
                    EXPECT_TRUE(erro.startsWith(QStringLiteral("O tipo de etiqueta %1 (").arg(layout))) << erro.toStdString();
                    EXPECT_TRUE(sink.writes.empty());
                } else {
                    EXPECT_EQ(erro, QString());
                    EXPECT_FALSE(sink.writes.empty());
                }
            }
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
    adicionar(linhas, {"1", "12345670", 2.5, 1, "NOME COM VINTE E CINCO CH", "UN"});
    adicionar(linhas, {"2", "1234567890128", 3.0, 1, "NOME COM TRINTA E UM CARACTERES", "UN"});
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
    EXPECT_TRUE(d[20].endsWith(" h6 at 8,1: 1234567890128")) << d[20].toStdString();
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

// A GTIN of 8 or 13 digits whose check digit is wrong gets no bars in any layout and any language: the printers
// compute the check digit themselves and would print the bars and digits of another product. It prints as a
// GTIN of another length does, byte for byte; the same GTIN with its right check digit keeps its EAN.
TEST_F(LayoutsTest, AGtinWithAWrongCheckDigitPrintsNoBarsInAnyLanguage)
{
    const struct
    {
        const char *errado, *outroTamanho, *certo;
    } gtins[] = {
        {"0789100000128", "078910000012", "0789100000126"},
        {"96385075", "9638507", "96385074"},
        {"9638507A", "9638507", "96385074"},
    };
    opcoes(true, true, true, false);
    for (const int layout : {0, 1, 2, 3, 4, 6, 7, 8}) {
        for (const auto &l : kLinguagens) {
            if ((layout == 0 || layout == 2 || layout == 3) &&
                (l.modelo == etqPpla || l.modelo == etqEpl2 || l.modelo == etqTSPL))
                continue; // refused for their multipliers (below)
            for (const auto &g : gtins) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome << " " << g.errado);
                auto imprimirGtin = [&](const char *gtin) {
                    linhas.emptyDataSet();
                    adicionar(linhas, {"9", gtin, 4.5, 2, "OLEO DE SOJA 900ML", "UN"});
                    EXPECT_EQ(imprimir(layout, l.modelo), QString());
                    return std::make_pair(sink.all(), desenhados());
                };
                const auto [bytes, desenhos] = imprimirGtin(g.errado);
                for (const QString &d : desenhos)
                    EXPECT_FALSE(d.startsWith("B ")) << d.toStdString();
                EXPECT_EQ(bytes, imprimirGtin(g.outroTamanho).first);
                const QStringList certos = imprimirGtin(g.certo).second;
                EXPECT_FALSE(certos.filter(QRegularExpression(QStringLiteral("^B .*: %1$").arg(QLatin1String(g.certo)))).isEmpty())
                    << certos.join('\n').toStdString();
            }
        }
    }
}

// The streams of wrong and right check digits side by side, per language, against golden files: the strip of
// layout 4 (one job per row) and the tags of layout 7 (one job, every GTIN on the same label sheet).
TEST_F(LayoutsTest, WrongCheckDigitsAgainstGoldenFiles)
{
    opcoes(true, true, false, false);
    for (const int layout : {4, 7}) {
        for (const auto &l : kLinguagens) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome);
            linhas.emptyDataSet();
            adicionar(linhas, {"11", "0789100000128", 4.5, 1, "OLEO DE SOJA 900ML", "UN"});
            adicionar(linhas, {"12", "0789100000126", 4.5, 1, "OLEO DE SOJA 900ML", "UN"});
            adicionar(linhas, {"13", "96385075", 2.25, 1, "SAL REFINADO 1KG", "PCT"});
            adicionar(linhas, {"14", "96385074", 2.25, 1, "SAL REFINADO 1KG", "PCT"});
            ASSERT_EQ(imprimir(layout, l.modelo), QString());
            QStringList barras = desenhados().filter(QRegularExpression(QStringLiteral("^B ")));
            barras.replaceInStrings(QRegularExpression(QStringLiteral("^B .*: ")), QString());
            EXPECT_EQ(barras, (QStringList{"0789100000126", "96385074"}));
            expectGolden(QStringLiteral("labels/layouts/layout%1_%2_digito_errado.prn").arg(layout).arg(QLatin1String(l.nome)),
                         sink.all());
        }
    }
}

// GTINs from the ERP with blanks, through the shelf-label window's own rows (a GTIN column of 15), in all six
// languages: blanks around a GTIN are not part of it, so it prints the bars of the GTIN itself, byte for byte as
// the GTIN sent without them; one with a blank inside, or longer than its column (cut by it), prints no bars,
// byte for byte as a GTIN of another length. The strip of layout 4 (a job per row) and the tags of layout 7 (one
// job), against golden files.
TEST_F(LayoutsTest, GtinsWithBlanksInEveryLanguage)
{
    const struct
    {
        const char *doErp, *comoSe;
    } gtins[] = {
        {"7891000315507 ", "7891000315507"},
        {" 96385074", "96385074"},
        {"\t7891000315507\t", "7891000315507"},
        {"789 1000 315507", "789100031550"},
        {"789100031550712", "789100031550"},
        // Cut by the column after two blanks: what is left would read as the EAN-13 7891000315507.
        {"7891000315507  9", "789100031550"},
    };
    const auto imprimirGtins = [&](int layout, TBrsETQModelo modelo, bool doErp) {
        linhas.close();
        linhas.clearFields();
        labels::defineLabelRows(linhas);
        for (size_t i = 0; i < std::size(gtins); ++i) {
            TViewProdutoEssencialVO p;
            p.Id = int(i) + 1;
            p.Codigo = QString::number(100 + i);
            p.Gtin = QString::fromLatin1(doErp ? gtins[i].doErp : gtins[i].comoSe);
            p.Nome = QStringLiteral("OLEO DE SOJA 900ML");
            p.ValorVenda = 4.5;
            p.Unid = QStringLiteral("UN");
            labels::appendLabelRow(linhas, p, 1);
        }
        EXPECT_EQ(imprimir(layout, modelo), QString());
        return sink.all();
    };
    opcoes(true, true, false, false);
    const Linguagem seis[] = {{etqZPLII, "zpl"}, {etqEscLabel, "esclabel"}, {etqPpla, "ppla"},
                              {etqPplb, "pplb"}, {etqEpl2, "epl2"},         {etqTSPL, "tspl"}};
    for (const int layout : {4, 7}) {
        for (const auto &l : seis) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " " << l.nome);
            const std::string comoSe = imprimirGtins(layout, l.modelo, false);
            const std::string doErp = imprimirGtins(layout, l.modelo, true);
            EXPECT_EQ(doErp, comoSe);
            QStringList barras = desenhados().filter(QRegularExpression(QStringLiteral("^B ")));
            barras.replaceInStrings(QRegularExpression(QStringLiteral("^B .*: ")), QString());
            EXPECT_EQ(barras, (QStringList{"7891000315507", "96385074", "7891000315507"}));
            expectGolden(QStringLiteral("labels/layouts/layout%1_%2_gtin_com_brancos.prn").arg(layout).arg(QLatin1String(l.nome)),
                         doErp);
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
        const int aberturas = sink.opens;
        ASSERT_EQ(imprimir(layout, etqZPLII), QString());
        EXPECT_TRUE(sink.writes.empty()) << layout;
        // Configured, activated and deactivated all the same.
        EXPECT_EQ(sink.opens, aberturas + 1) << layout;
        EXPECT_FALSE(cfg->BrsETQ().Ativo()) << layout;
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
        EXPECT_FALSE(cfg->BrsETQ().Ativo());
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
        EXPECT_EQ(impressoes(), (QStringList{"IniciarEtiqueta", "FinalizarEtiqueta: Copias:1, AvancoEtq:1",
                                             "IniciarEtiqueta", "FinalizarEtiqueta: Copias:1, AvancoEtq:1",
                                             "IniciarEtiqueta", "FinalizarEtiqueta: Copias:1, AvancoEtq:1",
                                             "Imprimir. Copias:1, AvancoEtq:0"}));
        EXPECT_FALSE(cfg->BrsETQ().Ativo());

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
    depoisDaPrimeiraLinha([] { ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, true); });
    ASSERT_EQ(reimprimir(4), QString());
    const QStringList d = desenhados();
    EXPECT_EQ(d.filter("PRIMEIRA").size(), 1);
    EXPECT_TRUE(d.filter("1,00").isEmpty());
    EXPECT_EQ(d.filter("2,00").size(), 1);
    EXPECT_EQ(d.filter("VAREJO").size(), 1);
}

namespace {

// The layout tables as a label design reads them, written out line by line. A line starts with its
// conditions in brackets: P "ImprimirPreco", A "ImprimirPrecoAtacado", F "ImprimirNomeFantasia", L
// "ImprimirLocalData", N2 a name longer than the limit, 8 / 13 / 0 a GTIN of 8 or 13 characters or an empty
// one, E a GTIN of 8 or 13 characters, B any of the three. {h}, {h6} and {h8} stand for a position's
// horizontal base and 6 or 8 mm to its right; lines with them are repeated for every base, in order.
struct Desenho
{
    int layout;
    bool zpl;
    int limite, primeira, segunda; // name lines
    std::vector<int> bases;
    QStringList linhas;
};

const QString kPrazo = QStringLiteral("PRAZO DE TROCA 3 DIAS - COM TAG AFIXADA ");
const QString kNaoTrocamos = QStringLiteral("NÃO TROCAMOS: PEÇAS BRANCAS,");
const QString kPromocao = QStringLiteral("EM PROMOÇÃO, COM BRILHO E PEDRARIAS, ");
const QString kBiquinis = QStringLiteral("BIQUINIS E PEÇAS INTIMAS");

// The tag of the languages other than ZPL II in layouts 7 and 8.
const QStringList kTagOutros = {
    "[] T 2 1x1 at 1,{h}: {N1}",       "[N2] T 2 1x1 at 3,{h}: {N2}",    "[E] B {K} 3/2 h5 at 6,{h}: {C}",
    "[0] B {K} 3/2 h4 at 6,{h}: {C}",  "[P] T 3 1x1 at 14,{h}: V.RS",    "[P] T 3 1x1 at 14,{h8}: {P}",
    "[A] T 3 1x1 at 17,{h}: A.R$",     "[A] T 3 1x1 at 17,{h8}: {PA}",
};

const std::vector<Desenho> &desenhosDasTabelas()
{
    static const std::vector<Desenho> tabelas = {
        {0, true, 30, 30, 60, {},
         {"[] T 0 20x30 at 2,3: {N1}", "[N2] T 0 20x30 at 6,3: {N2}", "[E] B {K} 3/2 h8 at 9,3: {C}",
          "[0] B {K} 3/2 h8 at 10,3: {C}", "[P] T T 20x30 at 20,3: R$", "[P] T T 20x30 at 20,9: {P}",
          "[F] T 0 20x30 at 26,3: {D}",
          "[] T 0 20x30 at 2,55: {N1}", "[N2] T 0 20x30 at 6,55: {N2}", "[E] B {K} 3/2 h8 at 9,55: {C}",
          "[0] B {K} 3/2 h8 at 10,55: {C}", "[P] T T 20x30 at 20,55: R$", "[P] T T 20x30 at 20,60: {P}",
          "[F] T 0 20x30 at 26,55: {D}"}},
        {0, false, 30, 30, 60, {},
         {"[] T 2 20x30 at 2,3: {N1}", "[N2] T 2 20x20 at 6,3: {N2}", "[E] B {K} 3/2 h10 at 9,3: {C}",
          "[0] B {K} 3/2 h10 at 9,3: {C}", "[P] T 4 15x3 at 20,5: RS", "[P] T 4 15x6 at 20,10: {P}",
          "[F] T 0 20x30 at 26,5: {D}",
          "[] T 2 20x30 at 2,32: {N1}", "[N2] T 2 20x20 at 6,32: {N2}", "[E] B {K} 3/2 h10 at 9,32: {C}",
          "[0] B {K} 3/2 h10 at 9,32: {C}", "[P] T 4 15x30 at 20,32: RS", "[P] T 4 15x20 at 20,38: {P}",
          "[F] T 0 20x30 at 26,32: {D}"}},
        {1, true, 30, 20, 40, {1, 37, 73},
         {"[] T 0 15x20 at 2,{h}: {N1}", "[N2] T 0 15x20 at 5,{h}: {N2}", "[E] B {K} 3/2 h6 at 8,{h}: {C}",
          "[0] B {K} 3/2 h6 at 8,{h}: {C}", "[P] T 0 15x20 at 17,{h}: V.R$", "[P] T 1 15x20 at 17,{h6}: {P}",
          "[A] T 0 15x20 at 20,{h}: A.R$", "[A] T 1 15x20 at 20,{h6}: {PA}"}},
        {1, false, 20, 20, 40, {1, 37, 73},
         {"[] T 2 1x1 at 1,{h}: {N1}", "[N2] T 2 1x1 at 3,{h}: {N2}", "[E] B {K} 3/2 h5 at 6,{h}: {C}",
          "[0] B {K} 3/2 h4 at 6,{h}: {C}", "[P] T 3 1x1 at 14,{h}: V.RS", "[P] T 3 1x1 at 14,{h8}: {P}",
          "[A] T 3 1x1 at 17,{h}: A.R$", "[A] T 3 1x1 at 17,{h8}: {PA}"}},
        {2, true, 30, 30, 60, {},
         {"[F] T T 20x30 at 5,15: {D}", "[] T 0 20x30 at 12,15: {N1}", "[N2] T 0 20x30 at 16,15: {N2}",
          "[8] B {K} 4/3 h10 at 22,15: {C}", "[13] B {K} 4/3 h10 at 22,16: {C}", "[0] B {K} 4/3 h10 at 22,15: {C}",
          "[P] T T 20x30 at 40,15: R$", "[P] T T 20x30 at 40,21: {P}",
          "[F] T T 20x30 at 5,55: {D}", "[] T 0 20x30 at 12,55: {N1}", "[N2] T 0 20x30 at 16,55: {N2}",
          "[8] B {K} 4/3 h10 at 22,55: {C}", "[13] B {K} 4/3 h10 at 22,56: {C}", "[0] B {K} 4/3 h10 at 22,55: {C}",
          "[P] T T 20x30 at 40,55: R$", "[P] T T 20x30 at 40,61: {P}"}},
        {2, false, 30, 30, 60, {},
         {"[F] T 0 20x30 at 2,5: {D}", "[] T 2 20x30 at 10,3: {N1}", "[N2] T 2 20x20 at 14,3: {N2}",
          "[B] B {K} 4/3 h10 at 20,3: {C}", "[P] T 4 15x3 at 40,5: RS", "[P] T 4 15x6 at 40,10: {P}",
          "[F] T 0 20x30 at 2,32: {D}", "[] T 2 20x30 at 10,32: {N1}", "[N2] T 2 20x20 at 14,32: {N2}",
          "[B] B {K} 4/3 h10 at 20,32: {C}", "[P] T 4 15x30 at 40,32: RS", "[P] T 4 15x20 at 40,38: {P}"}},
        {3, true, 30, 30, 60, {},
         {"[L] T 0 20x30 at 2,15: ____/____/____", "[F] T T 20x30 at 6,15: {D}", "[] T 0 15x25 at 12,15: {N1}",
          "[N2] T 0 15x25 at 16,15: {N2}", "[8] B {K} 3/2 h10 at 22,15: {C}", "[13] B {K} 3/2 h10 at 22,16: {C}",
          "[0] B {K} 3/2 h10 at 22,15: {C}", "[P] T T 20x30 at 40,15: R$", "[P] T T 20x30 at 40,21: {P}",
          "[L] T 0 20x30 at 2,55: ____/____/____", "[F] T T 20x30 at 6,55: {D}", "[] T 0 15x25 at 12,55: {N1}",
          "[N2] T 0 15x25 at 16,55: {N2}", "[8] B {K} 3/2 h10 at 22,55: {C}", "[13] B {K} 3/2 h10 at 22,56: {C}",
          "[0] B {K} 3/2 h10 at 22,55: {C}", "[P] T T 20x30 at 40,55: R$", "[P] T T 20x30 at 40,61: {P}"}},
        {3, false, 30, 30, 60, {},
         {"[L] T 0 20x30 at 2,5: ____/____/____", "[F] T 0 20x30 at 5,5: {D}", "[] T 2 15x25 at 10,3: {N1}",
          "[N2] T 2 15x25 at 14,3: {N2}", "[B] B {K} 3/2 h10 at 20,3: {C}", "[P] T 4 15x3 at 40,5: RS",
          "[P] T 4 15x6 at 40,10: {P}",
          "[L] T 0 20x30 at 2,32: ____/____/____", "[F] T 0 20x30 at 5,32: {D}", "[] T 2 15x25 at 10,32: {N1}",
          "[N2] T 2 15x25 at 14,32: {N2}", "[B] B {K} 3/2 h10 at 20,32: {C}", "[P] T 4 15x30 at 40,32: RS",
          "[P] T 4 15x20 at 40,38: {P}"}},
        {4, true, 40, 40, 0, {},
         {"[] T B 14x22 at 3,3: {N1}", "[P] T B 14x22 at 10,3: VAREJO", "[P] T B 14x22 at 10,20: {U}",
          "[P] T B 14x22 at 18,3: R$", "[P] T B 40x60 at 18,8: {P}", "[8] B {K} 4/3 h8 at 12,60: {C}",
          "[13] B {K} 4/3 h8 at 12,61: {C}", "[0] B {K} 4/3 h8 at 12,60: {C}"}},
        {4, false, 40, 40, 0, {},
         {"[] T 2 2x2 at 4,3: {N1}", "[P] T 2 1x2 at 10,3: VAREJO", "[P] T 2 1x2 at 10,20: {U}",
          "[P] T 2 1x2 at 18,3: RS", "[P] T 2 3x3 at 18,8: {P}", "[8] B {K} 4/3 h8 at 12,50: {C}",
          "[13] B {K} 4/3 h8 at 12,51: {C}", "[0] B {K} 4/3 h8 at 12,50: {C}"}},
        {6, true, 40, 40, 0, {},
         {"[] T B 14x22 at 3,3: {N1}", "[P] T B 14x22 at 10,3: VAREJO", "[P] T B 14x22 at 10,20: {U}",
          "[P] T B 14x22 at 18,3: R$", "[P] T B 35x60 at 15,8: {P}", "[P] T B 14x22 at 10,60: ATACADO",
          "[P] T B 14x22 at 18,60: R$", "[P] T B 35x60 at 15,65: {PA}", "[P] T B 14x22 at 25,60: apartir de: {QA}",
          "[P] T B 14x22 at 25,93: {U}", "[8] B {K} 3/2 h4 at 25,10: {C}", "[13] B {K} 3/2 h4 at 25,11: {C}",
          "[0] B {K} 3/2 h4 at 25,10: {C}"}},
        {6, false, 40, 40, 0, {},
         {"[] T 2 2x2 at 4,3: {N1}", "[P] T 2 1x2 at 10,3: VAREJO", "[P] T 2 1x2 at 10,20: {U}",
          "[P] T 2 1x2 at 15,3: RS", "[P] T 2 3x3 at 15,8: {P}", "[P] T 2 1x2 at 10,55: ATACADO",
          "[P] T 2 1x2 at 15,55: R$", "[P] T 2 3x3 at 15,60: {PA}", "[P] T 2 1x2 at 25,55: apartir de: {QA}",
          "[P] T 2 1x2 at 25,87: {U}", "[B] B {K} 3/2 h4 at 22,8: {C}"}},
        // "R$ 1.234,50" has 11 characters: centred at (40 - 11) / 2 = 14, and 64 in the second position.
        {7, true, 30, 30, 60, {},
         {"[F] T T 20x30 at 7,5: {D15}", "[] T 0 20x30 at 14,5: {N1}", "[N2] T 0 20x30 at 19,5: {N2}",
          "[B] B {K} 4/3 h10 at 24,5: {C}", "[] T 0 15x20 at 41,5: " + kPrazo, "[] T 0 15x20 at 44,5: " + kNaoTrocamos,
          "[] T 0 15x20 at 47,5: " + kPromocao, "[] T 0 15x20 at 50,5: " + kBiquinis,
          "[P] T T 20x30 at 60,14: R$ {P}",
          "[F] T T 20x30 at 7,55: {D15}", "[] T 0 20x30 at 14,57: {N1}", "[N2] T 0 20x30 at 19,57: {N2}",
          "[B] B {K} 4/3 h10 at 24,57: {C}", "[] T 0 15x20 at 41,57: " + kPrazo,
          "[] T 0 15x20 at 44,57: " + kNaoTrocamos, "[] T 0 15x20 at 47,57: " + kPromocao,
          "[] T 0 15x20 at 50,57: " + kBiquinis, "[P] T T 20x30 at 60,64: R$ {P}"}},
        {7, false, 20, 20, 40, {1, 37}, kTagOutros},
        // ZPL II: the compact tag at every position, 36 mm apart.
        {8, true, 12, 12, 24, {3, 39, 75},
         {"[] T 1 20x20 at 8,{h}: {N1}", "[N2] T 1 20x20 at 12,{h}: {N2}", "[B] B {K} 3/2 h10 at 18,{h}: {C}"}},
        {8, false, 20, 20, 40, {1, 37, 73}, kTagOutros},
    };
    return tabelas;
}

} // namespace

// Every line of every layout table, on ZPL II and on the other languages' column, for every barcode case,
// long and short names, and the options all off, each alone and all on: the drawing calls in order, through the
// component and from the renderer alone.
TEST_F(LayoutsTest, DrawingCallsFollowTheLayoutTables)
{
    // Names of 100 characters: the second lines end where the tables end them.
    MemDataset rows;
    definirLinhasEtiqueta(rows, 120);

    QString longo;
    for (int i = 0; i < 100; ++i)
        longo += QChar(u'A' + i % 26);
    const QString dominio = VariaveisSessao.TokenSessao->Dominio;
    const std::map<QString, TBrsTipoCodBarra> tipos = {{"8", barEAN8}, {"13", barEAN13}, {"0", barCODE128}};

    for (const Desenho &t : desenhosDasTabelas()) {
        const TBrsETQModelo modelo = t.zpl ? etqZPLII : etqEscLabel;
        const int posicoes = t.layout == 7 ? 2 : t.layout == 8 ? 3 : 1;
        for (const QString ligadas : {"", "P", "A", "F", "L", "PAFL"}) {
            opcoes(ligadas.contains('P'), ligadas.contains('A'), ligadas.contains('F'), ligadas.contains('L'));
            for (const QString &gtin : {QStringLiteral("96385074"), QStringLiteral("7891000315507"), QString(),
                                        QStringLiteral("789100031550")}) {
                for (const QString &nome : {longo, QStringLiteral("CURTO")}) {
                    SCOPED_TRACE(testing::Message() << "layout " << t.layout << (t.zpl ? " zpl" : " outros") << " gtin '"
                                                    << gtin.toStdString() << "' nome " << nome.size() << " opcoes '"
                                                    << ligadas.toStdString() << "'");
                    rows.emptyDataSet();
                    adicionar(rows, {"123", gtin, 1234.5, posicoes, nome, "UN", 1100.0, 12.5});
                    configuracao(modelo);
                    TImpressao impressao(*cfg, &rows);
                    chamadas.clear();
                    ASSERT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(t.layout); }), kNoError);

                    const QString g = gtin.isEmpty() ? QStringLiteral("0") : QString::number(gtin.size());
                    const bool longoDemais = nome.size() > t.limite;
                    std::map<QString, QString> valores = {
                        {"{N1}", longoDemais ? nome.left(t.primeira) : nome},
                        {"{N2}", nome.mid(t.primeira, t.segunda)},
                        {"{P}", "1.234,50"},
                        {"{PA}", "1.100,00"},
                        {"{QA}", "12,5"},
                        {"{U}", "UN"},
                        {"{D}", dominio},
                        {"{D15}", dominio.left(15)},
                        {"{C}", gtin.isEmpty() ? QStringLiteral("123") : gtin},
                    };
                    const auto vale = [&](const QString &c) {
                        if (c.isEmpty())
                            return true;
                        if (c == "P" || c == "A" || c == "F" || c == "L")
                            return ligadas.contains(c);
                        if (c == "N2")
                            return longoDemais;
                        if (c == "E")
                            return g == "8" || g == "13";
                        if (c == "B")
                            return g == "8" || g == "13" || g == "0";
                        return c == g;
                    };
                    // The barcode kind as `nome` names it.
                    const auto esperado = [&](const std::function<QString(TBrsTipoCodBarra)> &nome) {
                        if (tipos.count(g))
                            valores["{K}"] = nome(tipos.at(g));
                        QStringList out;
                        const std::vector<int> bases = t.bases.empty() ? std::vector<int>{0} : t.bases;
                        for (const int h : bases) {
                            for (QString linha : t.linhas) {
                                const qsizetype fim = linha.indexOf(u']');
                                if (!vale(linha.mid(1, fim - 1)))
                                    continue;
                                linha = linha.mid(fim + 2);
                                linha.replace("{h}", QString::number(h))
                                    .replace("{h6}", QString::number(h + 6))
                                    .replace("{h8}", QString::number(h + 8));
                                for (const auto &[chave, valor] : valores)
                                    linha.replace(chave, valor);
                                out << linha;
                            }
                        }
                        return out;
                    };
                    // Through the component, as the writer names the kind in its log...
                    EXPECT_EQ(desenhados(), esperado([&](TBrsTipoCodBarra k) {
                                  return QString::fromStdString(cfg->BrsETQ().ETQ().ConverterTipoBarras(k));
                              }));

                    // ... and the renderer alone on a surface that records it, with the options and the shop's
                    // name given as values.
                    labels::DesenhistaEtiqueta desenhista(*labels::layouts::layoutEtiqueta(t.layout), t.zpl);
                    const labels::OpcoesEtiqueta opcoes{ligadas.contains('P'), ligadas.contains('A'), ligadas.contains('F'),
                                                        ligadas.contains('L'), dominio, QString()};
                    const labels::DadosLinha linha{nome, gtin, true, QStringLiteral("123"), 1234.5, 1100.0, QStringLiteral("UN"),
                                                   QStringLiteral("12,5"), QString::number(posicoes), posicoes};
                    labelstest::SuperficieGravada superficie;
                    for (int p = 0; p < desenhista.posicoes(); ++p)
                        desenhista.desenhar(superficie, p, linha, opcoes);
                    EXPECT_EQ(superficie.desenhos, esperado(&labelstest::SuperficieGravada::nomeDoTipo));
                }
            }
        }
    }
}

// The printer speaks one language for the whole print and the layout draws every row in that language's column:
// a "Modelo" written between two rows changes neither (a ZPL II printer never gets the other languages' column).
// The next print reads the edited file and speaks the language it names: blanks, quotes or leading zeros name the
// same number (and stay as written), and an empty value keeps the printer's current language.
TEST_F(LayoutsTest, TheColumnFollowsThePrintersLanguageForTheWholePrint)
{
    adicionar(linhas, {"1", "", 1.0, 1, "PRIMEIRA", "UN"});
    adicionar(linhas, {"2", "", 2.0, 1, "SEGUNDA", "UN"});
    opcoes(false, false, false, false);
    const QStringList zpl{"T B 14x22 at 3,3: PRIMEIRA", "B C 4/3 h8 at 12,60: 1", "T B 14x22 at 3,3: SEGUNDA",
                          "B C 4/3 h8 at 12,60: 2"};
    const QStringList outros{"T 2 2x2 at 4,3: PRIMEIRA", "B C 4/3 h8 at 12,50: 1", "T 2 2x2 at 4,3: SEGUNDA",
                             "B C 4/3 h8 at 12,50: 2"};
    const struct
    {
        const char *gravado;        // the line's value as written in the file during the first print
        TBrsETQModelo seguinte;     // the language of the next print
    } casos[] = {{"3", etqZPLII}, {"\" 3\"", etqZPLII}, {"03", etqZPLII}, {"", etqZPLII},
                 {"5", etqEscLabel}, {"4", etqEpl2}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.gravado);
        configuracao(etqZPLII);
        depoisDaPrimeiraLinha([&] {
            platform::IniFile(labels::brisvaneIniPath())
                .writeString(labels::SecaoETQ, labels::ChaveETQ::Modelo, QString::fromUtf8(c.gravado));
        });
        ASSERT_EQ(reimprimir(4), QString());
        EXPECT_EQ(desenhados(), zpl);
        EXPECT_NE(sink.all().find("^XA"), std::string::npos);

        ASSERT_EQ(reimprimir(4), QString());
        EXPECT_EQ(cfg->BrsETQ().Modelo(), c.seguinte);
        // The name lines tell the column (each writer names its barcode kinds its own way).
        const QRegularExpression nomes(QStringLiteral("^T "));
        EXPECT_EQ(desenhados().filter(nomes), (c.seguinte == etqZPLII ? zpl : outros).filter(nomes));
        // The print stores its language; a line that already names it, however written, stays as written.
        EXPECT_EQ(labels::textoParaInteiro(labels::lerModeloETQ(), -1), int(c.seguinte));
    }
}

// A hand edit of the settings file between two prints (another port, another language) is what the next print
// of every layout uses: its bytes go to the edited port, byte for byte what a program started on the edited file
// prints, nothing goes to the old port, and the file keeps the edit as it was typed.
TEST_F(LayoutsTest, AHandEditOfPortAndModelIsUsedByTheNextPrintOfEveryLayout)
{
    variasLinhas();
    opcoes(true, true, true, true);
    for (int layout = 0; layout <= 8; ++layout) {
        SCOPED_TRACE(layout);
        labelstest::PortasCapturadas portas;
        QFile::remove(labels::brisvaneIniPath());
        configuracao(etqZPLII).BrsETQ().Device().setPortFactory(portas.factory());
        TImpressao impressao(*cfg, &linhas);
        impressao.qtdEtiq = 2;
        ASSERT_EQ(reimprimir(layout, &impressao), QString());
        EXPECT_EQ(portas.comBytes(), QStringList{"captura"});
        EXPECT_NE(portas.de(QStringLiteral("captura")).find("^XA"), std::string::npos);

        // Another port and ESC/Label, typed with LF line ends and a note of the clerk's own.
        std::string editado = testsupport::readFile(labels::brisvaneIniPath());
        const std::string antes = "Porta=captura\r\nModelo=3\r\n";
        ASSERT_NE(editado.find(antes), std::string::npos);
        editado.replace(editado.find(antes), antes.size(), "; trocada\nPorta=outra\nModelo=5\n");
        testsupport::writeFile(labels::brisvaneIniPath(), editado);
        portas.limpar();
        ASSERT_EQ(reimprimir(layout, &impressao), QString());
        EXPECT_EQ(portas.comBytes(), QStringList{"outra"});
        EXPECT_EQ(cfg->BrsETQ().Modelo(), etqEscLabel);
        EXPECT_EQ(cfg->Parametros.Porta, "outra");
        EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), editado);

        labelstest::PortasCapturadas novas;
        labels::TConfiguracaoETQ nova;
        nova.BrsETQ().Device().setPortFactory(novas.factory());
        TImpressao daNova(nova, &linhas);
        daNova.qtdEtiq = 2;
        daNova.Etiqueta(layout);
        EXPECT_EQ(novas.comBytes(), QStringList{"outra"});
        EXPECT_EQ(portas.de(QStringLiteral("outra")), novas.de(QStringLiteral("outra")));
    }
}
