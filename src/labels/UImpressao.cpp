#include "labels/UImpressao.h"

#include "labels/IniVigiado.h"
#include "labels/LimiteEtiquetas.h"
#include "labels/LayoutsEtiqueta.h"
#include "labels/MargemEsquerda.h"
#include "platform/codepage.h"
#include "platform/dataset/MemDataset.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/report/Barcode.h"
#include "platform/text.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

using platform::dataset::Field;
using platform::dataset::FieldType;
using platform::dataset::MemDataset;
using namespace labels::layouts;

namespace {

// The horizontal position of a text cell at `base`: a centred cell moves its text to the centre of 40
// characters.
int posicaoDoTexto(const Celula &c, int base, const QString &texto)
{
    return c.centrado ? base + c.h + (40 - int(texto.size())) / 2 : base + c.h;
}

// A price as a label shows it: "1.234,50".
QString textoPreco(double valor)
{
    return platform::formatMoney(valor);
}

// The barcode a row's GTIN prints as.
enum class BarrasDoGtin { Nenhuma, Ean8, Ean13, Code128 };

// Code 128 of the internal code when there is no GTIN; EAN-8 or EAN-13 for a GTIN of 8 or 13 digits whose
// check digit is right; no bars for anything else. The printers compute the check digit themselves, so a
// wrong one sent as EAN would print the bars and digits of another product: such a GTIN gets no bars, as one
// of 12 or 14 digits gets none, and the same rule as the report templates' barcodes.
BarrasDoGtin barrasDoGtin(const QString &gtin)
{
    const qsizetype n = gtin.size();
    if (n == 0)
        return BarrasDoGtin::Code128;
    if ((n != 8 && n != 13) || !platform::report::gtinCheckDigitOk(gtin))
        return BarrasDoGtin::Nenhuma;
    return n == 8 ? BarrasDoGtin::Ean8 : BarrasDoGtin::Ean13;
}

} // namespace

namespace labels::impressao {

// The values of one label row, read once per row.
struct DadosLinha
{
    QString nome;
    QString gtin;
    QString codigoInterno;
    double preco = 0;
    double precoAtacado = 0;
    QString unidade;
    QString qtdAtacado;
    QString qtdTexto;
    int qtd = 0;
};

// The columns of the label rows, found once per print by name without regard to case; a missing column
// reads as empty.
class ColunasEtiqueta
{
public:
    explicit ColunasEtiqueta(const MemDataset &linhas)
        : m_nome(linhas.findField(QStringLiteral("NOME"))), m_gtin(linhas.findField(QStringLiteral("GTIN"))),
          m_codigo(linhas.findField(QStringLiteral("CodigoInterno"))),
          m_preco(linhas.findField(QStringLiteral("PRECO"))),
          m_precoAtacado(linhas.findField(QStringLiteral("PrecoAtacado"))),
          m_unidade(linhas.findField(QStringLiteral("UNIDADE"))), m_qtd(linhas.findField(QStringLiteral("QTD"))),
          m_qtdAtacado(linhas.findField(QStringLiteral("Qtd Atacado")))
    {
    }

    DadosLinha ler() const
    {
        DadosLinha d;
        // Composed before the layouts cut and centre it in characters: a name the ERP sent decomposed
        // prints as the same name typed with accented letters.
        d.nome = platform::composed(texto(m_nome));
        d.gtin = texto(m_gtin);
        d.codigoInterno = texto(m_codigo);
        d.preco = m_preco ? m_preco->asFloat() : 0.0;
        d.precoAtacado = m_precoAtacado ? m_precoAtacado->asFloat() : 0.0;
        d.unidade = texto(m_unidade);
        d.qtdAtacado = texto(m_qtdAtacado);
        d.qtdTexto = texto(m_qtd);
        d.qtd = m_qtd ? m_qtd->asInteger() : 0; // an empty QTD reads as 0
        return d;
    }

private:
    // A field's text as a label shows it; a number with decimals gets the decimal comma.
    static QString texto(const Field *f)
    {
        if (!f)
            return {};
        // The value is fetched once: texts and whole numbers are the value's own text.
        const QVariant v = f->value();
        if (!v.isValid())
            return {};
        switch (f->dataType()) {
        case FieldType::Float: {
            QString s = QString::number(f->asFloat(), 'g', 15);
            s.replace(u'.', u',');
            return s;
        }
        case FieldType::String:
        case FieldType::Integer: return v.toString();
        default: return f->asString();
        }
    }

