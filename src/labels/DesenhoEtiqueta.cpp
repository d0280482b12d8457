/*
 * Turns one row of data into texts and bars at one tag position of a label. The constructor picks
 * the column of the layout once, and with it the position bases and the name limits. For each row
 * desenhar works out the kind of barcode, drops the lines whose condition fails, has conteudo make
 * the text of the cell, and hands both to desenharCelula, where the surface is called. provar
 * enters at that last step with fixed texts, so what it tries is drawn as in print. The const
 * methods fill two mutable caches, so one object must not draw from two threads at once.
 */
#include "labels/DesenhoEtiqueta.h"

#include "platform/error.h"
#include "platform/format.h"
#include "platform/report/Barcode.h"
#include "platform/text.h"

using namespace labels::layouts;

namespace labels {

// The order of the tests matters: a text that is not whole is refused before the empty test, so a
// damaged GTIN never passes for a missing one and gets no Code 128 in its place.
BarrasDoGtin barrasDoGtin(const QString &gtin, bool inteiro)
{
    if (!inteiro)
        return BarrasDoGtin::Nenhuma;
    const qsizetype n = gtin.size();
    if (n == 0)
        return BarrasDoGtin::Code128;
    // Length comes first, so the check digit is asked only of 8 or 13 characters. "7891000315507"
    // passes: its first twelve digits, weighted 1 and 3 in turn, add up to 73, and 7 more makes
    // 80. The same code ending in 8 gets no bars.
    if ((n != 8 && n != 13) || !platform::report::gtinCheckDigitOk(gtin))
        return BarrasDoGtin::Nenhuma;
    return n == 8 ? BarrasDoGtin::Ean8 : BarrasDoGtin::Ean13;
}

bool barrasPermitidas(Quando quando, BarrasDoGtin barras)
{
    switch (quando) {
    case Quando::Gtin8ou13: return barras == BarrasDoGtin::Ean8 || barras == BarrasDoGtin::Ean13;
    case Quando::Gtin8: return barras == BarrasDoGtin::Ean8;
    case Quando::Gtin13: return barras == BarrasDoGtin::Ean13;
    case Quando::GtinVazio: return barras == BarrasDoGtin::Code128;
    case Quando::ComBarras: return barras != BarrasDoGtin::Nenhuma;
    default: return false;
    }
}

namespace {

// The horizontal position of a text cell at `base`: a centred cell moves its text to the centre of 40
// characters.
int posicaoDoTexto(const Celula &c, int base, const QString &texto)
{
    // A centred text of 10 characters moves right by (40 - 10) / 2 = 15, and an odd remainder is
    // rounded down (37 characters move by 1). A text of more than 40 characters gives a negative
    // shift: 44 characters start 2 to the left of base + h.
    return c.centrado ? base + c.h + (40 - int(texto.size())) / 2 : base + c.h;
}

// Where a long name passes from its first line to its second: at most `primeira` characters on the first, never
// inside a character (a letter and its marks, a surrogate pair), which then starts the second line.
qsizetype corteDoNome(const QString &nome, const LinhasNome &linhas)
{
    return platform::characterStart(nome, linhas.primeira);
}

} // namespace

// m_ramo is chosen from m_zpl, so m_zpl must stay declared before it in the class. Both m_layout
// and m_ramo refer into the caller's layout, which has to outlive this object.
DesenhistaEtiqueta::DesenhistaEtiqueta(const LayoutEtiqueta &layout, bool zpl)
    : m_layout(layout), m_zpl(zpl && layout.execucao != Execucao::Volumes), m_ramo(m_zpl ? layout.zpl : layout.outros)
{
}

// A line with a single cell uses it at every position, and only the base differs; otherwise there
// must be one cell per position. The index is not checked, so callers skip a line with no cells in
// this column before asking.
const Celula &DesenhistaEtiqueta::celula(const Linha &linha, int posicao) const
{
    const std::vector<Celula> &celulas = m_zpl ? linha.zpl : linha.outros;
    return celulas.size() == 1 ? celulas[0] : celulas[size_t(posicao)];
}

void DesenhistaEtiqueta::desenhar(SuperficieEtiqueta &superficie, int posicao, const DadosLinha &d,
                                  const OpcoesEtiqueta &opcoes, const NotaVolumes *nota, int volume) const
{
    // Worked out once per row, so the condition of a line, the text of its barcode cell and the
    // symbology drawn all rest on the same answer.
    const BarrasDoGtin barras = barrasDoGtin(d.gtin, d.gtinInteiro);
    const auto vale = [&](Quando quando) {
        switch (quando) {
        case Quando::Sempre: return true;
        // The exact opposite of the test in conteudo: a name of just `limite` characters prints
        // whole on the first line and has no second one.
        case Quando::NomeLongo: return d.nome.size() > m_ramo.nome.limite;
        case Quando::Preco: return opcoes.preco;
        case Quando::PrecoAtacado: return opcoes.precoAtacado;
        case Quando::NomeFantasia: return opcoes.nomeFantasia;
        case Quando::LocalData: return opcoes.localData;
        default: return barrasPermitidas(quando, barras);
        }
    };
    for (const Linha &linha : m_layout.linhas) {
        if ((m_zpl ? linha.zpl : linha.outros).empty() || !vale(linha.quando))
            continue;
        const Celula &c = celula(linha, posicao);
        desenharCelula(superficie, c, m_ramo.bases[size_t(posicao)],
                       conteudo(linha.conteudo, c, d, opcoes, nota, volume, barras), barras);
    }
}

std::optional<Recusa> DesenhistaEtiqueta::provar(SuperficieEtiqueta &prova) const
{
    // A code of each kind, with its right check digit.
    static const struct
    {
        BarrasDoGtin barras;
        const char *codigo;
    } codigos[] = {
        {BarrasDoGtin::Ean8, "96385074"}, {BarrasDoGtin::Ean13, "7891000315507"}, {BarrasDoGtin::Code128, "123"}};
    // Positions are the outer loop, so a refusal at the first position is returned before a later
    // position is tried.
    for (int p = 0; p < posicoes(); ++p) {
        for (const Linha &linha : m_layout.linhas) {
            if ((m_zpl ? linha.zpl : linha.outros).empty())
                continue;
            const Celula &c = celula(linha, p);
            const int base = m_ramo.bases[size_t(p)];
            try {
                if (c.tipo != Celula::Tipo::Barras) {
                    // A centred text is tried where the short text lands, right of where any price text does.
                    desenharCelula(prova, c, base, QStringLiteral("0"), BarrasDoGtin::Nenhuma);
                    continue;
                }
                // A Gtin8ou13 line is tried with two codes and a ComBarras line with all three,
                // because a language may take one symbology and refuse another.
                for (const auto &k : codigos)
                    if (barrasPermitidas(linha.quando, k.barras))
                        desenharCelula(prova, c, base, QString::fromLatin1(k.codigo), k.barras);
            } catch (const platform::Exception &e) {
                return Recusa{c.tipo == Celula::Tipo::Barras, e.message()};
            }
        }
    }
    return std::nullopt;
}

// A price as "#,###,##0.00" prints it ("1.234,50"); the last one is kept, since a label shows the same price at
// each of its positions.
QString DesenhistaEtiqueta::preco(double valor) const
{
    // There is one slot for both prices, so a label showing two different prices formats each
    // anew. The text is returned by value, and replacing the slot later does not alter what a
    // caller holds.
    if (!m_ultimoPreco || m_ultimoPreco->first != valor)
        m_ultimoPreco.emplace(valor, platform::formatMoney(valor));
    return m_ultimoPreco->second;
}

// A fixed text or font name of the tables as text, made once per print (the tables' texts are UTF-8, the font
// names Latin-1).
const QString &DesenhistaEtiqueta::textoDaTabela(const char *texto, bool utf8) const
{
    // The search compares addresses, not characters, so `texto` must point to storage that keeps
    // its content while this object lives. The encoding is not part of the key: the first
    // conversion of an address is the one returned afterwards.
    for (const auto &[origem, q] : m_textos)
        if (origem == texto)
            return q;
    m_textos.emplace_back(texto, utf8 ? QString::fromUtf8(texto) : QString::fromLatin1(texto));
    return m_textos.back().second;
}

QString DesenhistaEtiqueta::conteudo(Conteudo conteudo, const Celula &c, const DadosLinha &d,
                                     const OpcoesEtiqueta &opcoes, const NotaVolumes *nota, int volume,
                                     BarrasDoGtin barras) const
{
    // Stands in when there is no invoice, so the invoice cells come out with empty fields and 0
    // volumes instead of reading through a null pointer.
    const NotaVolumes semNota;
    const NotaVolumes &n = nota ? *nota : semNota;
    const LinhasNome &linhasNome = m_ramo.nome;
    switch (conteudo) {
    case Conteudo::Texto: return textoDaTabela(c.texto, true);
    case Conteudo::NomeLinha1:
        return d.nome.size() <= linhasNome.limite ? d.nome : d.nome.left(corteDoNome(d.nome, linhasNome));
    case Conteudo::NomeLinha2:
        // Starts at the same cut where the first line ended, so no character is lost or repeated
        // between them; what does not fit in `segunda` is dropped.
        return platform::cutText(d.nome.mid(corteDoNome(d.nome, linhasNome)), linhasNome.segunda);
    case Conteudo::Preco: return preco(d.preco);
    case Conteudo::PrecoAtacado: return preco(d.precoAtacado);
    case Conteudo::Dominio: return opcoes.dominio;
    case Conteudo::Dominio15: return platform::cutText(opcoes.dominio, 15);
    case Conteudo::Unidade: return d.unidade;
    case Conteudo::QtdAtacado: return QStringLiteral("apartir de: ") + d.qtdAtacado;
    case Conteudo::PrecoTroca: return QStringLiteral("R$ ") + preco(d.preco);
    case Conteudo::Barras: return barras == BarrasDoGtin::Code128 ? d.codigoInterno : d.gtin;
    case Conteudo::Empresa: return opcoes.empresa;
    case Conteudo::Cliente: return QStringLiteral("Cli:") + n.NomeCliente;
    case Conteudo::Endereco: return QStringLiteral("End:") + n.Logradouro + u',' + n.Numero;
    case Conteudo::BairroCidade: return n.Bairro + QStringLiteral("  ") + n.Cidade + u'-' + n.UF;
    case Conteudo::NotaVolume:
        return QStringLiteral("NF.:") + n.NumNfe + QStringLiteral("  Embal.:") + QString::number(volume) + u'/' +
               QString::number(n.volumes);
    }
    return {};
}

// Only a font given by name honours `centrado`; numbered fonts and bars start at base + h.
void DesenhistaEtiqueta::desenharCelula(SuperficieEtiqueta &superficie, const Celula &c, int base,
                                        const QString &texto, BarrasDoGtin barras) const
{
    switch (c.tipo) {
    case Celula::Tipo::FonteNome:
        superficie.texto(textoDaTabela(c.fonte, false), c.a, c.b, c.v, posicaoDoTexto(c, base, texto), texto);
        break;
    case Celula::Tipo::FonteNumero:
        superficie.texto(c.numero, c.a, c.b, c.v, base + c.h, texto);
        break;
    case Celula::Tipo::Barras:
        switch (barras) {
        case BarrasDoGtin::Nenhuma: break; // no bars: a line drawn whatever the code has nothing to draw
        case BarrasDoGtin::Ean8: superficie.barras(barEAN8, c.a, c.b, c.v, base + c.h, texto, c.altura); break;
        case BarrasDoGtin::Ean13: superficie.barras(barEAN13, c.a, c.b, c.v, base + c.h, texto, c.altura); break;
        case BarrasDoGtin::Code128: superficie.barras(barCODE128, c.a, c.b, c.v, base + c.h, texto, c.altura); break;
        }
        break;
    }
}

} // namespace labels
