// The nine label layouts. Columns: ZPL II cells, then the other languages' cells; in layouts with two
// labels side by side (0, 2, 3, and 7 on ZPL II) a column holds the left cell, then the right one.
#include "labels/LayoutsEtiqueta.h"

namespace labels::layouts {
namespace {

using enum Conteudo;
using Q = Quando;

// 0: two labels 50x30 side by side, both showing the row's product.
const LayoutEtiqueta etiquetaDupla50x30{
    "EtiquetaDupla50x30", "dupla 50x30", Execucao::PorLinha,
    {{30, 30, 60}, {0, 0}},
    {{30, 30, 60}, {0, 0}},
    {
        {NomeLinha1, Q::Sempre,
         {F("0", 20, 30, 2, 3), F("0", 20, 30, 2, 55)},
         {N(2, 20, 30, 2, 3), N(2, 20, 30, 2, 32)}},
        {NomeLinha2, Q::NomeLongo,
         {F("0", 20, 30, 6, 3), F("0", 20, 30, 6, 55)},
         {N(2, 20, 20, 6, 3), N(2, 20, 20, 6, 32)}},
        {Barras, Q::Gtin8ou13,
         {B(3, 2, 8, 9, 3), B(3, 2, 8, 9, 55)},
         {B(3, 2, 10, 9, 3), B(3, 2, 10, 9, 32)}},
        {Barras, Q::GtinVazio,
         {B(3, 2, 8, 10, 3), B(3, 2, 8, 10, 55)},
         {B(3, 2, 10, 9, 3), B(3, 2, 10, 9, 32)}},
        {Texto, Q::Preco,
         {FT("R$", "T", 20, 30, 20, 3), FT("R$", "T", 20, 30, 20, 55)},
         {NT("RS", 4, 15, 3, 20, 5), NT("RS", 4, 15, 30, 20, 32)}},
        {Preco, Q::Preco,
         {F("T", 20, 30, 20, 9), F("T", 20, 30, 20, 60)},
         {N(4, 15, 6, 20, 10), N(4, 15, 20, 20, 38)}},
        {Dominio, Q::NomeFantasia,
         {F("0", 20, 30, 26, 3), F("0", 20, 30, 26, 55)},
         {F("0", 20, 30, 26, 5), F("0", 20, 30, 26, 32)}},
    }};

// 1: three labels 33x21 side by side at h 1, 37 and 73, each showing the row's product and prices.
const LayoutEtiqueta etiqueta3Colunas33x21{
    "Etiqueta3Colunas33x21", "3 colunas 33x21", Execucao::PorLinha,
    {{30, 20, 40}, {1, 37, 73}},
    {{20, 20, 40}, {1, 37, 73}},
    {
        {NomeLinha1, Q::Sempre, {F("0", 15, 20, 2, 0)}, {N(2, 1, 1, 1, 0)}},
        {NomeLinha2, Q::NomeLongo, {F("0", 15, 20, 5, 0)}, {N(2, 1, 1, 3, 0)}},
        {Barras, Q::Gtin8ou13, {B(3, 2, 6, 8, 0)}, {B(3, 2, 5, 6, 0)}},
        {Barras, Q::GtinVazio, {B(3, 2, 6, 8, 0)}, {B(3, 2, 4, 6, 0)}},
        {Texto, Q::Preco, {NT("V.R$", 0, 15, 20, 17, 0)}, {NT("V.RS", 3, 1, 1, 14, 0)}},
        {Preco, Q::Preco, {N(1, 15, 20, 17, 6)}, {N(3, 1, 1, 14, 8)}},
        {Texto, Q::PrecoAtacado, {NT("A.R$", 0, 15, 20, 20, 0)}, {NT("A.R$", 3, 1, 1, 17, 0)}},
        {PrecoAtacado, Q::PrecoAtacado, {N(1, 15, 20, 20, 6)}, {N(3, 1, 1, 17, 8)}},
    }};

// The price lines that the tall labels 2 and 3 share.
const Linha prefixoPrecoAlta{Texto, Q::Preco,
                             {FT("R$", "T", 20, 30, 40, 15), FT("R$", "T", 20, 30, 40, 55)},
                             {NT("RS", 4, 15, 3, 40, 5), NT("RS", 4, 15, 30, 40, 32)}};
const Linha precoAlta{Preco, Q::Preco,
                      {F("T", 20, 30, 40, 21), F("T", 20, 30, 40, 61)},
                      {N(4, 15, 6, 40, 10), N(4, 15, 20, 40, 38)}};

// 2: two tall labels 50x80 side by side.
const LayoutEtiqueta etiquetaDupla50x80{
    "EtiquetaDupla50x80", "dupla 50x80", Execucao::PorLinha,
    {{30, 30, 60}, {0, 0}},
    {{30, 30, 60}, {0, 0}},
    {
        {Dominio, Q::NomeFantasia,
         {F("T", 20, 30, 5, 15), F("T", 20, 30, 5, 55)},
         {F("0", 20, 30, 2, 5), F("0", 20, 30, 2, 32)}},
        {NomeLinha1, Q::Sempre,
         {F("0", 20, 30, 12, 15), F("0", 20, 30, 12, 55)},
         {N(2, 20, 30, 10, 3), N(2, 20, 30, 10, 32)}},
        {NomeLinha2, Q::NomeLongo,
         {F("0", 20, 30, 16, 15), F("0", 20, 30, 16, 55)},
         {N(2, 20, 20, 14, 3), N(2, 20, 20, 14, 32)}},
        {Barras, Q::Gtin8,
         {B(4, 3, 10, 22, 15), B(4, 3, 10, 22, 55)},
         {B(4, 3, 10, 20, 3), B(4, 3, 10, 20, 32)}},
        {Barras, Q::Gtin13,
         {B(4, 3, 10, 22, 16), B(4, 3, 10, 22, 56)},
         {B(4, 3, 10, 20, 3), B(4, 3, 10, 20, 32)}},
        {Barras, Q::GtinVazio,
         {B(4, 3, 10, 22, 15), B(4, 3, 10, 22, 55)},
         {B(4, 3, 10, 20, 3), B(4, 3, 10, 20, 32)}},
        prefixoPrecoAlta,
        precoAlta,
    }};

// 3: layout 2 with a blank date line at the top and its own sizes.
const LayoutEtiqueta etiquetaDupla50x80ComData{
    "EtiquetaDupla50x80ComData", "dupla 50x80 com data", Execucao::PorLinha,
    {{30, 30, 60}, {0, 0}},
    {{30, 30, 60}, {0, 0}},
    {
        {Texto, Q::LocalData,
         {FT("____/____/____", "0", 20, 30, 2, 15), FT("____/____/____", "0", 20, 30, 2, 55)},
         {FT("____/____/____", "0", 20, 30, 2, 5), FT("____/____/____", "0", 20, 30, 2, 32)}},
        {Dominio, Q::NomeFantasia,
         {F("T", 20, 30, 6, 15), F("T", 20, 30, 6, 55)},
         {F("0", 20, 30, 5, 5), F("0", 20, 30, 5, 32)}},
        {NomeLinha1, Q::Sempre,
         {F("0", 15, 25, 12, 15), F("0", 15, 25, 12, 55)},
         {N(2, 15, 25, 10, 3), N(2, 15, 25, 10, 32)}},
        {NomeLinha2, Q::NomeLongo,
         {F("0", 15, 25, 16, 15), F("0", 15, 25, 16, 55)},
         {N(2, 15, 25, 14, 3), N(2, 15, 25, 14, 32)}},
        {Barras, Q::Gtin8,
         {B(3, 2, 10, 22, 15), B(3, 2, 10, 22, 55)},
         {B(3, 2, 10, 20, 3), B(3, 2, 10, 20, 32)}},
        {Barras, Q::Gtin13,
         {B(3, 2, 10, 22, 16), B(3, 2, 10, 22, 56)},
         {B(3, 2, 10, 20, 3), B(3, 2, 10, 20, 32)}},
        {Barras, Q::GtinVazio,
         {B(3, 2, 10, 22, 15), B(3, 2, 10, 22, 55)},
         {B(3, 2, 10, 20, 3), B(3, 2, 10, 20, 32)}},
        prefixoPrecoAlta,
        precoAlta,
    }};

// 4: a shelf strip 100x30: name on top, retail price block at the left, barcode at the right.
const LayoutEtiqueta etiquetaGondula100x30{
    "EtiquetaGondula100x30", "gôndola 100x30", Execucao::PorLinhaUma,
    {{40, 40, 0}, {0}},
    {{40, 40, 0}, {0}},
    {
        {NomeLinha1, Q::Sempre, {F("B", 14, 22, 3, 3)}, {N(2, 2, 2, 4, 3)}},
        {Texto, Q::Preco, {FT("VAREJO", "B", 14, 22, 10, 3)}, {NT("VAREJO", 2, 1, 2, 10, 3)}},
        {Unidade, Q::Preco, {F("B", 14, 22, 10, 20)}, {N(2, 1, 2, 10, 20)}},
        {Texto, Q::Preco, {FT("R$", "B", 14, 22, 18, 3)}, {NT("RS", 2, 1, 2, 18, 3)}},
        {Preco, Q::Preco, {F("B", 40, 60, 18, 8)}, {N(2, 3, 3, 18, 8)}},
        {Barras, Q::Gtin8, {B(4, 3, 8, 12, 60)}, {B(4, 3, 8, 12, 50)}},
        {Barras, Q::Gtin13, {B(4, 3, 8, 12, 61)}, {B(4, 3, 8, 12, 51)}},
        {Barras, Q::GtinVazio, {B(4, 3, 8, 12, 60)}, {B(4, 3, 8, 12, 50)}},
    }};

// 5: the shipping-volume labels of an invoice; the same numbered fonts on every language.
const LayoutEtiqueta etiquetaVolumeNF{
    "EtiquetaVolumeNF", "volumes da nota fiscal", Execucao::Volumes,
    {{0, 0, 0}, {0}},
    {{0, 0, 0}, {0}},
    {
        {Empresa, Q::Sempre, {}, {N(4, 1, 1, 1, 10)}},
        {Cliente, Q::Sempre, {}, {N(3, 1, 1, 5, 10)}},
        {Endereco, Q::Sempre, {}, {N(2, 1, 1, 7, 10)}},
        {BairroCidade, Q::Sempre, {}, {N(2, 1, 1, 9, 10)}},
        {NotaVolume, Q::Sempre, {}, {N(2, 2, 2, 13, 10)}},
    }};

// 6: a strip 100x30 with the retail price at the left and the wholesale price and its minimum quantity at
// the right; every price element follows "ImprimirPreco" alone.
const LayoutEtiqueta etiquetaAtacarejo100x30{
    "EtiquetaAtacarejo100x30", "atacarejo 100x30", Execucao::PorLinhaUma,
    {{40, 40, 0}, {0}},
    {{40, 40, 0}, {0}},
    {
        {NomeLinha1, Q::Sempre, {F("B", 14, 22, 3, 3)}, {N(2, 2, 2, 4, 3)}},
        {Texto, Q::Preco, {FT("VAREJO", "B", 14, 22, 10, 3)}, {NT("VAREJO", 2, 1, 2, 10, 3)}},
        {Unidade, Q::Preco, {F("B", 14, 22, 10, 20)}, {N(2, 1, 2, 10, 20)}},
        {Texto, Q::Preco, {FT("R$", "B", 14, 22, 18, 3)}, {NT("RS", 2, 1, 2, 15, 3)}},
        {Preco, Q::Preco, {F("B", 35, 60, 15, 8)}, {N(2, 3, 3, 15, 8)}},
        {Texto, Q::Preco, {FT("ATACADO", "B", 14, 22, 10, 60)}, {NT("ATACADO", 2, 1, 2, 10, 55)}},
        {Texto, Q::Preco, {FT("R$", "B", 14, 22, 18, 60)}, {NT("R$", 2, 1, 2, 15, 55)}},
        {PrecoAtacado, Q::Preco, {F("B", 35, 60, 15, 65)}, {N(2, 3, 3, 15, 60)}},
        {QtdAtacado, Q::Preco, {F("B", 14, 22, 25, 60)}, {N(2, 1, 2, 25, 55)}},
        {Unidade, Q::Preco, {F("B", 14, 22, 25, 93)}, {N(2, 1, 2, 25, 87)}},
        {Barras, Q::Gtin8, {B(3, 2, 4, 25, 10)}, {B(3, 2, 4, 22, 8)}},
        {Barras, Q::Gtin13, {B(3, 2, 4, 25, 11)}, {B(3, 2, 4, 22, 8)}},
        {Barras, Q::GtinVazio, {B(3, 2, 4, 25, 10)}, {B(3, 2, 4, 22, 8)}},
    }};

// The small three-column tag of the languages other than ZPL II, at each position's base h (layouts 7, 8).
const Linha tagNome1{NomeLinha1, Q::Sempre, {}, {N(2, 1, 1, 1, 0)}};
const Linha tagNome2{NomeLinha2, Q::NomeLongo, {}, {N(2, 1, 1, 3, 0)}};
const Linha tagBarrasEan{Barras, Q::Gtin8ou13, {}, {B(3, 2, 5, 6, 0)}};
const Linha tagBarras128{Barras, Q::GtinVazio, {}, {B(3, 2, 4, 6, 0)}};
const Linha tagPrefixoVarejo{Texto, Q::Preco, {}, {NT("V.RS", 3, 1, 1, 14, 0)}};
const Linha tagPreco{Preco, Q::Preco, {}, {N(3, 1, 1, 14, 8)}};
const Linha tagPrefixoAtacado{Texto, Q::PrecoAtacado, {}, {NT("A.R$", 3, 1, 1, 17, 0)}};
const Linha tagPrecoAtacado{PrecoAtacado, Q::PrecoAtacado, {}, {N(3, 1, 1, 17, 8)}};

// 7: clothing tags 50x75 with an exchange notice, two positions per label, filled across rows. On ZPL II
// the positions are the label's left and right halves; on the other languages the three-column tag at h 1
// and 37.
const LayoutEtiqueta etiquetaTagTroca50x75{
    "EtiquetaTagTroca50x75", "tag de troca 50x75", Execucao::PorPosicao,
    {{30, 30, 60}, {0, 0}},
    {{20, 20, 40}, {1, 37}},
    {
        {Dominio15, Q::NomeFantasia, {F("T", 20, 30, 7, 5), F("T", 20, 30, 7, 55)}, {}},
        {NomeLinha1, Q::Sempre, {F("0", 20, 30, 14, 5), F("0", 20, 30, 14, 57)}, {}},
        {NomeLinha2, Q::NomeLongo, {F("0", 20, 30, 19, 5), F("0", 20, 30, 19, 57)}, {}},
        {Barras, Q::ComBarras, {B(4, 3, 10, 24, 5), B(4, 3, 10, 24, 57)}, {}},
        {Texto, Q::Sempre,
         {FT("PRAZO DE TROCA 3 DIAS - COM TAG AFIXADA ", "0", 15, 20, 41, 5),
          FT("PRAZO DE TROCA 3 DIAS - COM TAG AFIXADA ", "0", 15, 20, 41, 57)},
         {}},
        {Texto, Q::Sempre,
         {FT("NÃO TROCAMOS: PEÇAS BRANCAS,", "0", 15, 20, 44, 5),
          FT("NÃO TROCAMOS: PEÇAS BRANCAS,", "0", 15, 20, 44, 57)},
         {}},
        {Texto, Q::Sempre,
         {FT("EM PROMOÇÃO, COM BRILHO E PEDRARIAS, ", "0", 15, 20, 47, 5),
          FT("EM PROMOÇÃO, COM BRILHO E PEDRARIAS, ", "0", 15, 20, 47, 57)},
         {}},
        {Texto, Q::Sempre,
         {FT("BIQUINIS E PEÇAS INTIMAS", "0", 15, 20, 50, 5), FT("BIQUINIS E PEÇAS INTIMAS", "0", 15, 20, 50, 57)},
         {}},
        {PrecoTroca, Q::Preco, {C("T", 20, 30, 60, 0), C("T", 20, 30, 60, 50)}, {}},
        tagNome1, tagNome2, tagBarrasEan, tagBarras128, tagPrefixoVarejo, tagPreco, tagPrefixoAtacado,
        tagPrecoAtacado,
    }};

// 8: small three-up tags 33x21, three positions per label, filled across rows. On ZPL II a compact tag
// without prices at h 3, 39 and 75 (the same 36 mm pitch as the other languages).
const LayoutEtiqueta etiqueta3Colunas33x21Sequencial{
    "Etiqueta3Colunas33x21Sequencial", "3 colunas 33x21 em sequência", Execucao::PorPosicao,
    {{12, 12, 24}, {3, 39, 75}},
    {{20, 20, 40}, {1, 37, 73}},
    {
        {NomeLinha1, Q::Sempre, {F("1", 20, 20, 8, 0)}, {}},
        {NomeLinha2, Q::NomeLongo, {F("1", 20, 20, 12, 0)}, {}},
        {Barras, Q::ComBarras, {B(3, 2, 10, 18, 0)}, {}},
        tagNome1, tagNome2, tagBarrasEan, tagBarras128, tagPrefixoVarejo, tagPreco, tagPrefixoAtacado,
        tagPrecoAtacado,
    }};

} // namespace

const LayoutEtiqueta *layoutEtiqueta(int numero)
{
    static const LayoutEtiqueta *const todos[] = {
        &etiquetaDupla50x30,    &etiqueta3Colunas33x21,   &etiquetaDupla50x80,
        &etiquetaDupla50x80ComData, &etiquetaGondula100x30, &etiquetaVolumeNF,
        &etiquetaAtacarejo100x30, &etiquetaTagTroca50x75, &etiqueta3Colunas33x21Sequencial,
    };
    return numero >= 0 && numero < 9 ? todos[numero] : nullptr;
}

} // namespace labels::layouts
