/*
 * Builds the fixed-width text records of the Toledo and Triunfo files. Each function takes one
 * data object and chains its fields onto a ScaleRecord, whose take() yields the finished string;
 * they share no state, so calls may come in any order. A field has no name or tag in the output:
 * its position is the sum of the widths before it, so changing one width or the order of two calls
 * shifts what follows. Nutrition, text-block and operator layouts are built from shared helpers,
 * and a change there reaches several files at once.
 */
#include "scale/ToledoRecords.h"

#include "scale/BrsCargaBalFormato.h"

namespace toledo {

std::string registroTxItens(const TBrsCargaBalItem &item)
{
    // The widths add up to the record: 2 + 2 + 1 + 6 + 6 + 3 + 50 + 250 = 320. The sale type code
    // must therefore stay one character. An amount's first number is its whole width, decimals
    // included.
    return ScaleRecord(320)
        .integer(item.Setor.Codigo, 2)
        .integer(item.ModeloEtiqueta, 2)
        .literal(CodigoTipoVenda(item.Tipo))
        .integer(item.Codigo, 6)
        .amount(item.ValorVenda, 6, 2)
        .integer(item.Validade, 3)
        .text(item.Descricao, 50)
        .text(item.InformacaoExtra.Receita, 250)
        .take();
}

// Only 1 and 2 are tested for `variante`; any other value gets the variant 3 form.
std::string registroItemMGV(const TBrsCargaBalItem &item, int variante, std::int32_t codigoInfo)
{
    ScaleRecord r(150);
    r.integer(item.Setor.Codigo, 2)
        .literal(CodigoTipoVenda(item.Tipo))
        .integer(item.Codigo, 6)
        .amount(item.ValorVenda, 6, 2)
        .integer(item.Validade, 3)
        .text(item.Descricao, 50)
        .integer(codigoInfo, 6);
    // The fields so far take 74 bytes. Variant 1 adds 3 + 4 for the nutrition code and the others
    // 4 + 6, so what follows starts at offset 81 or 84.
    if (variante == 1) {
        r.literal("000").integer(item.Nutricional.Codigo, 4);
    } else {
        r.literal("0000").integer(item.Nutricional.Codigo, 6);
    }
    // The print flags are the first character of their decimal text.
    r.bytes(FormatarInteiro(item.ImpValidade, 0, '0'), 1)
        .bytes(FormatarInteiro(item.ImpEmbalagem, 0, '0'), 1)
        .integer(item.CodigoFornecedor, 4)
        .textRight(item.Lote, 12, '0')
        .literal("00000000000")
        .literal("0");
    // Variant 1 ends here: 81 + 30 + 2 = 113 bytes, less than the 150 given to the constructor.
    if (variante == 1)
        return r.literal("00").take();
    r.literal("0000").integer(item.CodigoTara, 4).integer(item.CodigoFracionador, 4);
    // Variant 2 has no extra field codes, but its eight zeros hold their place, so the
    // conservation code and the supplier's EAN start at the same offset as in variant 3.
    if (variante == 2)
        r.literal("00000000");
    else
        r.integer(item.CodigoExtra1, 4).integer(item.CodigoExtra2, 4);
    return r.integer(item.CodigoConservacao, 4).textRight(item.EAN13Fornecedor, 12, '0').take();
}

std::string registroInformacaoExtra(std::int32_t codigo, const TBrsCargaBalInformacaoExtra &info)
{
    // 6 + 100 + 840 = 946. The code comes from the caller, not from `info`, and has the same
    // six-character width as field 7 of the item record.
    return ScaleRecord(946).integer(codigo, 6).text(info.Observacao, 100).text(info.Receita, 840).take();
}

namespace {

// Appends the 45 bytes that open all three nutrition records. The portion unit, decimal part and
// household measure codes go in as literals, so a code of another length would move every value
// after it.
void nutricional45(ScaleRecord &r, const TBrsCargaBalNutricional &n)
{
    r.literal("N")
        .integer(n.Codigo, 6)
        .literal("0")
        .integer(n.Qtd, 3)
        .literal(CodigoUnidadePorcao(n.UndPorcao))
        .integer(n.PartInteira, 2)
        .literal(CodigoParteDecimal(n.PartDecimal))
        .literal(CodigoMedidaCaseira(n.MedCaseira))
        .integer(n.ValorEnergetico, 4)
        .amount(n.Carboidrato, 4, 1)
        .amount(n.Proteina, 3, 1)
        .amount(n.GorduraTotal, 3, 1)
        .amount(n.GorduraSaturada, 3, 1)
        .amount(n.GorduraTrans, 3, 1)
        .amount(n.Fibra, 3, 1)
        .amount(n.Sodio, 5, 1);
}

// The RDC 429 fields from the automatic-portion flag to galactose, shared by MGV7 and Triunfo.
void campos429(ScaleRecord &r, const TBrsCargaBalNutricional &n)
{
    // These fields take 60 bytes in all, which both callers count on: 45 + 5 + 60 + 1 = 111 for
    // MGV7 and 45 + 1 + 60 = 106 for Triunfo.
    r.literal(FormatarBooleano(n.QtdeAutomaticaPorcao429))
        .integer(n.QtdePorcEmb429, 3)
        .integer(n.QtdePorcao429, 3)
        .literal(CodigoUnidadePorcao429(n.UndPorcao429))
        .integer(n.PartIntMedidaCaseira429, 2)
        .literal(CodigoParteDecimal429(n.PartDecMedidaCaseira429))
        .literal(CodigoMedidaCaseira429(n.MedCaseira429))
        .integer(n.ValorEnergetico429, 4)
        .amount(n.Carboidrato429, 4, 1)
        .amount(n.AcucaresTotais429, 3, 1)
        .amount(n.AcucaresAdicionados429, 3, 1)
        .amount(n.Proteinas429, 3, 1)
        .amount(n.GordurasTotais429, 3, 1)
        .amount(n.GordurasSaturadas429, 3, 1)
        .amount(n.GordurasTrans429, 3, 1)
        .amount(n.FibraAlimentar429, 3, 1)
        .amount(n.Sodio429, 5, 1)
        .integer(n.AltoAcucar429, 1)
        .integer(n.AltoGordura429, 1)
        .integer(n.AltoSodio429, 1)
        .amount(n.Lactose429, 5, 1)
        .amount(n.Galactose429, 5, 1);
}

} // namespace

std::string registroNutricional(const TBrsCargaBalNutricional &n)
{
    ScaleRecord r(45);
    nutricional45(r, n);
    return r.take();
}

std::string registroNutricionalMGV7(const TBrsCargaBalNutricional &n)
{
    ScaleRecord r(131);
    nutricional45(r, n);
    r.literal("0000|");
    campos429(r, n);
    r.integer(n.ImprimeLactoseGalactose, 1);
    // The extended group adds four amounts of 5, taking the record from 111 to 131 bytes. Without
    // it the record simply ends earlier; no filler takes its place.
    if (n.ImprimeCamposEstendido)
        r.amount(n.AcucaresAdicionadosEstendido429, 5, 1)
            .amount(n.AcucaresTotaisEstendido429, 5, 1)
            .amount(n.GordurasTotaisEstendido429, 5, 1)
            .amount(n.ProteinasEstendido429, 5, 1);
    return r.take();
}

std::string registroNutricionalTriunfo(const TBrsCargaBalNutricional &n)
{
    ScaleRecord r(106);
    nutricional45(r, n);
    r.literal("|");
    campos429(r, n);
    return r.take();
}

std::string registroTara(const TBrsCargaBalTaras &tara)
{
    return ScaleRecord(30).integer(tara.Codigo, 4).amount(tara.Valor, 6, 3).text(tara.Descricao, 20).take();
}

std::string registroTaraMGV6(const TBrsCargaBalTaras &tara)
{
    ScaleRecord r(38);
    r.literal("N").integer(tara.Codigo, 4).integer(tara.TipoTara, 1).amount(tara.Valor, 6, 3);
    // The maximum is written only for tare type 1. Six zeros fill its place otherwise, so the
    // description starts at offset 18 and the record stays at 38 bytes.
    if (tara.TipoTara == 1)
        r.amount(tara.ValorMaximoTara, 6, 3);
    else
        r.literal("000000");
    return r.text(tara.Descricao, 20).take();
}

namespace {
// Supplier, fractioner, conservation and extra field records: code, note of 100, lines of 56.
std::string registroTextos(std::int16_t codigo, const QString &observacao,
                           std::initializer_list<const QString *> linhas)
{
    // The number of lines sets the length: five give 104 + 280 = 384 bytes, three give 104 + 168 =
    // 272. The list holds pointers to the caller's strings, which need to live only until this
    // call returns.
    ScaleRecord r(104 + 56 * linhas.size());
    r.integer(codigo, 4).text(observacao, 100);
    for (const QString *linha : linhas)
        r.text(*linha, 56);
    return r.take();
}
} // namespace

std::string registroFornecedor(const TBrsCargaBalFornecedor &f)
{
    return registroTextos(f.Codigo, f.Observacao,
                          {&f.Descricao1, &f.Descricao2, &f.Descricao3, &f.Descricao4, &f.Descricao5});
}

std::string registroFracionador(const TBrsCargaBalFracionador &f)
{
    return registroTextos(f.Codigo, f.Observacao, {&f.Descricao1, &f.Descricao2, &f.Descricao3});
}

std::string registroExtra(const TBrsCargaBalExtra1 &e)
{
    return registroTextos(e.Codigo, e.Observacao, {&e.Linha1, &e.Linha2, &e.Linha3, &e.Linha4, &e.Linha5});
}

std::string registroSetor(const TBrsCargaBalSetor &s)
{
    return ScaleRecord(42).integer(s.Codigo, 2).text(s.Descricao, 40).take();
}

std::string registroTecla(const TBrsCargaBalItem &item)
{
    // The fields before the fill take 36 bytes, and the 255 blanks complete the 291.
    return ScaleRecord(291)
        .integer(item.Teclado.Codigo_Teclado, 2)
        .integer(item.Teclado.Pagina_Teclado, 1)
        .integer(item.Teclado.Tecla, 2)
        .integer(item.Codigo, 6)
        .literal("0")
        .text(item.Descricao, 24)
        .fill(255, ' ')
        .take();
}

std::string registroNotaTeclado(const TBrsCargaBalTeclado &t)
{
    // Keyboard 7 gives the note text "TECLADO 7": a minimum width of 0 adds no leading zeros
    // there, unlike the fixed two-character code before it.
    return ScaleRecord(105)
        .literal("OBS")
        .integer(t.Codigo_Teclado, 2)
        .bytes("TECLADO " + FormatarInteiro(t.Codigo_Teclado, 0, '0'), 100)
        .take();
}

std::string registroOperador(const TBrsCargaBalOperador &o)
{
    // The fields written here total 65 bytes; 105 is the length once registroOperadorMGV7 has
    // added its 40. Names go through TextoArquivo before they are shortened, so the cut is made on
    // the text as the file will hold it. The short name keeps its first word, and the full name is
    // cut at a word within 40.
    return ScaleRecord(105)
        .textRight(o.Codigo, 3, '0')
        .bytes(PrimeiraPalavra(TextoArquivo(o.Nome)), 12)
        .character(o.Tipo)
        .character(o.Bloqueado)
        .textRight(o.Senha, 4, '0')
        .character(o.Logoff)
        .textRight(o.MinutosLogoff, 3, '0')
        .bytes(CortarNaPalavra(TextoArquivo(o.NomeCompleto), 40), 40)
        .take();
}

std::string registroOperadorMGV7(const TBrsCargaBalOperador &o)
{
    // The MGV7 record is the MGV6 one with the bar code behind it, so any change to
    // registroOperador changes both files.
    return registroOperador(o) + PreencherDireita(TextoArquivo(o.CodigoBarras), 40, ' ');
}

} // namespace toledo