    const Field *m_nome, *m_gtin, *m_codigo, *m_preco, *m_precoAtacado, *m_unidade, *m_qtd, *m_qtdAtacado;
};

// Draws the lines of a layout for one row at one tag position through the component.
class Desenhista
{
public:
    // Made once the component is configured for the print: the ZPL II column applies when the printer speaks
    // ZPL II. The language stays for the whole print, and so does the column: a model written to the settings
    // file during the print is the next print's (its preparation reads the file again), never half of this one.
    // `conexao` is the options file, looked at by the caller before the printer was set up.
    Desenhista(TBrsETQ &etq, const TImpressao &impressao, labels::IniVigiado &conexao)
        : m_etq(etq), m_impressao(impressao), m_conexao(conexao), m_zpl(etq.Modelo() == etqZPLII)
    {
    }

    // Reads the options anew for the next label (row or tag), so a change written between two labels takes
    // effect at the next one; the keys are looked up again only when the file changed. Returns whether the
    // ZPL II column applies.
    bool lerConfiguracao()
    {
        if (!m_conexao.atualizar() && m_lido)
            return m_zpl;
        m_preco = opcao(ConexaoIni::ChaveImprimirPreco);
        m_precoAtacado = opcao(ConexaoIni::ChaveImprimirPrecoAtacado);
        m_nomeFantasia = opcao(ConexaoIni::ChaveImprimirNomeFantasia);
        m_localData = opcao(ConexaoIni::ChaveImprimirLocalData);
        m_lido = true;
        return m_zpl;
    }

    void desenhar(const LayoutEtiqueta &layout, bool zpl, int posicao, const DadosLinha &d, int volume = 0)
    {
        const Ramo &ramo = zpl ? layout.zpl : layout.outros;
        for (const Linha &linha : layout.linhas) {
            const std::vector<Celula> &celulas = zpl ? linha.zpl : linha.outros;
            if (celulas.empty() || !vale(linha.quando, ramo, d))
                continue;
            const Celula &c = celulas.size() == 1 ? celulas[0] : celulas[size_t(posicao)];
            desenharCelula(c, ramo.bases[size_t(posicao)], conteudo(linha.conteudo, c, ramo, d, volume), d);
        }
    }

private:
    // Options of section "Gerais" of Conexao.ini, read at every use; on only when exactly "T".
    bool opcao(const QString &chave) { return m_conexao.ler(ConexaoIni::SecaoGerais, chave) == QLatin1String("T"); }

    bool vale(Quando quando, const Ramo &ramo, const DadosLinha &d) const
    {
        const BarrasDoGtin barras = barrasDoGtin(d.gtin);
        switch (quando) {
        case Quando::Sempre: return true;
        case Quando::NomeLongo: return d.nome.size() > ramo.nome.limite;
        case Quando::Gtin8ou13: return barras == BarrasDoGtin::Ean8 || barras == BarrasDoGtin::Ean13;
        case Quando::Gtin8: return barras == BarrasDoGtin::Ean8;
        case Quando::Gtin13: return barras == BarrasDoGtin::Ean13;
        case Quando::GtinVazio: return barras == BarrasDoGtin::Code128;
        case Quando::ComBarras: return barras != BarrasDoGtin::Nenhuma;
        case Quando::Preco: return m_preco;
        case Quando::PrecoAtacado: return m_precoAtacado;
        case Quando::NomeFantasia: return m_nomeFantasia;
        case Quando::LocalData: return m_localData;
        }
        return false;
    }

