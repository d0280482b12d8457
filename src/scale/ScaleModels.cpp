// The model table: display text, file writer and file names of every scale model. A new model or file is
// one row or one name here.
#include "scale/ScaleWriters.h"

namespace {

// The five Toledo MGV and Triunfo models share their file names.
constexpr std::array<const char *, ScaleFileCount> nomesMGV(bool operadores)
{
    // Entries are placed by ScaleFile value, so the two nulls after INFNUTRI.TXT are
    // ProdutoNutricional and ProdutoReceita. The last slot, Operador, has a name only when
    // `operadores` is true.
    return {"ITENSMGV.TXT", "DEPTO.TXT",    "TXINFO.TXT",   "INFNUTRI.TXT", nullptr,        nullptr,
            "TARA.TXT",     "TXFORN.TXT",   "FRACIONA.TXT", "CAMPEXT1.TXT", "CAMPEXT2.TXT", "CONSERVA.TXT",
            "TXTECLAS.TXT", operadores ? "Opecad.txt" : nullptr};
}

// The table keeps just the pointer, so `itens` must be a string that lives as long as the program,
// such as a literal.
constexpr std::array<const char *, ScaleFileCount> soItens(const char *itens)
{
    return {itens,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// clang-format off
const ScaleModelInfo modelos[] = {
    {modFilizola, "Filizola", GerarFilizola,
     {"CADTXT.TXT", "SETORTXT.TXT", "REC_ASS.TXT", "NUTRI.TXT", nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {modToledo, "Toledo", [](ScaleLoadContext &ctx) { GerarToledo(ctx, 0); },
     {"TXITENS.TXT", nullptr, nullptr, nullptr, nullptr, nullptr, "TARA.TXT",
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {modUrano, "Urano", GerarUrano, soItens("PRODUTOS.TXT")},
    {modUranoS, "Urano (S)", GerarUranoS, soItens("PRODUTOS.TXT")},
    {modToledoMGV5, "Toledo MGV5", [](ScaleLoadContext &ctx) { GerarToledo(ctx, 2); }, nomesMGV(false)},
    {modToledoMGV6, "Toledo MGV6", [](ScaleLoadContext &ctx) { GerarToledo(ctx, 3); }, nomesMGV(true)},
    {modToledoMGV7, "Toledo MGV7", GerarToledoMGV7, nomesMGV(true)},
    {modUranoURF32, "Urano URF32", GerarUranoURF32,
     {"PRODUTOS.TXT", nullptr, "RECEITAS.TXT", "INFORMACOESNUTRICIONAIS.TXT",
      "PRODUTOSINFORMACOESNUTRICIONAIS.TXT", "PRODUTOSRECEITAS.TXT", nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {modRamuza, "Ramuza", GerarRamuza, soItens("RAMUZA_ORIGINAL.TXT")},
    {modToledoMGV5Ver1, "", [](ScaleLoadContext &ctx) { GerarToledo(ctx, 1); }, nomesMGV(false)},
    {modTriunfoRdc429, "Triunfo MGV5 Ver2 RDC429", GerarTriunfoRdc429, nomesMGV(false)},
};
// clang-format on

} // namespace

// Rows are matched by their `modelo` field, so their order in the table need not follow the enum.
// The reference points into the static table and stays valid.
const ScaleModelInfo &scaleModelInfo(TBrsCargaBalModelo modelo)
{
    for (const ScaleModelInfo &info : modelos)
        if (info.modelo == modelo)
            return info;
    // A reference cannot stand for "not found", so a value without a row throws, and NomeArquivo
    // passes that on.
    throw EBrsCargaBal(QStringLiteral("Modelo de balança desconhecido: %1").arg(int(modelo)));
}

QString NomeArquivo(TBrsCargaBalModelo modelo, ScaleFile file)
{
    // The enum value is the array index: Tara is 6, which gives TARA.TXT for modToledo and nullptr
    // for modFilizola.
    const char *nome = scaleModelInfo(modelo).nomes[std::size_t(file)];
    return nome ? QString::fromLatin1(nome) : QString();
}

QStringList NomesDeTodosOsArquivos()
{
    QStringList nomes;
    // Names come out in order of first appearance. PRODUTOS.TXT stands in three rows but is added
    // once; the comparison is case-sensitive, and null slots are skipped before a string is made
    // from them.
    for (const ScaleModelInfo &info : modelos)
        for (const char *nome : info.nomes)
            if (nome && !nomes.contains(QLatin1String(nome)))
                nomes << QString::fromLatin1(nome);
    return nomes;
}
