/*
 * Turns the product list into the load files of one scale model, choosing the record layout by
 * table lookup instead of branching here. GerarArquivos checks its input, gives the model's
 * registered writer a context of line lists, one per file kind, and saves the non-empty lists once
 * the writer returns. The item's extra information code is settled on demand by
 * CodigoInformacaoExtra, which alters the item.
 */
#include "scale/BrsCargaBal.h"

#include "platform/atomicfile.h"
#include "scale/BrsCargaBalFormato.h"
#include "scale/ScaleWriter.h"

#include <QFileInfo>

// The constructor runs this after the member initialisers, so the values set here win over the
// defaults declared in the class.
void TBrsCargaBalNutricional::Limpar()
{
    Codigo = 0;
    Qtd = 0;
    UndPorcao = tpGramas;
    PartInteira = 0;
    PartDecimal = tpPara0;
    MedCaseira = tpColherSopa;
    ValorEnergetico = 0;
    Carboidrato = Proteina = GorduraTotal = GorduraSaturada = GorduraTrans = Fibra = Sodio = Currency();
}

std::int32_t TBrsCargaBalItem::CodigoInformacaoExtra(TBrsCargaBalModelo Modelo)
{
    switch (Modelo) {
    case modFilizola:
    case modToledo:
    case modToledoMGV5:
    case modToledoMGV6:
    case modToledoMGV7:
    case modTriunfoRdc429:
        // With item code 15, recipe "ab" and code 7 give 0, while "abc" and code 0 give 15; a
        // nonzero code with a long enough recipe is kept. Repeating the call gives the same
        // result.
        if (!hasMoreCharsThan(InformacaoExtra.Receita, 2))
            InformacaoExtra.Codigo = 0;
        else if (InformacaoExtra.Codigo == 0)
            InformacaoExtra.Codigo = Codigo;
        break;
    default:
        break;
    }
    return InformacaoExtra.Codigo;
}

QString TBrsCargaBal::ModeloStr() const
{
    return QString::fromUtf8(scaleModelInfo(Modelo).modeloStr);
}

void TBrsCargaBal::GerarArquivos(const QString &ADiretorio)
{
    if (ADiretorio.trimmed().isEmpty())
        throw EBrsCargaBal(QStringLiteral("Informe o diretório onde serão gerados os arquivos de carga!"));
    if (!QFileInfo(ADiretorio).isDir())
        throw EBrsCargaBal(QStringLiteral("Diretorio informado não existe!"));
    if (Produtos.isEmpty())
        throw EBrsCargaBal(QStringLiteral("Não foram informados os produtos para a geração!"));

    // Cleared only after the checks above, so a refused call leaves the previous run's paths
    // readable.
    m_arquivosGerados.clear();
    const ScaleModelInfo &info = scaleModelInfo(Modelo);
    ScaleLoadContext ctx(*this);
    const std::int32_t total = Produtos.Count();
    Progresso(QStringLiteral("Iniciando a geração dos arquivos"), 0, total);

    // Temporaries that a killed run left beside the files are removed first. Every list with a file for this
    // model streams to a temporary file beside it while the writer runs; the files take their names only
    // after the writer has finished, in the save order.
    const QString pasta = ADiretorio.endsWith(u'/') ? ADiretorio : ADiretorio + u'/';
    platform::AtomicFile::removeStale(pasta, NomesDeTodosOsArquivos());
    for (int i = 0; i < ScaleFileCount; ++i) {
        const QString nome = NomeArquivo(Modelo, ScaleFile(i));
        if (!nome.isEmpty())
            ctx.lista(ScaleFile(i)).streamTo(pasta + nome);
    }

    info.writer(ctx);

    for (int i = 0; i < ScaleFileCount; ++i) {
        ScaleLines &lines = ctx.lista(ScaleFile(i));
        // A list without lines produces no file and no entry in ArquivosGerados.
        if (lines.empty())
            continue;
        const QString nome = NomeArquivo(Modelo, ScaleFile(i));
        if (nome.isEmpty())
            throw EBrsCargaBal(QStringLiteral("A balança %1 não tem arquivo para estes registros.").arg(ModeloStr()));
        const QString caminho = pasta + nome;
        lines.save(caminho);
        m_arquivosGerados.append(caminho);
    }

    Progresso(QStringLiteral("Terminado"), total, total);
}
