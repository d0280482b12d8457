#pragma once
// The one renderer of the label layouts (LayoutsEtiqueta.h holds them as data): it draws a row at a tag position
// on a surface, with everything else it shows (the options, the shop's name, the invoice of the volume labels)
// given as values. The print draws on the component; the check that a layout fits a printer language draws every
// element of it on a copy of the component that sends nothing, through the same drawing of a cell.
#include "labels/LayoutsEtiqueta.h"
#include "labels/LinhasEtiqueta.h"
#include "labels/SuperficieEtiqueta.h"

#include <QString>
#include <deque>
#include <optional>
#include <utility>

namespace labels {

// What a label shows besides its row, as the print read it for that label.
struct OpcoesEtiqueta
{
    bool preco = false;        // "ImprimirPreco"
    bool precoAtacado = false; // "ImprimirPrecoAtacado"
    bool nomeFantasia = false; // "ImprimirNomeFantasia"
    bool localData = false;    // "ImprimirLocalData"
    QString dominio;           // the shop's name of the session
    QString empresa;           // the company of the session (the volume labels)
};

// The invoice whose volumes the shipping-volume labels number.
struct NotaVolumes
{
    QString NumNfe, NomeCliente, Logradouro, Numero, Bairro, Cidade, UF;
    int volumes = 0;
};

// The barcode a row prints as.
enum class BarrasDoGtin { Nenhuma, Ean8, Ean13, Code128 };

// Code 128 of the internal code when there is no GTIN; EAN-8 or EAN-13 for a GTIN of 8 or 13 digits whose check
// digit is right; no bars for anything else. The printers compute the check digit themselves, so a wrong one
// sent as EAN would print the bars and digits of another product: such a GTIN gets no bars, as one of 12 or 14
// digits gets none, and the same rule as the report templates' barcodes. `gtin` is without the blanks around
// it; one that is not `inteiro` (a blank inside, or cut by its column) gets no bars either.
BarrasDoGtin barrasDoGtin(const QString &gtin, bool inteiro = true);

// Whether a barcode line drawn under condition `quando` (one GTIN length, either, no GTIN, any bars) draws for a
// row whose GTIN makes `barras`: the one table of the barcode kinds each condition allows, for the print and for
// the trial alike. Conditions that are not about barcodes allow none.
bool barrasPermitidas(layouts::Quando quando, BarrasDoGtin barras);

// What keeps a layout from a printer language: whether the first element the language refused is a barcode,
// and the language's own words for it.
struct Recusa
{
    bool barras;
    QString motivo;
};

class DesenhistaEtiqueta
{
public:
    // Draws `layout` in its ZPL II column when `zpl` (the printer speaks ZPL II), otherwise in the column of
    // the other languages; the shipping-volume label has one column for all.
    DesenhistaEtiqueta(const layouts::LayoutEtiqueta &layout, bool zpl);

    const layouts::LayoutEtiqueta &layout() const { return m_layout; }
    // The tag positions of a label in the column drawn.
    int posicoes() const { return int(m_ramo.bases.size()); }

    // Draws the elements of row `d` at tag position `posicao`, in the order of the layout's table, each only when
    // its condition holds. `volume` numbers a shipping-volume label of `nota`.
    void desenhar(SuperficieEtiqueta &superficie, int posicao, const DadosLinha &d, const OpcoesEtiqueta &opcoes,
                  const NotaVolumes *nota = nullptr, int volume = 0) const;

    // Draws every element of the column at every position on `prova`, whatever the options and the rows (an
    // element that only a later row or an option draws would otherwise stop the print after earlier rows went
    // out), each barcode line in every kind its condition allows; the texts and codes are plain ones: what a
    // row's own text makes of an element is not the layout's doing. The first element the surface refused.
    std::optional<Recusa> provar(SuperficieEtiqueta &prova) const;

private:
    const layouts::Celula &celula(const layouts::Linha &linha, int posicao) const;
    QString conteudo(layouts::Conteudo conteudo, const layouts::Celula &c, const DadosLinha &d,
                     const OpcoesEtiqueta &opcoes, const NotaVolumes *nota, int volume, BarrasDoGtin barras) const;
    // Draws one cell at the position's base: the print's and the trial's drawing alike.
    void desenharCelula(SuperficieEtiqueta &superficie, const layouts::Celula &c, int base, const QString &texto,
                        BarrasDoGtin barras) const;
    QString preco(double valor) const;
    const QString &textoDaTabela(const char *texto, bool utf8) const;

    const layouts::LayoutEtiqueta &m_layout;
    const bool m_zpl;
    const layouts::Ramo &m_ramo;
    mutable std::optional<std::pair<double, QString>> m_ultimoPreco;
    mutable std::deque<std::pair<const char *, QString>> m_textos; // kept in place: callers hold references
};

} // namespace labels
