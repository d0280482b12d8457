#include "labels/UImpressao.h"

#include "labels/DesenhoEtiqueta.h"
#include "labels/ImpressaoVigiada.h"
#include "labels/IniVigiado.h"
#include "labels/LimiteEtiquetas.h"
#include "labels/LinhasEtiqueta.h"
#include "labels/MargemEsquerda.h"
#include "platform/codepage.h"
#include "platform/dataset/MemDataset.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <algorithm>
#include <memory>
#include <optional>

using platform::dataset::MemDataset;
using namespace labels::layouts;

namespace labels {

// The options of section "Gerais" of Conexao.ini (each on only when exactly "T") and the session's names, read
// anew for every label (row or tag): a change written between two labels takes effect at the next one. The keys
// are looked up again only when the file changed.
class LeitorOpcoes
{
public:
    // `conexao` is the options file, looked at by the caller before the printer was set up.
    explicit LeitorOpcoes(IniVigiado &conexao) : m_conexao(conexao) {}

    const OpcoesEtiqueta &ler()
    {
        if (m_conexao.atualizar() || !m_lido) {
            m_opcoes.preco = opcao(ConexaoIni::ChaveImprimirPreco);
            m_opcoes.precoAtacado = opcao(ConexaoIni::ChaveImprimirPrecoAtacado);
            m_opcoes.nomeFantasia = opcao(ConexaoIni::ChaveImprimirNomeFantasia);
            m_opcoes.localData = opcao(ConexaoIni::ChaveImprimirLocalData);
            m_lido = true;
        }
        const TToken *token = TokenSessao();
        composto(token ? token->Dominio : QString(), m_dominio, m_opcoes.dominio);
        composto(token ? token->Empresa : QString(), m_empresa, m_opcoes.empresa);
        return m_opcoes;
    }

private:
    bool opcao(const QString &chave) { return m_conexao.ler(ConexaoIni::SecaoGerais, chave) == QLatin1String("T"); }

    // A name as the login reply gave it, composed before any layout cuts or centres it in characters: a name sent
    // decomposed prints as many letters as the same name typed with accented letters.
    static void composto(const QString &texto, std::optional<QString> &lido, QString &valor)
    {
        if (lido && *lido == texto)
            return;
        lido = texto;
        valor = platform::composed(texto);
    }

    IniVigiado &m_conexao;
    OpcoesEtiqueta m_opcoes;
    bool m_lido = false;
    std::optional<QString> m_dominio, m_empresa;
};

} // namespace labels

namespace {

using labels::ColunasEtiqueta;
using labels::DadosLinha;
using labels::DesenhistaEtiqueta;
using labels::etiquetasDaLinha;
using labels::produtoDaLinha;
using labels::Recusa;

// The labels the rows print, as the print below makes them. Raises before anything is printed when a row or the
// whole print passes the limit. Returns the print's labels.
long long contarEtiquetas(const LayoutEtiqueta &layout, MemDataset &linhas, const ColunasEtiqueta &colunas)
{
    labels::ContagemEtiquetas contagem;
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        const DadosLinha d = colunas.ler();
        contagem.adicionar(produtoDaLinha(d), etiquetasDaLinha(layout.execucao, d));
    }
    return contagem.total();
}

// Holds every row's job of a per-row layout against the copies the printer language takes. Each row goes out
// as a job of its own, so a row beyond it found while printing would stop the print with the rows before it
// already printed. Runs once the component is configured: its writer (which a USB printer's own answer may
// have changed at activation) is the one that builds the jobs.
void verificarCopiasDasLinhas(const LayoutEtiqueta &layout, const TBrsETQClass &escritor, MemDataset &linhas,
                              const ColunasEtiqueta &colunas)
{
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        const DadosLinha d = colunas.ler();
        labels::verificarCopias(escritor, produtoDaLinha(d), int(etiquetasDaLinha(layout.execucao, d)));
    }
}

// Tries every element of the layout's column on a copy of the component with left margin `margem`: nothing is
// sent, and the print's own job and writer are untouched.
std::optional<Recusa> recusaDoLayout(const DesenhistaEtiqueta &desenhista, const TBrsETQ &etq, int margem)
{
    const std::unique_ptr<TBrsETQ> prova = etq.CopiaDeProva();
    prova->setMargemEsquerda(margem);
    labels::SuperficieETQ superficie(*prova);
    return desenhista.provar(superficie);
}

