// A 10,000-label job (three texts with accents, one EAN-13, one box per label) assembled through the label
// printer component and sent to a capturing port. Reports the time per label, first with a minimal
// marker writer (what the component itself costs), then with each printer language's own writer.
#include "TestWriter.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLabels = 10000;

void runJob(benchmark::State &state, TBrsETQ &etq, platform::device::CaptureSink &sink, bool counted = false)
{
    sink.keepBytes = false;
    etq.setPorta(QStringLiteral("LPT1"));
    etq.setPaginaDeCodigo(pce850);
    etq.setUnidade(etqMilimetros);
    const QString nome = QStringLiteral("Pão de Açúcar Integral 500g");
    const QString preco = QStringLiteral("Preço R$ 12,49");
    const QString rodape = QStringLiteral("Promoção válida até 31/12");
    const QString ean = QStringLiteral("7891234567895");
    for (auto _ : state) {
        if (counted)
            etq.beginPrint(nullptr, kLabels);
        for (int i = 0; i < kLabels; ++i) {
            etq.IniciarEtiqueta();
            etq.ImprimirTexto(orNormal, 2, 1, 1, 3, 4, nome);
            etq.ImprimirTexto(orNormal, 4, 2, 2, 10, 4, preco);
            etq.ImprimirTexto(orNormal, 1, 1, 1, 25, 4, rodape);
            etq.ImprimirBarras(orNormal, barEAN13, 2, 2, 15, 30, ean, 10, becSIM);
            etq.ImprimirCaixa(1, 1, 98, 38, 1, 1, 0);
            etq.FinalizarEtiqueta(1, 0);
        }
        etq.Imprimir(1, 0);
        if (counted)
            etq.endPrint();
    }
    state.counters["per_label"] =
        benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["job_bytes"] = double(sink.bytesWritten) / double(state.iterations());
}

void BM_Job10000Labels(benchmark::State &state)
{
    TestETQ etq; // marker writer, capturing port
    runJob(state, etq, etq.sink);
}

// The same job through a language's real writer; `counted`: in a print that counts its labels, as the label
// layouts print (where each label's print command ends is found in the bytes sent).
void languageJob(benchmark::State &state, bool counted)
{
    platform::device::CaptureSink sink;
    TBrsETQ etq;
    etq.Device().setPortFactory(sink.factory());
    etq.setModelo(TBrsETQModelo(state.range(0)));
    state.SetLabel(etq.ModeloStr().toStdString());
    runJob(state, etq, sink, counted);
}

void BM_Job10000LabelsLanguage(benchmark::State &state) { languageJob(state, false); }
void BM_Job10000LabelsLanguageCounted(benchmark::State &state) { languageJob(state, true); }

} // namespace

BENCHMARK(BM_Job10000Labels)->Unit(benchmark::kMillisecond);
// Each language, side by side in one run: the job alone, then counted.
void languages(benchmark::internal::Benchmark *b)
{
    for (const TBrsETQModelo m : {etqPpla, etqZPLII, etqEpl2, etqEscLabel, etqTSPL})
        b->Arg(m);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Job10000LabelsLanguage)->Apply(languages);
BENCHMARK(BM_Job10000LabelsLanguageCounted)->Apply(languages);
BENCHMARK_MAIN();