    // A price as "#,###,##0.00" prints it; the last one is kept, since a label shows the same price at
    // each of its positions.
    QString preco(double valor) const
    {
        if (!m_ultimoPreco || m_ultimoPreco->first != valor)
            m_ultimoPreco.emplace(valor, textoPreco(valor));
        return m_ultimoPreco->second;
    }

    // A fixed text or font name of the tables as text, made once per print (the tables' texts are UTF-8, the
    // font names Latin-1).
    const QString &textoDaTabela(const char *texto, bool utf8) const
    {
        for (const auto &[origem, q] : m_textos)
            if (origem == texto)
                return q;
        m_textos.emplace_back(texto, utf8 ? QString::fromUtf8(texto) : QString::fromLatin1(texto));
        return m_textos.back().second;
    }

    // The shop's name as the login reply gave it, composed before any layout cuts or centres it in characters:
    // a name sent decomposed prints as many letters as the same name typed with accented letters.
    static QString dominio()
    {
        const TToken *token = TokenSessao();
        return token ? platform::composed(token->Dominio) : QString();
    }

    // Where a long name passes from its first line to its second: at most `primeira` characters on the first,
    // never inside a character (a letter and its marks, a surrogate pair), which then starts the second line.
    static qsizetype corteDoNome(const QString &nome, const LinhasNome &linhas)
    {
        return platform::characterStart(nome, linhas.primeira);
    }

    QString conteudo(Conteudo conteudo, const Celula &c, const Ramo &ramo, const DadosLinha &d, int volume) const
    {
        const TImpressao &i = m_impressao;
        switch (conteudo) {
        case Conteudo::Texto: return textoDaTabela(c.texto, true);
        case Conteudo::NomeLinha1:
            return d.nome.size() <= ramo.nome.limite ? d.nome : d.nome.left(corteDoNome(d.nome, ramo.nome));
        case Conteudo::NomeLinha2:
            return platform::cutText(d.nome.mid(corteDoNome(d.nome, ramo.nome)), ramo.nome.segunda);
        case Conteudo::Preco: return preco(d.preco);
        case Conteudo::PrecoAtacado: return preco(d.precoAtacado);
        case Conteudo::Dominio: return dominio();
        case Conteudo::Dominio15: return platform::cutText(dominio(), 15);
        case Conteudo::Unidade: return d.unidade;
        case Conteudo::QtdAtacado: return QStringLiteral("apartir de: ") + d.qtdAtacado;
        case Conteudo::PrecoTroca: return QStringLiteral("R$ ") + preco(d.preco);
        case Conteudo::Barras: return d.gtin.isEmpty() ? d.codigoInterno : d.gtin;
        case Conteudo::Empresa: {
            const TToken *token = TokenSessao();
            return token ? platform::composed(token->Empresa) : QString();
        }
        case Conteudo::Cliente: return QStringLiteral("Cli:") + i.NomeCliente;
        case Conteudo::Endereco: return QStringLiteral("End:") + i.Logradouro + u',' + i.Numero;
        case Conteudo::BairroCidade: return i.Bairro + QStringLiteral("  ") + i.Cidade + u'-' + i.UF;
        case Conteudo::NotaVolume:
            return QStringLiteral("NF.:") + i.NumNfe + QStringLiteral("  Embal.:") + QString::number(volume) + u'/' +
                   QString::number(i.qtdEtiq);
        }
        return {};
    }