// A layout as the clerk knows it: "2 (dupla 50x80)".
QString tipoDeEtiqueta(int numero, const LayoutEtiqueta &layout)
{
    return QStringLiteral("%1 (%2)").arg(numero).arg(QString::fromUtf8(layout.descricao));
}

// Refuses, before anything is sent, a layout that the printer's language cannot draw, naming the layout, the
// language and the shelf-label layouts that it can print instead: the language's own message alone ("Informe
// um valor entre 0 e 24") does not tell the clerk what is wrong nor what to do. The layout is judged without
// the left margin: a margin that pushes its elements past what the language takes is the setting's fault,
// and the clerk reads the setting and the margins that print.
void verificarLinguagem(int numero, const DesenhistaEtiqueta &desenhista, const TBrsETQ &etq)
{
    const LayoutEtiqueta &layout = desenhista.layout();
    const QString linguagem = labels::nomeDaLinguagem(etq.Modelo());
    if (linguagem.isEmpty())
        return; // no language at all: the component says so at the first element
    const std::optional<Recusa> recusa = recusaDoLayout(desenhista, etq, 0);
    if (!recusa) {
        labels::verificarMargemEsquerda(etq, QStringLiteral("o tipo de etiqueta ") + tipoDeEtiqueta(numero, layout),
                                        [&](int margem) -> std::optional<QString> {
                                            const std::optional<Recusa> r = recusaDoLayout(desenhista, etq, margem);
                                            return r ? std::optional<QString>(r->motivo) : std::nullopt;
                                        });
        return;
    }
    const bool zpl = etq.Modelo() == etqZPLII;
    QStringList podem;
    for (int outro = 0; const LayoutEtiqueta *l = layoutEtiqueta(outro); ++outro) {
        // The shipping-volume label is no choice of the shelf-label windows.
        if (outro != numero && l->execucao != Execucao::Volumes && !recusaDoLayout(DesenhistaEtiqueta(*l, zpl), etq, 0))
            podem << tipoDeEtiqueta(outro, *l);
    }
    QString mensagem =
        QStringLiteral("O tipo de etiqueta %1 não pode ser impresso em %2: %3 que essa linguagem não aceita (%4). "
                       "Nada foi enviado à impressora.")
            .arg(tipoDeEtiqueta(numero, layout), linguagem,
                 recusa->barras ? QStringLiteral("seus códigos de barras têm medidas")
                                : QStringLiteral("seus textos têm fontes ou tamanhos"),
                 recusa->motivo);
    if (podem.isEmpty())
        mensagem += QStringLiteral("\nNenhum tipo de etiqueta pode ser impresso em %1.").arg(linguagem);
    else
        mensagem += QStringLiteral("\nTipos de etiqueta que podem ser impressos em %1: %2.")
                        .arg(linguagem, podem.join(QStringLiteral(", ")));
    throw platform::Exception(mensagem);
}

} // namespace

TImpressao::TImpressao(labels::ConfiguradorETQ &configuracao, MemDataset *linhas)
    : m_configuracao(configuracao), m_linhas(linhas)
{
}

void TImpressao::Etiqueta(int Modelo)
{
    ImprimirModelo(Modelo);
}

