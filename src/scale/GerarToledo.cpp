// The Toledo writers: TXITENS.TXT (variant 0), the MGV files (variants 1 to 3), MGV7 and Triunfo RDC 429.
// The MGV-family writers share one loop; a Form says which records and record forms a model writes.
#include "scale/BrsCargaBalFormato.h"
#include "scale/ScaleWriters.h"
#include "scale/ToledoRecords.h"

namespace {

enum class Nutri { Classic, MGV7, Triunfo };
enum class Operators { None, MGV6, MGV7 };

// Filled by position in the calls below, so swapping two of the bool fields would still compile
// and silently change which files a model writes.
struct Form
{
    int itemVariant;                   // 1, 2 or 3: the ITENSMGV.TXT form
    bool keys;                         // keyboard keys (TXTECLAS.TXT)
    bool notes;                        // keyboard notes before the keys
    bool extraFields;                  // CAMPEXT1.TXT, CAMPEXT2.TXT
    bool taraMGV6;                     // 38-byte tare record (letter N, tare type, maximum)
    Nutri nutri;
    Operators operators;
    TBrsCargaBalModelo infoModel;      // model given to CodigoInformacaoExtra; modToledoMGV5Ver1: item code
};

// Called twice for an item that has an information record, with the same arguments, so that record
// and the item record take their code by the same rule.
std::int32_t codigoInfo(TBrsCargaBalItem &item, const Form &form)
{
    return form.infoModel == modToledoMGV5Ver1 ? item.Codigo : item.CodigoInformacaoExtra(form.infoModel);
}

// One pass over the items fills the item-related lists; the keyboard notes and then the operators
// follow once the loop is done.
void gerarMGV(ScaleLoadContext &ctx, const Form &form)
{
    using namespace toledo;
    // These two references are held through the whole loop, so asking ctx for other lists must not
    // invalidate them.
    ScaleLines &itens = ctx.lista(ScaleFile::Itens);
    ScaleLines &teclado = ctx.lista(ScaleFile::Teclado);
    // Collected apart because the notes of all items go ahead of all keys in the same list.
    ScaleLines notas;
    TBrsCargaBalItens &produtos = ctx.produtos();
    for (int i = 0; i < produtos.Count(); ++i) {
        TBrsCargaBalItem &item = produtos[i];
        // The side records are built before the item record (each file still gets its lines in item order).
        std::string info, nutri, fornecedor;
        // A two-character text gives no record, a three-character one does; the item record below
        // gets the information code either way.
        if (hasMoreCharsThan(item.InformacaoExtra.Receita, 2))
            info = registroInformacaoExtra(codigoInfo(item, form), item.InformacaoExtra);
        if (item.Nutricional.Codigo > 0) {
            const TBrsCargaBalNutricional &n = item.Nutricional;
            nutri = form.nutri == Nutri::MGV7      ? registroNutricionalMGV7(n)
                    : form.nutri == Nutri::Triunfo ? registroNutricionalTriunfo(n)
                                                   : registroNutricional(n);
        }
        if (item.Fornecedor.Codigo > 0)
            fornecedor = registroFornecedor(item.Fornecedor);
        // add, unlike addUnique, keeps repeats, so there is one line per item even when two
        // records are equal.
        itens.add(registroItemMGV(item, form.itemVariant, codigoInfo(item, form)));
        if (item.Teclado.Tecla > 0) {
            if (form.notes)
                notas.addUnique(registroNotaTeclado(item.Teclado));
            if (form.keys)
                teclado.add(registroTecla(item));
        }
        // An empty string means no record was built above. addUnique drops a line that repeats one
        // already listed, letter case aside, so a record shared by several items is written once.
        if (!info.empty())
            ctx.lista(ScaleFile::Receita).addUnique(std::move(info));
        if (!nutri.empty())
            ctx.lista(ScaleFile::Nutricional).addUnique(std::move(nutri));
        if (item.Tara.Codigo > 0)
            ctx.lista(ScaleFile::Tara)
                .addUnique(form.taraMGV6 ? registroTaraMGV6(item.Tara) : registroTara(item.Tara));
        if (!fornecedor.empty())
            ctx.lista(ScaleFile::Fornecedor).addUnique(std::move(fornecedor));
        if (item.Fracionador.Codigo > 0)
            ctx.lista(ScaleFile::Fracionador).addUnique(registroFracionador(item.Fracionador));
        // Same record layout as for Fracionador, but in a list of its own.
        if (item.Conservacao.Codigo > 0)
            ctx.lista(ScaleFile::Conservacao).addUnique(registroFracionador(item.Conservacao));
        if (form.extraFields) {
            if (item.Extra1.Codigo > 0)
                ctx.lista(ScaleFile::Extra1).addUnique(registroExtra(item.Extra1));
            if (item.Extra2.Codigo > 0)
                ctx.lista(ScaleFile::Extra2).addUnique(registroExtra(item.Extra2));
        }
        if (item.Setor.Codigo > 0)
            ctx.lista(ScaleFile::Setor).addUnique(registroSetor(item.Setor));
        ctx.progressoProduto(i, item);
    }

    // prepend re-adds the whole list, so it runs once, after the loop: notes N1, N2 and keys K1,
    // K2 end up as N1, N2, K1, K2.
    if (!notas.empty())
        teclado.prepend(notas);

    if (form.operators == Operators::None)
        return;
    TBrsCargaBalOperadores &operadores = ctx.operadores();
    ScaleLines &opecad = ctx.lista(ScaleFile::Operador);
    for (int i = 0; i < operadores.Count(); ++i) {
        const TBrsCargaBalOperador &o = operadores[i];
        opecad.add(form.operators == Operators::MGV7 ? registroOperadorMGV7(o) : registroOperador(o));
        ctx.progressoOperador(i, o);
    }
}

} // namespace

void GerarToledo(ScaleLoadContext &ctx, int variante)
{
    switch (variante) {
    case 0: {
        ScaleLines &itens = ctx.lista(ScaleFile::Itens);
        TBrsCargaBalItens &produtos = ctx.produtos();
        for (int i = 0; i < produtos.Count(); ++i) {
            itens.add(toledo::registroTxItens(produtos[i]));
            ctx.progressoProduto(i, produtos[i]);
        }
        return;
    }
    case 1:
        return gerarMGV(ctx, {1, false, false, false, false, Nutri::Classic, Operators::None, modToledoMGV5Ver1});
    case 2:
        return gerarMGV(ctx, {2, true, false, false, false, Nutri::Classic, Operators::None, modToledoMGV5});
    case 3:
        return gerarMGV(ctx, {3, true, true, true, true, Nutri::Classic, Operators::MGV6, modToledoMGV6});
    default:
        // Reached before any list is touched, so an unknown variant adds no line.
        throw EBrsCargaBal(QStringLiteral("Variante de arquivo Toledo desconhecida: %1").arg(variante));
    }
}

void GerarToledoMGV7(ScaleLoadContext &ctx)
{
    // Like variant 3 except for the nutrition and operator records; information codes still come
    // from modToledoMGV6.
    gerarMGV(ctx, {3, true, true, true, true, Nutri::MGV7, Operators::MGV7, modToledoMGV6});
}

void GerarTriunfoRdc429(ScaleLoadContext &ctx)
{
    // Like variant 3 except for its own nutrition record, registroTara in place of the 38-byte
    // tare record, and no operators.
    gerarMGV(ctx, {3, true, true, true, false, Nutri::Triunfo, Operators::None, modToledoMGV6});
}