    void desenharCelula(const Celula &c, int base, const QString &texto, const DadosLinha &d)
    {
        const int h = c.tipo == Celula::Tipo::FonteNome ? posicaoDoTexto(c, base, texto) : base + c.h;
        switch (c.tipo) {
        case Celula::Tipo::FonteNome:
            m_etq.ImprimirTexto(orNormal, textoDaTabela(c.fonte, false), c.a, c.b, c.v, h, texto, 0, false);
            break;
        case Celula::Tipo::FonteNumero:
            m_etq.ImprimirTexto(orNormal, c.numero, c.a, c.b, c.v, h, texto, 0, false);
            break;
        case Celula::Tipo::Barras: {
            // Only lines whose condition held get here, so the GTIN has bars of one of the three kinds.
            const BarrasDoGtin barras = barrasDoGtin(d.gtin);
            const TBrsTipoCodBarra tipo = barras == BarrasDoGtin::Code128 ? barCODE128
                                          : barras == BarrasDoGtin::Ean8  ? barEAN8
                                                                          : barEAN13;
            m_etq.ImprimirBarras(orNormal, tipo, c.a, c.b, c.v, h, texto, c.altura, becSIM);
            break;
        }
        }
    }

    TBrsETQ &m_etq;
    const TImpressao &m_impressao;
    labels::IniVigiado &m_conexao;
    mutable std::optional<std::pair<double, QString>> m_ultimoPreco;
    mutable std::deque<std::pair<const char *, QString>> m_textos; // kept in place: callers hold references
    const bool m_zpl;
    bool m_lido = false;
    bool m_preco = false, m_precoAtacado = false, m_nomeFantasia = false, m_localData = false;
};

} // namespace labels::impressao

namespace {

using labels::impressao::ColunasEtiqueta;
using labels::impressao::DadosLinha;
using labels::impressao::Desenhista;

// The row's product as the user knows it, for messages: its name, or its code when it has no name.
QString produtoDaLinha(const DadosLinha &d) { return d.nome.isEmpty() ? d.codigoInterno : d.nome; }

// The copies a per-row layout asks the component for: the row's QTD for the layouts that print it as
// copies (1 when it is not a number), otherwise one. The component prints one copy for anything below 2.
int copiasDaLinha(const LayoutEtiqueta &layout, const DadosLinha &d)
{
    return layout.execucao == Execucao::PorLinha ? labels::textoParaInteiro(d.qtdTexto, 1) : 1;
}

// The labels each row prints, as the print below makes them: per-row layouts print the row's QTD as copies
// (one copy for QTD 0, as the component does) or a single label; position-filled layouts one tag per unit of
// QTD. Raises before anything is printed when a row or the whole print passes the limit. Returns the print's
// labels.
long long contarEtiquetas(const LayoutEtiqueta &layout, MemDataset &linhas, const ColunasEtiqueta &colunas)
{
    long long total = 0;
    labels::ContagemEtiquetas contagem;
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        const DadosLinha d = colunas.ler();
        long long etiquetas = 1;
        if (layout.execucao == Execucao::PorPosicao)
            etiquetas = d.qtd;
        else if (layout.execucao == Execucao::PorLinha)
            etiquetas = std::max(copiasDaLinha(layout, d), 1);
        contagem.adicionar(produtoDaLinha(d), etiquetas);
        total += std::max(etiquetas, 0LL);
    }
    return total;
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
        labels::verificarCopias(escritor, produtoDaLinha(d), std::max(copiasDaLinha(layout, d), 1));
    }
}

// What keeps a layout from a printer language: the kind of the first element of the layout's column that the
// language refuses, and the language's own words for it.
struct Recusa
{
    bool barras;
    QString motivo;
};

