// Time of writing the Toledo MGV6 files for N items, each with a recipe, a nutrition record and a
// supplier (every tenth item repeats the side records of the one before it), against writing the same
// bytes with one buffered write. Run from a release build; both write into a temporary folder under TMPDIR
// (default /tmp), and on a shared machine interleaved repetitions compare them under the same load:
//   build/release/bench/scale/bench_scale --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "scale/BrsCargaBal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

void fill(TBrsCargaBal &carga, int n)
{
    carga.Modelo = modToledoMGV6;
    carga.Produtos.Clear();
    for (int i = 0; i < n; ++i) {
        const int source = (i % 10 == 9) ? i - 1 : i; // a tenth repeat the side records of the previous item
        TBrsCargaBalItem &item = carga.Produtos.New();
        item.Codigo = i + 1;
        item.Descricao = QStringLiteral("PRODUTO PESADO NÚMERO %1").arg(i + 1);
        item.ValorVenda = Currency::fromRaw(10000 + 37 * std::int64_t(i));
        item.Validade = std::int16_t(i % 90);
        item.Tipo = (i % 3 == 0) ? tpvUnidade : tpvPeso;
        item.Setor = {1 + i % 20, QStringLiteral("SETOR %1").arg(1 + i % 20)};
        item.InformacaoExtra.Receita =
            QStringLiteral("Ingredientes do produto %1: farinha de trigo, água, açúcar, sal, fermento e "
                           "conservante. Contém glúten. Pode conter traços de leite e derivados.")
                .arg(source + 1);
        item.InformacaoExtra.Codigo = source + 1;
        TBrsCargaBalNutricional &nu = item.Nutricional;
        nu.Codigo = source + 1;
        nu.Qtd = 50;
        nu.ValorEnergetico = 100 + source % 500;
        nu.Carboidrato = Currency::fromRaw(123400 + source);
        nu.Proteina = Currency::fromRaw(45000);
        nu.Sodio = Currency::fromRaw(1500000);
        item.Fornecedor.Codigo = std::int16_t(1 + source % 9000);
        item.Fornecedor.Observacao = QStringLiteral("Fornecedor %1").arg(source + 1);
        item.Fornecedor.Descricao1 = QStringLiteral("Indústria de Alimentos Ltda");
        item.CodigoFornecedor = item.Fornecedor.Codigo;
    }
}

struct Fixture
{
    TBrsCargaBal carga;
    std::string allBytes; // the bytes of every file of one run, for the reference write
};

Fixture &fixture(int n, const QString &dir)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &f = cache[n];
    if (!f) {
        f = std::make_unique<Fixture>();
        fill(f->carga, n);
        f->carga.GerarArquivos(dir);
        for (const QString &path : f->carga.ArquivosGerados()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            f->allBytes += file.readAll().toStdString();
        }
    }
    return *f;
}

QTemporaryDir &outDir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_GerarArquivosMGV6(benchmark::State &state)
{
    const int n = int(state.range(0));
    Fixture &f = fixture(n, outDir().path());
    for (auto _ : state)
        f.carga.GerarArquivos(outDir().path());
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * std::int64_t(f.allBytes.size()));
}

void BM_OneBufferedWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    Fixture &f = fixture(n, outDir().path());
    const QByteArray path = QDir(outDir().path()).filePath(QStringLiteral("reference.bin")).toLocal8Bit();
    for (auto _ : state) {
        std::FILE *out = std::fopen(path.constData(), "wb");
        std::fwrite(f.allBytes.data(), 1, f.allBytes.size(), out);
        std::fclose(out);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * std::int64_t(f.allBytes.size()));
}

BENCHMARK(BM_GerarArquivosMGV6)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneBufferedWrite)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace



BENCHMARK_MAIN();
