// A label print through a network printer on loopback, and through a CUPS queue of the test's own to such a
// printer, arrives byte for byte as the capturing port saw it, as one whole; a print that stops half way is
// abandoned and says how many labels the printer took.
#include "LabelsFixture.h"
#include "LoopbackPrinter.h"
#include "labels/ProgressoImpressao.h"
#include "platform/format.h"
#include "privatecups.h"
#include "queueprinter.h"

#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class NetworkTest : public LabelsFixture
{
};

TEST_F(NetworkTest, LayoutJobsThroughALoopbackTcpPrinter)
{
    adicionar(linhas, {"1001", "7891000315507", 23.9, 2, "ARROZ TIPO 1 CAMIL 5KG", "PCT"});
    adicionar(linhas, {"123", "", 7.99, 1, "BISCOITO RECHEADO CHOCOLATE 1", "PCT", 6.5, 6.0});
    adicionar(linhas, {"5005", "96385074", 9.9, 3, "PÃO FRANCÊS KG", "KG"});
    opcoes(true, true, true, true);
    for (const int layout : {0, 7}) {
        SCOPED_TRACE(layout);
        // What the capturing port receives...
        ASSERT_EQ(imprimir(layout, etqZPLII), QString());
        const std::string capturado = sink.all();
        ASSERT_FALSE(capturado.empty());

        // ... is what the network printer receives, on one connection closed at the end of the print.
        LoopbackPrinter impressora;
        ASSERT_TRUE(impressora.ok());
        impressora.iniciar();
        labels::TConfiguracaoETQ rede;
        rede.Parametros.Porta = impressora.porta();
        rede.Parametros.Modelo = etqZPLII;
        rede.Parametros.MargemEsquerda = QStringLiteral("0");
        TImpressao impressao(rede, &linhas);
        impressao.Etiqueta(layout);
        impressora.aguardar();
        EXPECT_TRUE(impressora.completo());
        EXPECT_EQ(impressora.recebido(), capturado);
        EXPECT_EQ(labels::lerModeloETQ(), "3");
    }
}

// A printer that takes part of a print and drops the connection has lost labels: the print fails with the
// port's message instead of counting as printed, whether the drop came within one row's job or between two.
TEST_F(NetworkTest, APrinterThatDropsThePrintHalfWayFailsIt)
{
    adicionar(linhas, {"1001", "7891000315507", 23.9, 1, "ARROZ TIPO 1 CAMIL 5KG", "PCT"});
    adicionar(linhas, {"5005", "96385074", 9.9, 1, "PÃO FRANCÊS KG", "KG"});
    opcoes(true, true, true, true);
    ASSERT_EQ(imprimir(0, etqZPLII), QString());
    ASSERT_GE(sink.writes.size(), 2u);
    const size_t total = sink.all().size();
    for (const size_t lidos : {sink.writes.front().size() / 2, total - sink.writes.back().size() / 2}) {
        SCOPED_TRACE(lidos);
        LoopbackPrinter impressora;
        ASSERT_TRUE(impressora.ok());
        impressora.iniciar(0, true, lidos);
        labels::TConfiguracaoETQ rede;
        rede.Parametros.Porta = impressora.porta();
        rede.Parametros.Modelo = etqZPLII;
        rede.Parametros.MargemEsquerda = QStringLiteral("0");
        TImpressao impressao(rede, &linhas);
        const QString mensagem = testsupport::messageOf([&] { impressao.Etiqueta(0); });
        EXPECT_EQ(mensagem.section(u'\n', 0, 0), QStringLiteral("A impressora fechou a conexão (porta %1)").arg(impressora.porta()));
        EXPECT_TRUE(mensagem.section(u'\n', 1).contains(QRegularExpression(
            QStringLiteral("^A impressão foi interrompida: a impressora recebeu [0-2] de 2 etiquetas"
                           "(, e mais 1 já estava a caminho e pode ter sido impressa)? \\([0-9.]+ bytes recebidos(, [0-9.]+ a caminho)?, "
                           "de [0-9.]+ enviados até a interrupção\\)\\.$"))))
            << mensagem.toStdString();
        impressora.aguardar();
        EXPECT_EQ(impressora.total(), lidos);
    }
}