// Tries every element of the layout's column on a copy of the component with left margin `margem` (nothing is
// sent, and the print's own job and writer are untouched), whatever the options and the rows: an element that
// only a later row or an option draws would otherwise stop the print after earlier rows went out. The texts
// and codes tried are plain ones: what a row's own text makes of an element is not the layout's doing.
std::optional<Recusa> recusaDoLayout(const LayoutEtiqueta &layout, bool zpl, const TBrsETQ &etq, int margem)
{
    const std::unique_ptr<TBrsETQ> prova = etq.CopiaDeProva();
    prova->setMargemEsquerda(margem);
    const Ramo &ramo = zpl ? layout.zpl : layout.outros;
    for (size_t p = 0; p < ramo.bases.size(); ++p) {
        for (const Linha &linha : layout.linhas) {
            const std::vector<Celula> &celulas = zpl ? linha.zpl : linha.outros;
            if (celulas.empty())
                continue;
            const Celula &c = celulas.size() == 1 ? celulas[0] : celulas[p];
            // A centred text is tried where the short text tried lands, right of where any price text does.
            const QString texto = QStringLiteral("0");
            const int h = c.tipo == Celula::Tipo::FonteNome ? posicaoDoTexto(c, ramo.bases[p], texto) : ramo.bases[p] + c.h;
            try {
                switch (c.tipo) {
                case Celula::Tipo::FonteNome:
                    prova->ImprimirTexto(orNormal, QString::fromLatin1(c.fonte), c.a, c.b, c.v, h, texto, 0, false);
                    break;
                case Celula::Tipo::FonteNumero:
                    prova->ImprimirTexto(orNormal, c.numero, c.a, c.b, c.v, h, texto, 0, false);
                    break;
                case Celula::Tipo::Barras: {
                    const Quando q = linha.quando;
                    if (q != Quando::Gtin13 && q != Quando::GtinVazio)
                        prova->ImprimirBarras(orNormal, barEAN8, c.a, c.b, c.v, h, QStringLiteral("96385074"), c.altura,
                                              becSIM);
                    if (q != Quando::Gtin8 && q != Quando::GtinVazio)
                        prova->ImprimirBarras(orNormal, barEAN13, c.a, c.b, c.v, h, QStringLiteral("7891000315507"),
                                              c.altura, becSIM);
                    if (q == Quando::GtinVazio || q == Quando::ComBarras)
                        prova->ImprimirBarras(orNormal, barCODE128, c.a, c.b, c.v, h, QStringLiteral("123"), c.altura,
                                              becSIM);
                    break;
                }
                }
            } catch (const platform::Exception &e) {
                return Recusa{c.tipo == Celula::Tipo::Barras, e.message()};
            }
        }
    }
    return std::nullopt;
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
void verificarLinguagem(int numero, const LayoutEtiqueta &layout, bool zplDoModelo, const TBrsETQ &etq)
{
    const QString linguagem = labels::nomeDaLinguagem(etq.Modelo());
    if (linguagem.isEmpty())
        return; // no language at all: the component says so at the first element
    const bool zpl = layout.execucao != Execucao::Volumes && zplDoModelo;
    const std::optional<Recusa> recusa = recusaDoLayout(layout, zpl, etq, 0);
    if (!recusa) {
        labels::verificarMargemEsquerda(etq, QStringLiteral("o tipo de etiqueta ") + tipoDeEtiqueta(numero, layout),
                                        [&](int margem) -> std::optional<QString> {
                                            const std::optional<Recusa> r = recusaDoLayout(layout, zpl, etq, margem);
                                            return r ? std::optional<QString>(r->motivo) : std::nullopt;
                                        });
        return;
    }
    QStringList podem;
    for (int outro = 0; const LayoutEtiqueta *l = layoutEtiqueta(outro); ++outro) {
        // The shipping-volume label is no choice of the shelf-label windows.
        if (outro != numero && l->execucao != Execucao::Volumes && !recusaDoLayout(*l, zplDoModelo, etq, 0))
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
    long long etiquetas = layout->execucao == Execucao::Volumes ? std::max(qtdEtiq, 0) : 0;
    if (linhas && layout->execucao != Execucao::Volumes) {
        // The rows' labels are counted before the printer is even set up: a count found too large half way
        // would come after labels were already sent.
        colunas.emplace(*linhas);
        etiquetas = contarEtiquetas(*layout, *linhas, *colunas);
        linhas->first();
    }
    // The options file is read before the printer is set up: one that cannot be read stops the print before
    // a port is opened or a file port created.
    labels::IniVigiado conexao(platform::appPath(ConexaoIni::Arquivo));
    (void)conexao.ler(ConexaoIni::SecaoGerais, ConexaoIni::ChaveImprimirPreco);
    TBrsETQ &etq = m_configuracao.BrsETQ();
    // Configuring connects to a network printer, which takes a while when it does not answer: the print's
    // watcher sees that wait and may stop it.
    etq.Device().watchActivation(m_monitor);
    try {
        m_configuracao.ConfigurarBrsETQ();
    } catch (...) {
        etq.Device().watchActivation(nullptr);
        throw;
    }
    etq.Device().watchActivation(nullptr);
    Desenhista desenhista(etq, *this, conexao);
    try {
        verificarLinguagem(Modelo, *layout, desenhista.lerConfiguracao(), etq);
        if (linhas && layout->execucao == Execucao::PorLinha) {
            verificarCopiasDasLinhas(*layout, etq.ETQ(), *linhas, *colunas);
            linhas->first();
        }
    } catch (...) {
        // Nothing was sent: the port is closed as after any print, and the refusal is what the user sees,
        // not a failure to close a port that carried nothing.
        try {
            etq.Desativar();
        } catch (...) {
        }
        throw;
    }

    // The whole print is one print of the component; one that stops half way is abandoned at once, so that
    // nothing of it still held for the printer comes out later.
    etq.beginPrint(m_monitor, etiquetas);
    try {
        imprimirLinhas(*layout, etq, desenhista, linhas, colunas ? &*colunas : nullptr);
        etq.endPrint();
    } catch (...) {
        etq.abortPrint();
        throw;
    }
    etq.Desativar();
}

void TImpressao::imprimirLinhas(const LayoutEtiqueta &layoutRef, TBrsETQ &etq, Desenhista &desenhista,
                                MemDataset *linhas, const ColunasEtiqueta *colunas)
{
    const LayoutEtiqueta *layout = &layoutRef;
    if (layout->execucao == Execucao::Volumes) {
        // All volume labels go out as one job; with no volume nothing is sent.
        for (int i = 1; i <= qtdEtiq; ++i) {
            etq.IniciarEtiqueta();
            desenhista.lerConfiguracao();
            desenhista.desenhar(*layout, false, 0, DadosLinha{}, i);
            etq.FinalizarEtiqueta(1, 1);
        }
        if (qtdEtiq > 0) {
            etq.nextJobLabels(qtdEtiq);
            etq.Imprimir(1, 0);
        }
        return;
    }

    if (layout->execucao == Execucao::PorPosicao) {
        // Every copy of every row is one tag; a label is opened by its first tag and closed by its last,
        // so neither an exact fill nor an empty run sends a label without drawing.
        int posicao = 0;
        long long tags = 0;
        for (; linhas && !linhas->eof(); linhas->next()) {
            const DadosLinha d = colunas->ler();
            for (int k = 0; k < d.qtd; ++k) {
                const bool zpl = desenhista.lerConfiguracao();
                const int posicoes = int((zpl ? layout->zpl : layout->outros).bases.size());
                if (posicao == 0)
                    etq.IniciarEtiqueta();
                desenhista.desenhar(*layout, zpl, posicao, d);
                ++tags;
                etq.thisLabelCounts(posicao + 1); // its print command prints the tags it holds
                if (++posicao >= posicoes) {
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
        const bool zpl = desenhista.lerConfiguracao();
        const Ramo &ramo = zpl ? layout->zpl : layout->outros;
        for (int p = 0; p < int(ramo.bases.size()); ++p)
            desenhista.desenhar(*layout, zpl, p, d);
        etq.FinalizarEtiqueta(1, 0);
        const int copias = copiasDaLinha(*layout, d);
        const int avanco = labels::textoParaInteiro(m_configuracao.textoAvanco(), 0);
        etq.nextJobLabels(std::max(copias, 1));
        etq.Imprimir(copias, avanco);
    }
}
