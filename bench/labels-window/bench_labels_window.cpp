// The shelf-label window filled with the products whose price changed (5,000 by default) from the sample ERP
// on loopback: from the click on "Buscar Preços Alterados" to the grid painted with every row (request,
// reply read into products, rows, grid), against parsing the same reply bytes alone
// (QJsonDocument::fromJson) and against the client's reader of those bytes. The ratio of the click to the
// parse is the whole road's cost over the parse; the query alone (request and reader, no window) and the
// rows alone show where the rest goes. Run from a release build, all in one run:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON
//   cmake --build build/release -j4 --target bench_labels_window
//   build/release/bench/labels-window/bench_labels_window --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
//       --benchmark_enable_random_interleaving=true
// (interleaving the repetitions keeps a busy machine's ups and downs from falling on one side of the ratio).
#include "labels/EtiquetaGondula.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/URelEtiquetaGondula.h"
#include "platform/paths.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Services.h"
#include "sample-erp/SampleErp.h"
#include "session/CarregaDadosToken.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <benchmark/benchmark.h>

namespace {

int Produtos = 5000;

QJsonArray produtos(int count)
{
    QJsonArray out;
    for (int i = 1; i <= count; ++i) {
        const bool semGtin = i % 9 == 0;
        out.append(QJsonObject{
            {QStringLiteral("Id"), i},
            {QStringLiteral("Nome"), QStringLiteral("Produto de Mercearia Número %1 Pacote 500g").arg(i)},
            {QStringLiteral("Codigo"), i % 11 == 0 ? QJsonValue() : QJsonValue(QString::number(i))},
            {QStringLiteral("Gtin"), semGtin ? QJsonValue() : QJsonValue(QStringLiteral("789%1").arg(1000000000 + i))},
            {QStringLiteral("ValorVenda"), 1 + (i % 5000) / 100.0},
            {QStringLiteral("ValorVenda2"), 1 + (i % 4000) / 100.0},
            {QStringLiteral("Unid"), QStringLiteral("UN")},
            {QStringLiteral("Estoque"), (i % 40) / 2.0},
            {QStringLiteral("Localizacao"), QStringLiteral("Corredor %1").arg(i % 20)},
            {QStringLiteral("Referencia"), QJsonValue()},
            {QStringLiteral("Uid"), QStringLiteral("4f1c2a90-%1").arg(i)},
            {QStringLiteral("UsaSerial"), false},
            {QStringLiteral("CustoMedio"), 3.1416},
            {QStringLiteral("EstDisponivel"), 120},
            {QStringLiteral("CodigoBalanca"), 0},
            {QStringLiteral("QtdAtacado"), 12},
            {QStringLiteral("DescricaoPDV"), i % 3 == 0 ? QString() : QStringLiteral("PROD MERC %1 500G").arg(i)},
            {QStringLiteral("IdEmpresa"), 3},
            {QStringLiteral("DataAlteracao"), QStringLiteral("2026-12-01T10:00:00")},
        });
    }
    return out;
}

QJsonObject catalogo(const QJsonArray &itens)
{
    const QJsonObject conta{{QStringLiteral("Cnpj"), QStringLiteral("12345678000195")},
                            {QStringLiteral("Senha"), QStringLiteral("x")},
                            {QStringLiteral("Id"), 1},
                            {QStringLiteral("IdPapel"), 1},
                            {QStringLiteral("Acesso"), QStringLiteral("Total")},
                            {QStringLiteral("IdEmpresa"), 3},
                            {QStringLiteral("IdHolding"), 1},
                            {QStringLiteral("IdClienteDalvix"), 1},
                            {QStringLiteral("Usr"), QStringLiteral("bench")},
                            {QStringLiteral("NomeBanco"), QStringLiteral("bench")},
                            {QStringLiteral("Uri"), QString()},
                            {QStringLiteral("Dominio"), QStringLiteral("Bench")},
                            {QStringLiteral("IdContador"), 1},
                            {QStringLiteral("IdDivulgador"), QStringLiteral("1")},
                            {QStringLiteral("Empresa"), QStringLiteral("Bench")},
                            {QStringLiteral("Authorization"), QStringLiteral("tok")}};
    return QJsonObject{{QStringLiteral("contas"), QJsonArray{conta}}, {QStringLiteral("produtos"), itens}};
}

// The reply the window receives: the list, in the web ERP's shape.
const QByteArray &reply()
{
    static const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("value"), produtos(Produtos)}}).toJson(QJsonDocument::Compact);
    return bytes;
}