namespace {

// Watches a print, keeping every report; stops it at its first report unless `seguir`.
class Vigia : public platform::device::PrintMonitor
{
public:
    explicit Vigia(bool seguir, std::function<void(const platform::device::PrintProgress &)> ve = {})
        : m_seguir(seguir), m_ve(std::move(ve))
    {
    }
    bool keepGoing(const platform::device::PrintProgress &p) override
    {
        vistos.push_back(p);
        if (m_ve)
            m_ve(p);
        return m_seguir;
    }
    std::vector<platform::device::PrintProgress> vistos;

private:
    bool m_seguir;
    std::function<void(const platform::device::PrintProgress &)> m_ve;
};

} // namespace

class CupsQueueTest : public LabelsFixture
{
protected:
    void SetUp() override
    {
        // More rows than CUPS keeps jobs by default (500): one job per row would be refused half way.
        for (int i = 0; i < 650; ++i)
            adicionar(linhas, {QString::number(1000 + i), "7891000315507", 10.0 + i, 1,
                               QStringLiteral("PRODUTO %1 AÇÚCAR CRISTAL").arg(i), "UN"});
        opcoes(true, true, true, true);
        ASSERT_EQ(imprimir(4, etqZPLII), QString());
        capturado = sink.all();
        cups = testsupport::PrivateCups::start(fila, impressora.port());
        if (!cups)
            GTEST_SKIP() << "cupsd (Debian's cups) is not installed or does not start here";
        fila_.emplace();
        fila_->Parametros.Porta = QStringLiteral("RAW:") + fila;
        fila_->Parametros.Modelo = etqZPLII;
        fila_->Parametros.MargemEsquerda = QStringLiteral("0");
    }

    const QString fila = QStringLiteral("Etiquetas");
    testsupport::QueuePrinter impressora;
    std::string capturado;
    std::unique_ptr<testsupport::PrivateCups> cups;
    std::optional<labels::TConfiguracaoETQ> fila_;
};

// A print of 650 rows (a job per row before) is one job of the queue, whatever CUPS's limit of jobs, and the
// printer gets it on one connection, byte for byte, even when it is busy while the print is sent.
TEST_F(CupsQueueTest, APrintOfManyRowsIsOneJob)
{
    // Busy until the print, sent whole, waits for the queue to print it.
    impressora.paused = true;
    Vigia liberaAImpressora(true, [&](const platform::device::PrintProgress &p) {
        if (!p.waitingFor.isEmpty())
            impressora.paused = false;
    });
    TImpressao impressao(*fila_, &linhas);
    impressao.setMonitor(&liberaAImpressora);
    const QString mensagem = testsupport::messageOf([&] { impressao.Etiqueta(4); });
    impressora.paused = false;
    EXPECT_EQ(mensagem, kNoError);
    ASSERT_TRUE(cups->idle(fila)) << cups->errorLog().toStdString();
    ASSERT_TRUE(impressora.waitForConnections(1));
    const std::vector<std::string> conexoes = impressora.connections();
    ASSERT_EQ(conexoes.size(), 1u);
    EXPECT_TRUE(conexoes[0] == capturado) << conexoes[0].size() << " de " << capturado.size() << " bytes";
    const testsupport::PrivateCups::Jobs jobs = cups->jobs(fila);
    EXPECT_EQ(jobs.all, 1);
    EXPECT_EQ(jobs.completed, 1);
}

// A print stopped half way (here by the person watching it, at its first report) cancels its job: nothing of it
// is printed, and the message says so.
TEST_F(CupsQueueTest, APrintStoppedHalfWayCancelsItsJob)
{
    Vigia cancelador(false);
    TImpressao impressao(*fila_, &linhas);
    impressao.setMonitor(&cancelador);
    const QString mensagem = testsupport::messageOf([&] { impressao.Etiqueta(4); });
    EXPECT_EQ(mensagem, QStringLiteral("Impressão cancelada pelo usuário (porta RAW:Etiquetas)\n"
                                       "A impressão foi interrompida e o seu trabalho foi cancelado na fila: nada dela será impresso."));
    ASSERT_FALSE(cancelador.vistos.empty());
    EXPECT_LT(cancelador.vistos.front().written, capturado.size());
    ASSERT_TRUE(cups->idle(fila));
    const testsupport::PrivateCups::Jobs jobs = cups->jobs(fila);
    EXPECT_EQ(jobs.all, 1);
    EXPECT_EQ(jobs.cancelled, 1);
    // No job is left to print: the printer never had a connection.
    EXPECT_TRUE(impressora.connections().empty());

    // The next print goes through whole.
    TImpressao outra(*fila_, &linhas);
    EXPECT_EQ(testsupport::messageOf([&] { outra.Etiqueta(4); }), kNoError);
    ASSERT_TRUE(impressora.waitForConnections(1));
    EXPECT_TRUE(impressora.connections().front() == capturado);
}

