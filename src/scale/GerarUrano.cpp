// The Urano files: PRODUTOS.TXT of Urano and Urano (S), whose records are framed by control characters and
// carry a check value, and the five fixed-width files of Urano URF32.
#include "scale/BrsCargaBalFormato.h"
#include "scale/ScaleWriters.h"
#include "scale/UranoRecords.h"

#include <cstdio>

namespace urano {

namespace {

// The amount rounded to whole cents, halves away from zero.
std::int64_t centavos(Currency valor)
{
    const std::int64_t raw = valor.raw();
    const std::int64_t magnitude = (raw < 0 ? -raw : raw) + 50;
    return raw < 0 ? -(magnitude / 100) : magnitude / 100;
}

std::string digitos(std::int64_t valor, int minimo)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", minimo, static_cast<long long>(valor));
    return buffer;
}

std::string hexadecimal(std::int64_t valor, bool maiusculas)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, maiusculas ? "%04llX" : "%04llx", static_cast<long long>(valor));
    return buffer;
}

constexpr char STX = '\x02';
constexpr char ETX = '\x03';

} // namespace

std::string precoUrano(Currency valor, char separador)
{
    const std::int64_t c = centavos(valor);
    const std::int64_t magnitude = c < 0 ? -c : c;
    std::string out = c < 0 ? "-" : "";
    out += digitos(magnitude / 100, 6);
    out += separador;
    out += digitos(magnitude % 100, 2);
    return out;
}

std::string precoURF32(Currency valor)
{
    const std::int64_t c = centavos(valor);
    const std::int64_t magnitude = c < 0 ? -c : c;
    const std::string inteiro = digitos(magnitude / 100, 1);
    std::string texto = c < 0 ? "-" : "";
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        if (i > 0 && (inteiro.size() - i) % 3 == 0)
            texto += ',';
        texto += inteiro[i];
    }
    texto += ',';
    texto += digitos(magnitude % 100, 2);
    return PreencherEsquerda(texto, 9, ' ');
}

namespace {

// Positions 3-42 shared by the Urano records: code, sale type, description, price, shelf life, "D".
void camposComuns(ScaleRecord &r, const ScaleLoadContext &ctx, const TBrsCargaBalItem &item, char separador)
{
    r.integer(item.Codigo, 5)
        .literal(std::string(1, ctx.tipoVenda(TipoVendaUrano(item.Tipo), item)))
        .text(item.Descricao, 20)
        .literal(precoUrano(item.ValorVenda, separador))
        .integer(item.Validade, 4)
        .literal("D");
}

// A record closed by the upper-case hexadecimal sum of all its bytes (four digits at least) and ETX.
std::string fechado(std::string registro)
{
    registro += hexadecimal(SomaCaracteres(registro), true);
    registro += ETX;
    return registro;
}

// The main (kind 10), nutrition (kind 11) and recipe (kind 12) records of an item, as Urano writes them.
void registrosUrano(ScaleLoadContext &ctx, const TBrsCargaBalItem &item, char separador, bool principal)
{
    ScaleLines &itens = ctx.lista(ScaleFile::Itens);
    auto registro = [&](char tipo) {
        ScaleRecord r(900);
        r.literal(std::string{tipo, STX});
        camposComuns(r, ctx, item, separador);
        return r;
    };
    if (principal)
        itens.add(fechado(registro('\x0A').take()));
    const bool nutricional = item.Nutricional.Qtd > 0;
    if (nutricional)
        itens.add(fechado(registro('\x0B').fill(209, ' ').take()));
    if (!item.InformacaoExtra.Receita.isEmpty()) {
        ScaleRecord r = registro('\x0C');
        if (!nutricional)
            r.fill(209, ' ');
        itens.add(fechado(r.text(item.InformacaoExtra.Receita, 615).take()));
    }
}

// The main record of Urano (S), 90 bytes: its check value, in lower case, covers positions 3-85 only.
std::string registroPrincipalS(const ScaleLoadContext &ctx, const TBrsCargaBalItem &item)
{
    const std::string corpo = ScaleRecord(83)
                                  .integer(item.Codigo, 6)
                                  .literal(std::string(1, ctx.tipoVenda(TipoVendaUrano(item.Tipo), item)))
                                  .text(item.Descricao, 30)
                                  .literal(precoUrano(item.ValorVenda, '.'))
                                  .integer(item.Validade, 4)
                                  .literal("D0000")
                                  .fill(28, ' ')
                                  .take();
    return std::string{'\x10', STX} + corpo + hexadecimal(SomaCaracteres(corpo), false) + ETX;
}

// URF32 records.
std::string registroItemURF32(const ScaleLoadContext &ctx, const TBrsCargaBalItem &item)
{
    return ScaleRecord(43)
        .integer(item.Codigo, 6, ' ')
        .literal("*")
        .literal(std::string(1, ctx.tipoVenda(TipoVendaURF32(item.Tipo), item)))
        .text(item.Descricao, 20)
        .literal(precoURF32(item.ValorVenda))
        .integer(item.Validade, 5, ' ')
        .literal(LetraTipoValidade(item.TipoValidade))
        .take();
}

std::string registroNutricionalURF32(const TBrsCargaBalItem &item)
{
    const TBrsCargaBalNutricional &n = item.Nutricional;
    ScaleRecord r(57);
    r.integer(item.Codigo, 5, ' ').integer(n.Qtd, 6).integer(n.ValorEnergetico, 5);
    for (Currency nutriente : {n.Carboidrato, n.Proteina, n.GorduraTotal, n.GorduraSaturada, n.GorduraTrans, n.Fibra})
        r.amount(nutriente, 6, 1);
    return r.amount(n.Sodio, 5, 2).take();
}

std::string registroVinculoURF32(const TBrsCargaBalItem &item)
{
    return ScaleRecord(11).integer(item.Codigo, 6, ' ').integer(item.Codigo, 5, ' ').take();
}

} // namespace
} // namespace urano