// Messages go to the benchmark instead of a box that waits for a person.
class BenchServices : public platform::ui::Services
{
public:
    void showMessage(QWidget *, const platform::ui::Message &m) override { erro = m.text; }
    int runModal(QDialog &) override { return QDialog::Rejected; }
    void terminate() override {}
    QString erro;
};

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * reply().size());
    state.counters["MB"] = double(reply().size()) / 1e6;
}

// The floor: the reply's bytes parsed alone.
void BM_ParseReplyAlone(benchmark::State &state)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(reply());
        benchmark::DoNotOptimize(doc);
    }
    setBytes(state);
}

// The web ERP client's reader of the same bytes (parse and product objects), for reference.
void BM_ReaderAlone(benchmark::State &state)
{
    for (auto _ : state) {
        auto lista = TApiVelmorController::LerListaProdutos(reply());
        benchmark::DoNotOptimize(lista.data());
    }
    setBytes(state);
}

// The window's own share: the products turned into label rows, in place of the previous ones.
void BM_RowsAlone(benchmark::State &state)
{
    const auto lista = TApiVelmorController::LerListaProdutos(reply());
    platform::dataset::MemDataset linhas;
    labels::defineLabelRows(linhas);
    for (auto _ : state) {
        labels::replaceLabelRows(linhas, lista, 3, 1);
        benchmark::DoNotOptimize(linhas.recordCount());
    }
}

// A program folder whose Conexao.ini points at a sample ERP on loopback, logged in; the price-change route
// answers with the prepared bytes, so the sample ERP's own JSON building is not timed.
struct ErpNoAr
{
    ErpNoAr()
    {
        platform::setAppDirOverride(pasta.path());
        erp.start();
        erp.script("/cad/bench/produtos/ComPrecoAlterado", sampleerp::RouteScript::withBody(reply().toStdString()));
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, QStringLiteral("12345678000195"));
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString::fromStdString(erp.baseUrl()));
        TCarregaDadosToken::VerificaToken();
    }
    ~ErpNoAr()
    {
        erp.stop();
        platform::setAppDirOverride({});
    }
    QTemporaryDir pasta;
    sampleerp::SampleErp erp{sampleerp::Catalogue::fromObject(catalogo(QJsonArray{}))};
};

// The web ERP client's query alone: request, reply and reader, without the window.
void BM_QueryAlone(benchmark::State &state)
{
    ErpNoAr erp;
    TApiVelmorController api(TokenSessao());
    for (auto _ : state) {
        auto lista = api.BuscarProdutosAlterados(platform::encodeDate(2026, 11, 30));
        if (lista.size() != size_t(Produtos)) {
            state.SkipWithError("wrong product count");
            break;
        }
    }
    setBytes(state);
}

void BM_ClickToGridFilled(benchmark::State &state)
{
    ErpNoAr erp;
    BenchServices services;
    platform::ui::setServices(&services);
    {
        TFRelEtiquetaGondula janela;
        janela.resize(1280, 800);
        janela.show();
        janela.rgTipoEtq->setItemIndex(3); // the stock rule applies
        janela.EditDataAlt->setDate(QDate(2026, 11, 30));
        janela.EditHora->setTime(QTime(0, 0));
        QCoreApplication::processEvents();
        for (auto _ : state) {
            janela.BtnBuscaAlterados->click();
            janela.GridEtiqueta->viewport()->repaint();
            if (janela.GridEtiqueta->model()->rowCount() != Produtos || !services.erro.isEmpty()) {
                state.SkipWithError(services.erro.isEmpty() ? "wrong row count" : qPrintable(services.erro));
                break;
            }
        }
    }
    platform::ui::setServices(nullptr);
    setBytes(state);
}

} // namespace

BENCHMARK(BM_ParseReplyAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToGridFilled)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