// The clerk sees how far a print to a slow network printer is, in labels the printer took of the print's, and
// the print waits for it to take the last one, however long the printer takes.
TEST_F(NetworkTest, APrintWaitsForASlowPrinterAndTellsHowFarItIs)
{
    for (int i = 0; i < 120; ++i)
        adicionar(linhas, {QString::number(1000 + i), "7891000315507", 10.0 + i, 1, QStringLiteral("PRODUTO %1").arg(i), "UN"});
    opcoes(true, true, true, true);
    ASSERT_EQ(imprimir(4, etqZPLII), QString());
    const std::string capturado = sink.all();

    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int pequeno = 4096;
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    std::atomic<size_t> lidos{0};
    // Reads 2 KiB every 20 ms: about 100 KB/s.
    std::thread impressora([&] {
        pollfd p{server, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            return;
        const int c = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        char buf[2048];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 10000) <= 0)
                break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            lidos += size_t(n);
            ::poll(nullptr, 0, 20);
        }
        ::close(c);
    });
    labels::TConfiguracaoETQ rede;
    rede.Parametros.Porta = QStringLiteral("TCP:127.0.0.1:%1").arg(ntohs(addr.sin_port));
    rede.Parametros.Modelo = etqZPLII;
    rede.Parametros.MargemEsquerda = QStringLiteral("0");
    Vigia observador(true);
    TImpressao impressao(rede, &linhas);
    impressao.setMonitor(&observador);
    EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), kNoError);
    // All but what the printer's own input buffer holds was read when the print ended.
    EXPECT_GE(lidos + 16384, capturado.size());
    impressora.join();
    ::close(server);
    EXPECT_EQ(lidos, capturado.size());
    ASSERT_GE(observador.vistos.size(), 3u);
    long long antes = 0;
    for (const auto &p : observador.vistos) {
        EXPECT_EQ(p.labelsTotal, 120);
        EXPECT_GE(p.labelsTaken, antes);
        antes = p.labelsTaken;
    }
    EXPECT_EQ(observador.vistos.back().labelsTaken, 120);
    EXPECT_EQ(observador.vistos.back().taken, capturado.size());
    EXPECT_LT(observador.vistos[observador.vistos.size() / 2].labelsTaken, 120);
}

namespace {

// A port that has sent every byte on its way and heard back from the printer for only the first `recebidos`,
// and whose job number `falhaNo` fails: a network printer whose connection ends with segments in flight.
class PortaComBytesACaminho : public platform::device::Port
{
public:
    PortaComBytesACaminho(std::uint64_t recebidos, std::uint64_t partidos, size_t falhaNo)
        : m_recebidos(recebidos), m_partidos(partidos), m_falhaNo(falhaNo)
    {
    }
    void open() override {}
    void close() override {}
    void write(std::string_view) override
    {
        if (++m_jobs == m_falhaNo)
            throw platform::device::DeviceError(QStringLiteral("A impressora fechou a conexão (porta captura)"));
    }
    std::uint64_t taken(std::uint64_t written) const override { return std::min(written, m_recebidos); }
    std::uint64_t leftFor(std::uint64_t written) const override { return std::min(written, m_partidos); }

private:
    std::uint64_t m_recebidos, m_partidos;
    size_t m_falhaNo, m_jobs = 0;
};

} // namespace

