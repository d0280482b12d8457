// The Ramuza item file RAMUZA_ORIGINAL.TXT: one 192-byte line per item with its tare, label model, eight
// numbered nutrition groups and the description between "##" markers.
#include "scale/BrsCargaBalFormato.h"
#include "scale/ScaleWriters.h"

namespace {

std::string registroRamuza(const ScaleLoadContext &ctx, const TBrsCargaBalItem &item, int posicao)
{
    const TBrsCargaBalNutricional &n = item.Nutricional;
    ScaleRecord r(192);
    r.integer(posicao, 4)
        .literal("A0")
        .integer(item.Codigo, 6)
        .amount(item.ValorVenda, 6, 2)
        .literal(std::string(1, ctx.tipoVenda(TipoVendaRamuza(item.Tipo), item)))
        .integer(item.Validade, 3)
        .fill(13, '0')
        .amount(item.Tara.Valor, 5, 4) // the tare's whole number of ten-thousandths
        .integer(item.ModeloEtiqueta, 2)
        .literal("01")
        .integer(n.Qtd, 5)
        .integer(n.ValorEnergetico, 3);
    const Currency nutrientes[] = {n.Carboidrato, n.Proteina,     n.GorduraTotal, n.GorduraSaturada,
                                   n.GorduraTrans, n.Fibra, n.Sodio};
    int grupo = 2;
    for (Currency nutriente : nutrientes)
        r.integer(grupo++, 2).integer(n.Qtd, 5).amount(nutriente, 3, 2);
    for (int vazio = 0; vazio < 4; ++vazio)
        r.literal("0000000000");
    return r.literal("##").text(item.Descricao, 24).literal("####").take();
}

} // namespace

void GerarRamuza(ScaleLoadContext &ctx)
{
    TBrsCargaBalItens &produtos = ctx.produtos();
    for (int i = 0; i < produtos.Count(); ++i) {
        ctx.lista(ScaleFile::Itens).add(registroRamuza(ctx, produtos[i], i + 1));
        ctx.progressoProduto(i, produtos[i]);
    }
}
