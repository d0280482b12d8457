#pragma once
// The label layouts as data: one table per layout, whose lines are the elements of the label in drawing
// order and whose cells say where and how each element is drawn on ZPL II and on the other languages. One
// renderer (DesenhoEtiqueta.h) draws them.
//
// Cells read like the layout tables of the label designs: a text is its font, its two multipliers and its
// position (vertical first, then horizontal, in millimetres); a barcode its wide and narrow bar widths, its
// height and its position.
//   F("0", 20, 30, 2, 3)          font name "0", multipliers 20×30, at 2,3
//   N(2, 20, 30, 2, 3)            numbered font 2, multipliers 20×30, at 2,3
//   FT("R$", "T", 20, 30, 20, 3)  the fixed text "R$" in font name "T"; NT the same with a numbered font
//   B(3, 2, 8, 9, 3)              bars 3/2, height 8, at 9,3
//   C("T", 20, 30, 60, 0)         a text centred on a 40 mm tag: drawn at (40 - its length) / 2 plus 0
// A line holds one cell per tag position, or a single cell whose horizontal position is relative to each
// position's base (h, h+6, ...); a line without cells for a language draws nothing on it.
#include <vector>

namespace labels::layouts {

// What an element shows.
enum class Conteudo {
    Texto,        // the cell's fixed text
    NomeLinha1,   // the name's first line
    NomeLinha2,   // the name's second line
    Preco,        // PRECO as a price
    PrecoAtacado, // PrecoAtacado as a price ("0,00" when empty)
    Dominio,      // the shop's name of the session
    Dominio15,    // its first 15 characters
    Unidade,      // UNIDADE
    QtdAtacado,   // "apartir de: " and the text of "Qtd Atacado"
    PrecoTroca,   // "R$ " and PRECO as a price
    Barras,       // EAN-8 or EAN-13 of the GTIN, or Code 128 of the internal code when there is no GTIN
    // The shipping-volume label.
    Empresa,      // the company of the session
    Cliente,      // "Cli:" and the client's name
    Endereco,     // "End:", street, ",", number
    BairroCidade, // district, two blanks, city, "-", state
    NotaVolume,   // "NF.:", invoice number, "  Embal.:", volume "/" volumes
};

// When an element is drawn.
enum class Quando {
    Sempre,
    NomeLongo,    // the name is longer than the limit of the language's name lines
    Gtin8ou13,    // GTIN of 8 or 13 characters
    Gtin8,
    Gtin13,
    GtinVazio,    // no GTIN: Code 128 of the internal code
    ComBarras,    // any of the three above
    Preco,        // option "ImprimirPreco"
    PrecoAtacado, // option "ImprimirPrecoAtacado"
    NomeFantasia, // option "ImprimirNomeFantasia"
    LocalData,    // option "ImprimirLocalData"
};

struct Celula
{
    enum class Tipo { FonteNome, FonteNumero, Barras };
    Tipo tipo;
    const char *fonte;  // font name (FonteNome)
    int numero;         // numbered font (FonteNumero)
    int a, b;           // multipliers H and V; or wide and narrow bar widths
    int altura;         // bar height
    int v, h;
    const char *texto;  // the fixed text of Conteudo::Texto (UTF-8)
    bool centrado;      // h is added to the centring position of the text
};

constexpr Celula F(const char *fonte, int mh, int mv, int v, int h)
{
    return {Celula::Tipo::FonteNome, fonte, 0, mh, mv, 0, v, h, "", false};
}
constexpr Celula N(int fonte, int mh, int mv, int v, int h)
{
    return {Celula::Tipo::FonteNumero, "", fonte, mh, mv, 0, v, h, "", false};
}
constexpr Celula FT(const char *texto, const char *fonte, int mh, int mv, int v, int h)
{
    return {Celula::Tipo::FonteNome, fonte, 0, mh, mv, 0, v, h, texto, false};
}
constexpr Celula NT(const char *texto, int fonte, int mh, int mv, int v, int h)
{
    return {Celula::Tipo::FonteNumero, "", fonte, mh, mv, 0, v, h, texto, false};
}
constexpr Celula B(int larga, int fina, int altura, int v, int h)
{
    return {Celula::Tipo::Barras, "", 0, larga, fina, altura, v, h, "", false};
}
constexpr Celula C(const char *fonte, int mh, int mv, int v, int h)
{
    return {Celula::Tipo::FonteNome, fonte, 0, mh, mv, 0, v, h, "", true};
}

struct Linha
{
    Conteudo conteudo;
    Quando quando;
    std::vector<Celula> zpl;    // ZPL II
    std::vector<Celula> outros; // every other language
};

// How a language draws the name: a name of at most `limite` characters is one line; a longer one has
// characters 1 to `primeira` on the first line and the next `segunda` characters on the second.
struct LinhasNome
{
    int limite, primeira, segunda;
};

// One language's side of a layout: its name lines and the horizontal base of each tag position.
struct Ramo
{
    LinhasNome nome;
    std::vector<int> bases;
};

enum class Execucao {
    PorLinha,     // each row one job: every position shows the row; QTD copies
    PorLinhaUma,  // each row one job, always one copy
    PorPosicao,   // every copy of every row fills the next tag position; one job
    Volumes,      // the shipping-volume labels of an invoice; one job
};

struct LayoutEtiqueta
{
    const char *rotina;
    const char *descricao; // how the clerk knows it, in messages (UTF-8)
    Execucao execucao;
    Ramo zpl;
    Ramo outros;
    std::vector<Linha> linhas;
};

// Layout `numero` (0..8); nullptr for any other number.
const LayoutEtiqueta *layoutEtiqueta(int numero);

} // namespace labels::layouts
