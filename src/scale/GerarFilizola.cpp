// The Filizola files: items (CADTXT.TXT), departments with keyboard positions (SETORTXT.TXT), nutrition facts
// (NUTRI.TXT) and extra information (REC_ASS.TXT).
#include "scale/BrsCargaBalFormato.h"
#include "scale/ScaleWriters.h"

namespace filizola {
namespace {

// CADTXT.TXT, 169 bytes.
std::string registroItem(const ScaleLoadContext &ctx, const TBrsCargaBalItem &item)
{
    return ScaleRecord(169)
        .integer(item.Codigo, 6)
        .literal(std::string(1, ctx.tipoVenda(TipoVendaFilizola(item.Tipo), item)))
        .text(item.Descricao, 22)
        .amount(item.ValorVenda, 7, 2)
        .integer(item.Validade, 3)
        .fill(126, ' ')
        .amount(item.Tara.Valor, 4, 3)
        .take();
}

// SETORTXT.TXT, 25 bytes: the department, the item and its position in the list (from 1), the key.
std::string registroSetor(const TBrsCargaBalItem &item, int posicao)
{
    return ScaleRecord(25)
        .text(item.Setor.Descricao, 12)
        .integer(item.Codigo, 6)
        .integer(posicao, 4)
        .integer(item.Teclado.Tecla, 3)
        .take();
}

// NUTRI.TXT, 131 bytes. Each value is followed by four zeros; two value slots the items have no data for
// are filled with stars.
std::string registroNutricional(const TBrsCargaBalItem &item)
{
    const TBrsCargaBalNutricional &n = item.Nutricional;
    ScaleRecord r(131);
    r.integer(item.Codigo, 6).text(n.Descricao, 35).integer(n.ValorEnergetico, 5).literal("0000");
    for (Currency nutriente : {n.Carboidrato, n.Proteina, n.GorduraTotal, n.GorduraSaturada, n.GorduraTrans, n.Fibra})
        r.amount(nutriente, 5, 1).literal("0000");
    return r.literal("*****").literal("****").literal("*****").literal("****").amount(n.Sodio, 5, 1).literal("0000").take();
}

// REC_ASS.TXT, 865 bytes, closed by "@".
std::string registroInformacaoExtra(TBrsCargaBalItem &item)
{
    return ScaleRecord(865)
        .fill(12, ' ')
        .integer(item.Codigo, 6)
        .integer(item.CodigoInformacaoExtra(modFilizola), 6)
        .text(item.InformacaoExtra.Receita, 840)
        .literal("@")
        .take();
}

} // namespace
} // namespace filizola

void GerarFilizola(ScaleLoadContext &ctx)
{
    using namespace filizola;
    TBrsCargaBalItens &produtos = ctx.produtos();
    for (int i = 0; i < produtos.Count(); ++i) {
        TBrsCargaBalItem &item = produtos[i];
        ctx.lista(ScaleFile::Itens).add(registroItem(ctx, item));
        if (!item.Setor.Descricao.isEmpty() || item.Teclado.Tecla > 0)
            ctx.lista(ScaleFile::Setor).add(registroSetor(item, i + 1));
        if (!item.Nutricional.Descricao.isEmpty())
            ctx.lista(ScaleFile::Nutricional).add(registroNutricional(item));
        if (ComprimentoTexto(item.InformacaoExtra.Receita) > 2)
            ctx.lista(ScaleFile::Receita).addUnique(registroInformacaoExtra(item));
        ctx.progressoProduto(i, item);
    }
}
