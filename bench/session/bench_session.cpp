// Reading a list reply of the web ERP (20,000 products by default) into product objects, against
// QJsonDocument::fromJson of the same bytes alone. Reports MB/s of reply bytes; the ratio of the two times
// is the reader's cost over the parse. Run from a release build:
//   build/release/bench/session/bench_session --benchmark_counters_tabular=true
#include "session/ApiVelmorController.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// A list reply shaped like the web ERP's: every key the reader takes, amounts mostly as JSON numbers and
// some as texts with a decimal comma, products without GTIN or code (nulls), scale products, names with
// accents.
QByteArray listReply(int count)
{
    QByteArray json = R"({"value": [)";
    json.reserve(qsizetype(count) * 520);
    for (int i = 1; i <= count; ++i) {
        const bool balanca = i % 7 == 0;
        const QByteArray id = QByteArray::number(i);
        QByteArray gtin = "\"789" + QByteArray::number(1000000000 + i) + "\"";
        if (balanca)
            gtin = "null";
        const QByteArray preco = QByteArray::number(1 + (i % 5000) / 100.0, 'f', 2);
        const QByteArray precoTexto = i % 10 == 0 ? "\"" + QByteArray(preco).replace('.', ',') + "\"" : preco;
        json += (i > 1 ? "," : "");
        json += R"({"Id": )" + id + R"(, "Nome": "Produto de Mercearia Número )" + id
                + R"( Pacote 500g", "Gtin": )" + gtin + R"(, "Codigo": )" + (i % 11 == 0 ? QByteArray("null") : "\"" + id + "\"")
                + R"(, "ValorVenda": )" + precoTexto + R"(, "ValorVenda2": )" + preco
                + R"(, "CustoMedio": 3.1416, "Unid": ")" + (balanca ? "KG" : "UN")
                + R"(", "Estoque": 125.5, "EstDisponivel": 120, "Referencia": null, "Localizacao": "Corredor )"
                + QByteArray::number(i % 20) + R"(", "Uid": "4f1c2a90-)" + id + R"(", "UsaSerial": false, "CodigoBalanca": )"
                + (balanca ? QByteArray::number(i) : QByteArray("0")) + R"(, "QtdAtacado": 12, "PodeFracionar": )"
                + (balanca ? "\"S\"" : "\"N\"") + R"(, "Validade": )" + (balanca ? "7" : "0")
                + R"(, "DescricaoPDV": "PROD MERC )" + id + R"( 500G"})";
    }
    json += "]}";
    return json;
}

const QByteArray &reply(int count)
{
    static int cachedCount = -1;
    static QByteArray cached;
    if (cachedCount != count) {
        cached = listReply(count);
        cachedCount = count;
    }
    return cached;
}

void setBytes(benchmark::State &state, const QByteArray &bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// The parse alone: the floor any reader stands on.
void BM_ParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = reply(int(state.range(0)));
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    setBytes(state, bytes);
}

// What the client does with a UTF-8 list reply: reads the received bytes straight into Brisvane's product
// objects (the direct reader checks the UTF-8 as it goes).
void BM_LerListaProdutos(benchmark::State &state)
{
    const QByteArray &bytes = reply(int(state.range(0)));
    for (auto _ : state) {
        auto produtos = TApiVelmorController::LerListaProdutos(bytes);
        benchmark::DoNotOptimize(produtos.data());
        if (produtos.size() != size_t(state.range(0)))
            state.SkipWithError("wrong product count");
    }
    setBytes(state, bytes);
}

// The same reply through the document reader, the road of replies of an unusual shape.
void BM_LerListaDoDocumento(benchmark::State &state)
{
    const QByteArray &bytes = reply(int(state.range(0)));
    for (auto _ : state) {
        auto produtos = TApiVelmorController::lerListaDoDocumento(bytes);
        benchmark::DoNotOptimize(produtos.data());
    }
    setBytes(state, bytes);
}

// The same reply handed over as decoded text (a reply in another character set takes this road).
void BM_LerListaProdutosTexto(benchmark::State &state)
{
    const QByteArray &bytes = reply(int(state.range(0)));
    for (auto _ : state) {
        auto produtos = TApiVelmorController::LerListaProdutos(QString::fromUtf8(bytes));
        benchmark::DoNotOptimize(produtos.data());
    }
    setBytes(state, bytes);
}

} // namespace

BENCHMARK(BM_ParseOnly)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerListaProdutos)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerListaDoDocumento)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerListaProdutosTexto)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