// A print stopped with labels on their way to the printer (sent, not acknowledged: they reach it after the
// reset and may print) says so beside the labels the printer acknowledged, and names the bytes total for what
// it is: those sent until the stop, not the print's size, which is known only at its end.
TEST_F(NetworkTest, AStoppedPrintSaysWhichLabelsWereOnTheirWay)
{
    for (int i = 0; i < 120; ++i)
        adicionar(linhas, {QString::number(1000 + i), "7891000315507", 10.0 + i, 1, QStringLiteral("PRODUTO %1").arg(i), "UN"});
    opcoes(true, true, true, true);
    ASSERT_EQ(imprimir(4, etqZPLII), QString());
    ASSERT_EQ(sink.writes.size(), 120u); // a job a label
    std::vector<std::uint64_t> fim;
    for (const std::string &job : sink.writes)
        fim.push_back((fim.empty() ? 0 : fim.back()) + job.size());
    const auto numero = [](std::uint64_t n) { return platform::formatFloat(QStringLiteral("#,##0"), double(n)); };
    struct Caso
    {
        std::uint64_t recebidos, partidos;
        QString esperado;
    };
    const Caso casos[] = {
        {fim[39], fim[44] + 10,
         QStringLiteral("a impressora recebeu 40 de 120 etiquetas, e mais 5 já estavam a caminho e podem ter sido impressas "
                        "(%1 bytes recebidos, %2 a caminho, de %3 enviados até a interrupção).")
             .arg(numero(fim[39]), numero(fim[44] + 10 - fim[39]), numero(fim[49]))},
        {fim[39] + 10, fim[40], QStringLiteral("a impressora recebeu 40 de 120 etiquetas, e mais 1 já estava a caminho e pode ter sido impressa "
                                               "(%1 bytes recebidos, %2 a caminho, de %3 enviados até a interrupção).")
                                    .arg(numero(fim[39] + 10), numero(fim[40] - fim[39] - 10), numero(fim[49]))},
        {fim[39], fim[39], QStringLiteral("a impressora recebeu 40 de 120 etiquetas (%1 bytes recebidos, de %2 enviados até a interrupção).")
                               .arg(numero(fim[39]), numero(fim[49]))},
    };
    for (const Caso &c : casos) {
        configuracao(etqZPLII).BrsETQ().Device().setPortFactory([&c](const QString &, const platform::device::PortSettings &) {
            return std::make_unique<PortaComBytesACaminho>(c.recebidos, c.partidos, 50);
        });
        const QString mensagem = reimprimir(4);
        EXPECT_EQ(mensagem, QStringLiteral("A impressora fechou a conexão (porta captura)\nA impressão foi interrompida: ") + c.esperado);
    }
}

namespace {

// A port whose printer reads the first `recebe` bytes of the print and is then gone: a printer that stopped
// reading right where the test says.
class PortaQueRecebeAte : public platform::device::Port
{
public:
    explicit PortaQueRecebeAte(std::uint64_t recebe) : m_recebe(recebe) {}
    void open() override {}
    void close() override {}
    void write(std::string_view bytes) override
    {
        m_escritos += bytes.size();
        if (m_escritos > m_recebe)
            throw platform::device::DeviceError(QStringLiteral("A impressora fechou a conexão (porta captura)"));
    }
    std::uint64_t taken(std::uint64_t written) const override { return std::min(written, m_recebe); }

private:
    std::uint64_t m_recebe, m_escritos = 0;
};

} // namespace

// A label is the printer's once the printer has read its print command, whatever the job sends after it: a
// print stopped right after one counts it, for a job a row, for copies of a row, and for labels of several
// tags filled across rows (each tag a label of the print).
TEST_F(NetworkTest, AStoppedPrintCountsTheLabelsWhosePrintCommandThePrinterRead)
{
    struct Caso
    {
        const char *nome;
        int layout;
        int linhas, qtd;
        int comando;   // the print command the printer reads up to
        int recebidas; // the print's labels it then holds; a byte short of it, those less the command's own
        int doComando;
        int total;
    } casos[] = {
        {"a job a row", 4, 120, 1, 81, 81, 1, 120},
        {"copies of a row", 1, 40, 3, 27, 81, 3, 120},
        {"labels of three tags", 8, 100, 1, 27, 81, 3, 100},
        {"the last label, of one tag", 8, 100, 1, 34, 100, 1, 100},
    };
    const struct
    {
        TBrsETQModelo modelo;
        const char *comando; // with its copies for %1; a line language reads it with its line end
    } linguagens[] = {{etqZPLII, "^XZ"}, {etqTSPL, "\nPRINT %1\n"}};
    opcoes(true, true, true, true);
    for (const auto &l : linguagens) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.nome) + ", " + enumName(l.modelo));
            linhas.emptyDataSet();
            for (int i = 0; i < c.linhas; ++i)
                adicionar(linhas, {QString::number(1000 + i), "7891000315507", 10.0 + i, c.qtd, QStringLiteral("PRODUTO %1").arg(i), "UN"});
            ASSERT_EQ(imprimir(c.layout, l.modelo), QString());
            const std::string impresso = sink.all();
            std::string comando = l.comando;
            if (const size_t copias = comando.find("%1"); copias != std::string::npos)
                comando.replace(copias, 2, std::to_string(c.layout == 8 ? 1 : c.qtd));
            size_t fim = 0;
            for (int i = 0; i < c.comando && fim != std::string::npos; ++i)
                fim = impresso.find(comando, i == 0 ? 0 : fim + 1);
            ASSERT_NE(fim, std::string::npos);
            fim += comando.size();
            for (const std::uint64_t recebe : {std::uint64_t(fim), std::uint64_t(fim - 1)}) {
                configuracao(l.modelo).BrsETQ().Device().setPortFactory([recebe](const QString &, const platform::device::PortSettings &) {
                    return std::make_unique<PortaQueRecebeAte>(recebe);
                });
                const QString mensagem = reimprimir(c.layout);
                EXPECT_TRUE(mensagem.startsWith(
                    QStringLiteral("A impressora fechou a conexão (porta captura)\nA impressão foi interrompida: a impressora recebeu %1 de %2 etiquetas (")
                        .arg(recebe == fim ? c.recebidas : c.recebidas - c.doComando)
                        .arg(c.total)))
                    << mensagem.toStdString();
            }
        }
    }
}