namespace {
char separadorUrano(const TBrsCargaBal &carga)
{
    const QChar c = carga.SeparadorDecimalUrano;
    if (c != u',' && c != u'.')
        throw EBrsCargaBal(QStringLiteral("O separador decimal da balança Urano deve ser vírgula ou ponto."));
    return char(c.unicode());
}
} // namespace

void GerarUrano(ScaleLoadContext &ctx)
{
    const char separador = separadorUrano(ctx.carga());
    TBrsCargaBalItens &produtos = ctx.produtos();
    for (int i = 0; i < produtos.Count(); ++i) {
        urano::registrosUrano(ctx, produtos[i], separador, true);
        ctx.progressoProduto(i, produtos[i]);
    }
}

void GerarUranoS(ScaleLoadContext &ctx)
{
    TBrsCargaBalItens &produtos = ctx.produtos();
    for (int i = 0; i < produtos.Count(); ++i) {
        ctx.lista(ScaleFile::Itens).add(urano::registroPrincipalS(ctx, produtos[i]));
        urano::registrosUrano(ctx, produtos[i], '.', false);
        ctx.progressoProduto(i, produtos[i]);
    }
}

void GerarUranoURF32(ScaleLoadContext &ctx)
{
    using namespace urano;
    // A recipe is written once, for the first item that brings it; its record starts with that item's
    // code, so recipes are told apart by their text (letter case aside).
    ScaleLines receitas;
    TBrsCargaBalItens &produtos = ctx.produtos();
    for (int i = 0; i < produtos.Count(); ++i) {
        const TBrsCargaBalItem &item = produtos[i];
        ctx.lista(ScaleFile::Itens).add(registroItemURF32(ctx, item));
        ctx.lista(ScaleFile::Nutricional).add(registroNutricionalURF32(item));
        if (item.Nutricional.Qtd > 0)
            ctx.lista(ScaleFile::ProdutoNutricional).add(registroVinculoURF32(item));
        if (ComprimentoTexto(item.InformacaoExtra.Receita) > 2) {
            const std::string receita = PreencherDireita(TextoArquivo(item.InformacaoExtra.Receita), 254, ' ');
            if (receitas.addUnique(receita)) {
                ctx.lista(ScaleFile::Receita)
                    .add(ScaleRecord(259).integer(item.Codigo, 4).literal(" ").literal(receita).take());
                ctx.lista(ScaleFile::ProdutoReceita).add(registroVinculoURF32(item));
            }
        }
        ctx.progressoProduto(i, item);
    }
}