void TImpressao::ImprimirModelo(int Modelo)
{
    const LayoutEtiqueta *layout = layoutEtiqueta(Modelo);
    if (!layout)
        return;
    MemDataset *linhas = m_linhas && m_linhas->active() ? m_linhas : nullptr;
    std::optional<ColunasEtiqueta> colunas;
    labels::EtapasImpressao etapas;
    etapas.etiquetas = layout->execucao == Execucao::Volumes ? std::max(qtdEtiq, 0) : 0;
    if (linhas && layout->execucao != Execucao::Volumes) {
        // The rows' labels are counted before the printer is even set up: a count found too large half way
        // would come after labels were already sent.
        colunas.emplace(*linhas);
        etapas.etiquetas = contarEtiquetas(*layout, *linhas, *colunas);
        linhas->first();
    }
    // The options file is read before the printer is set up: one that cannot be read stops the print before
    // a port is opened or a file port created.
    labels::IniVigiado conexao(platform::appPath(ConexaoIni::Arquivo));
    (void)conexao.ler(ConexaoIni::SecaoGerais, ConexaoIni::ChaveImprimirPreco);
    labels::LeitorOpcoes opcoes(conexao);
    std::optional<DesenhistaEtiqueta> desenhista;
    etapas.verificar = [&](TBrsETQ &etq) {
        // The column follows the language the printer was set up with, for the whole print: a model written to
        // the settings file during the print is the next print's (its preparation reads the file again), never
        // half of this one.
        desenhista.emplace(*layout, etq.Modelo() == etqZPLII);
        opcoes.ler();
        verificarLinguagem(Modelo, *desenhista, etq);
        if (linhas && layout->execucao == Execucao::PorLinha) {
            verificarCopiasDasLinhas(*layout, etq.ETQ(), *linhas, *colunas);
            linhas->first();
        }
    };
    etapas.enviar = [&](TBrsETQ &etq) {
        imprimirLinhas(etq, *desenhista, opcoes, linhas, colunas ? &*colunas : nullptr);
    };
    labels::imprimirVigiado(m_configuracao, m_monitor, etapas);
}

void TImpressao::imprimirLinhas(TBrsETQ &etq, const DesenhistaEtiqueta &desenhista, labels::LeitorOpcoes &opcoes,
                                MemDataset *linhas, const ColunasEtiqueta *colunas)
{
    const Execucao execucao = desenhista.layout().execucao;
    labels::SuperficieETQ superficie(etq);
    if (execucao == Execucao::Volumes) {
        // All volume labels go out as one job; with no volume nothing is sent.
        const labels::NotaVolumes nota{NumNfe, NomeCliente, Logradouro, Numero, Bairro, Cidade, UF, qtdEtiq};
        for (int i = 1; i <= qtdEtiq; ++i) {
            etq.IniciarEtiqueta();
            desenhista.desenhar(superficie, 0, DadosLinha{}, opcoes.ler(), &nota, i);
            etq.FinalizarEtiqueta(1, 1);
        }
        if (qtdEtiq > 0) {
            etq.nextJobLabels(qtdEtiq);
            etq.Imprimir(1, 0);
        }
        return;
    }

    if (execucao == Execucao::PorPosicao) {
        // Every copy of every row is one tag; a label is opened by its first tag and closed by its last,
        // so neither an exact fill nor an empty run sends a label without drawing.
        int posicao = 0;
        long long tags = 0;
        for (; linhas && !linhas->eof(); linhas->next()) {
            const DadosLinha d = colunas->ler();
            for (long long k = etiquetasDaLinha(execucao, d); k > 0; --k) {
                const labels::OpcoesEtiqueta &o = opcoes.ler();
                if (posicao == 0)
                    etq.IniciarEtiqueta();
                desenhista.desenhar(superficie, posicao, d, o);
                ++tags;
                etq.thisLabelCounts(posicao + 1); // its print command prints the tags it holds
                if (++posicao >= desenhista.posicoes()) {
                    etq.FinalizarEtiqueta(1, 0);
                    posicao = 0;
                }
            }
        }
        if (tags > 0) {
            etq.nextJobLabels(tags);
            etq.Imprimir(1, 0);
        }
        return;
    }

    // Each row one job, sent before the next row is drawn.
    for (; linhas && !linhas->eof(); linhas->next()) {
        const DadosLinha d = colunas->ler();
        const labels::OpcoesEtiqueta &o = opcoes.ler();
        for (int p = 0; p < desenhista.posicoes(); ++p)
            desenhista.desenhar(superficie, p, d, o);
        etq.FinalizarEtiqueta(1, 0);
        const int avanco = labels::textoParaInteiro(m_configuracao.textoAvanco(), 0);
        etq.nextJobLabels(etiquetasDaLinha(execucao, d));
        etq.Imprimir(labels::copiasDaLinha(execucao, d), avanco);
    }
}
