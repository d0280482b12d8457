// Product data never breaks printer commands: every layout, on every language and code page, printed from
// hostile rows (and a hostile shop name and invoice) sends the jobs that the harmless rows of the same lengths
// send, but for what the fields hold.
#include "LabelsFixture.h"
#include "labelprinter/JobStructure.h"

#include <vector>

using jobstructure::Dado;

namespace {

// GTINs that select no barcode, an EAN-8 and an EAN-13 by their length, with hostile bytes in them.
const Dado kGtins[] = {{QString()},
                       {QStringLiteral("\"\\[\"]^~<>,\x01\\AB").left(8)},
                       {QStringLiteral("\"\\[\"]^~<>,\x01\\AB").left(13)}};

} // namespace

class HostileRowsTest : public LabelsFixture
{
protected:
    // Fills the rows, the shop's name and the invoice with the hostile data, or with its harmless stand-ins.
    void preencher(TImpressao &impressao, bool hostil)
    {
        const std::vector<Dado> dados = jobstructure::hostileData();
        const auto t = [&](const Dado &d) { return hostil ? d.hostil : d.inofensivo(); };
        const auto n = [&](size_t i) { return t(dados[i % dados.size()]); };
        linhas.emptyDataSet();
        // Row i carries the i-th hostile text as its name, so the longest comes last.
        for (size_t i = 0; i < dados.size(); ++i)
            linhas.appendRecord({n(i + 2), t(kGtins[i % 3]), 12.5, i == 0 ? 2 : 1, n(i), n(i + 1), int(i), 9.9,
                                 n(i + 3)});
        VariaveisSessao.TokenSessao->Dominio = n(5);
        VariaveisSessao.TokenSessao->Empresa = n(0);
        impressao.NumNfe = n(1);
        impressao.NomeCliente = n(2);
        impressao.Logradouro = n(5);
        impressao.Numero = n(9);
        impressao.Bairro = n(11);
        impressao.Cidade = n(13);
        impressao.UF = n(12);
        impressao.qtdEtiq = 2;
    }

    struct Resultado
    {
        std::string job;
        QString erro;
    };

    Resultado imprimirCom(int layout, TBrsETQModelo modelo, TBrsETQPaginaCodigo pagina, bool hostil)
    {
        configuracao(modelo);
        cfg->Parametros.PaginaDeCodigo = pagina;
        TImpressao impressao(*cfg, &linhas);
        preencher(impressao, hostil);
        const QString erro = reimprimir(layout, &impressao);
        return {sink.all(), erro};
    }
};

TEST_F(HostileRowsTest, EveryLayoutLanguageAndCodePageKeepsItsCommandStructure)
{
    // Row fields wide enough for the longest hostile text; "Qtd Atacado" as text, as some lists carry it.
    linhas.close();
    linhas.clearFields();
    definirLinhasEtiqueta(linhas, 60, 20000);
    opcoes(true, true, true, true);
    const TBrsETQModelo modelos[] = {etqPpla, etqPplb, etqZPLII, etqEpl2, etqEscLabel, etqTSPL};
    const TBrsETQPaginaCodigo paginas[] = {pceNone, pce437, pce850, pce852, pce860, pce1250, pce1252};
    int comCampos = 0;
    for (int layout = 0; layout <= 8; ++layout) {
        for (TBrsETQModelo modelo : modelos) {
            for (TBrsETQPaginaCodigo pagina : paginas) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " " << enumName(modelo) << " "
                                                << enumName(pagina));
                const Resultado hostil = imprimirCom(layout, modelo, pagina, true);
                const Resultado inofensivo = imprimirCom(layout, modelo, pagina, false);
                EXPECT_EQ(hostil.erro, inofensivo.erro);
                const std::string estrutura = jobstructure::of(modelo, inofensivo.job);
                EXPECT_EQ(jobstructure::of(modelo, hostil.job), estrutura);
                EXPECT_EQ(jobstructure::controlBytes(modelo, hostil.job),
                          jobstructure::controlBytes(modelo, inofensivo.job));
                comCampos += estrutura.find(jobstructure::kCampo) != std::string::npos;
            }
        }
    }
    // Layouts 0, 2 and 3 stop at their multipliers on PPLA, EPL 2, PPLB and TSPL, and layout 5 has no ZPL II
    // column: every other pair prints fields.
    EXPECT_GE(comCampos, (9 * 6 - 3 * 4 - 2) * 7);
}