// The progress window says the same as a stopped print's message: what the printer acknowledged, what is on its
// way (and may print if the print stops now), of what was sent so far.
TEST(ProgressoImpressao, SaysWhatIsOnItsWay)
{
    platform::device::PrintProgress p;
    p.written = 85000;
    p.taken = 17408;
    p.onTheWay = 1448;
    EXPECT_EQ(labels::textoDoProgresso(p),
              QStringLiteral("Bytes recebidos pela impressora: 17.408, 1.448 a caminho, de 85.000 enviados até agora"));
    p.labelsTaken = 61;
    p.labelsOnTheWay = 4;
    p.labelsTotal = 300;
    EXPECT_EQ(labels::textoDoProgresso(p),
              QStringLiteral("Etiquetas recebidas pela impressora: 61 de 300, mais 4 a caminho\n(17.408 bytes recebidos, "
                             "1.448 a caminho, de 85.000 enviados até agora)"));
    p.onTheWay = 0;
    p.labelsOnTheWay = 0;
    EXPECT_EQ(labels::textoDoProgresso(p),
              QStringLiteral("Etiquetas recebidas pela impressora: 61 de 300\n(17.408 bytes recebidos, de 85.000 enviados até agora)"));
    // What the print waits on follows, under the counts.
    p.waitingFor = QStringLiteral("A fila Etiquetas está parada.\nO trabalho 12 será impresso quando ela for reativada.");
    EXPECT_EQ(labels::textoDoProgresso(p),
              QStringLiteral("Etiquetas recebidas pela impressora: 61 de 300\n(17.408 bytes recebidos, de 85.000 enviados até agora)\n"
                             "A fila Etiquetas está parada.\nO trabalho 12 será impresso quando ela for reativada."));
    p.labelsTotal = -1;
    EXPECT_EQ(labels::textoDoProgresso(p),
              QStringLiteral("Bytes recebidos pela impressora: 17.408, de 85.000 enviados até agora\n"
                             "A fila Etiquetas está parada.\nO trabalho 12 será impresso quando ela for reativada."));
}

namespace {

// A port whose opening waits for the printer, as a connection to a network printer that does not answer.
class PortaQueEsperaAoAbrir : public platform::device::Port
{
public:
    void open() override
    {
        if (onWait)
            onWait();
    }
    void close() override {}
    void write(std::string_view) override {}
};

} // namespace

// While a print waits to connect to its printer, the clerk watching it sees the wait and may stop it: nothing is
// sent and the message says the print was cancelled.
TEST_F(NetworkTest, TheClerkMayStopAPrintWhileItConnects)
{
    adicionar(linhas, {"1001", "7891000315507", 23.9, 1, "ARROZ TIPO 1 CAMIL 5KG", "PCT"});
    opcoes(true, true, true, true);
    configuracao(etqZPLII).BrsETQ().Device().setPortFactory(
        [](const QString &, const platform::device::PortSettings &) { return std::make_unique<PortaQueEsperaAoAbrir>(); });
    Vigia parar(false);
    TImpressao impressao(*cfg, &linhas);
    impressao.setMonitor(&parar);
    EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), QStringLiteral("Impressão cancelada pelo usuário (porta captura)"));
    EXPECT_EQ(parar.vistos.size(), 1u);
}
