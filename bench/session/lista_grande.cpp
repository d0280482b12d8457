// Reads one very large list reply (500,000 products by default, about 600 bytes each, as the web ERP writes
// them) through the ERP client over loopback, and prints the peak memory of the reading process. The reply is
// made and served by a child process, so what is measured is the client alone. Built with the benchmarks:
//
//   bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DBRISVANE_BENCH=ON
//   build/release/bench/session/bench_lista_grande [produtos] [alterados|produtos|quelvar] [tamanho|blocos|minimos]
//
// "alterados" reads it as the changed-prices list (Brisvane's products), "produtos" as a product search,
// "quelvar" with Quelvar's product type. "tamanho" announces the reply's size (Content-Length), "blocos" sends
// it in chunks of unannounced total size; "minimos" fills the list bound with the smallest products a reply can
// hold (every key present, empty texts), the most products a reply within the bound can bring; "ruim" is the
// announced list whose last product has no price (the reply is refused, through the document reader).
#include "platform/error.h"
#include "platform/paths.h"
#include "session/ApiVelmorController.h"
#include "session/ConexaoIni.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace {

// One product as the web ERP writes it: every key the readers take plus a few they skip, about 600 bytes.
void appendProduto(std::string &out, int i)
{
    const bool balanca = i % 7 == 0;
    const std::string id = std::to_string(i);
    char preco[32];
    std::snprintf(preco, sizeof preco, "%.2f", 1 + (i % 5000) / 100.0);
    out += R"({"Id": )" + id + R"(, "Nome": "Produto de Mercearia Número )" + id
           + R"( Pacote Econômico 500g", "Gtin": )" + (balanca ? std::string("null") : "\"789" + std::to_string(1000000000 + i) + "\"")
           + R"(, "Codigo": ")" + id + R"(", "ValorVenda": )" + preco + R"(, "ValorVenda2": )" + preco
           + R"(, "CustoMedio": 3.1416, "Unid": ")" + (balanca ? "KG" : "UN")
           + R"(", "Estoque": 125.5, "EstDisponivel": 120, "Referencia": "REF-)" + id + R"(", "Localizacao": "Corredor )"
           + std::to_string(i % 20) + R"( Prateleira B", "Uid": "4f1c2a90-7d3e-4b6a-9c1f-)" + std::to_string(100000000000 + i)
           + R"(", "UsaSerial": false, "CodigoBalanca": )" + (balanca ? id : std::string("0"))
           + R"(, "QtdAtacado": 12, "PodeFracionar": )" + (balanca ? "\"S\"" : "\"N\"") + R"(, "Validade": )"
           + (balanca ? "7" : "0") + R"(, "DescricaoPDV": "PROD MERC )" + id
           + R"( 500G", "IdEmpresa": 3, "DataAlteracao": "2026-12-01T08:30:00", "Ncm": "10063021", "Marca": "Marca da Casa"})";
}

void appendMinimo(std::string &out, int i)
{
    out += R"({"Id":)" + std::to_string(i % 10)
           + R"(,"Nome":"","Codigo":null,"Gtin":null,"ValorVenda":0,"ValorVenda2":0,"Unid":"","Referencia":null,)"
             R"("Localizacao":"","Uid":"","UsaSerial":false,"CustoMedio":0,"Estoque":0,"EstDisponivel":0,)"
             R"("CodigoBalanca":0,"QtdAtacado":0,"DescricaoPDV":""})";
}

std::string reply(int count, bool minimos, bool ruim, qint64 limite)
{
    std::string json = R"({"value": [)";
    for (int i = 1; minimos ? qint64(json.size()) < limite - 300 : i <= count; ++i) {
        if (i > 1)
            json += ',';
        if (minimos)
            appendMinimo(json, i);
        else
            appendProduto(json, i);
    }
    if (ruim)
        json.replace(json.rfind("\"ValorVenda\": "), 14, "\"ValorVenda\": null, \"X\": ");
    json += "]}";
    return json;
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Serves `body` once to the first connection on `server`, then ends.
[[noreturn]] void serve(int server, int count, bool minimos, bool ruim, bool blocos, qint64 limite)
{
    const auto gerando = std::chrono::steady_clock::now();
    const std::string body = reply(count, minimos, ruim, limite);
    std::printf("resposta feita em %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - gerando).count());
    std::printf("resposta: %zu bytes (%.1f MiB)\n", body.size(), double(body.size()) / (1024.0 * 1024.0));
    std::fflush(stdout);
    const int c = ::accept(server, nullptr, nullptr);
    std::string request;
    char buf[4096];
    while (c >= 0 && request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        request.append(buf, size_t(n));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n";
    head += blocos ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    bool ok = sendAll(c, head.data(), head.size());
    for (size_t at = 0; ok && at < body.size();) {
        const size_t n = std::min<size_t>(body.size() - at, 256 * 1024);
        if (blocos) {
            char size[32];
            const int len = std::snprintf(size, sizeof size, "%zx\r\n", n);
            ok = sendAll(c, size, size_t(len)) && sendAll(c, body.data() + at, n) && sendAll(c, "\r\n", 2);
        } else {
            ok = sendAll(c, body.data() + at, n);
        }
        at += n;
    }
    if (ok && blocos)
        sendAll(c, "0\r\n\r\n", 5);
    ::close(c);
    ::_exit(0);
}

long rssKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reads the list and returns how many products came and the memory taken while they are still held (the
// reply's bytes already let go).
template <class Api>
std::pair<size_t, long> ler(Api &api, const std::string &modo)
{
    const auto produtos = modo == "produtos" ? api.BuscarProduto(QStringLiteral("Produto"), 1)
                                             : api.BuscarProdutosAlterados(platform::encodeDate(2026, 11, 30));
    return {produtos.size(), rssKiB("VmRSS:")};
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 500000;
    const std::string modo = argc > 2 ? argv[2] : "alterados";
    const std::string envio = argc > 3 ? argv[3] : "tamanho";
    const bool minimos = envio == "minimos";
    const qint64 limite = TApiVelmorController::MaxRespostaLista;

    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(server, 1) != 0
        || ::getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        std::perror("socket");
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0)
        serve(server, count, minimos, envio == "ruim", envio == "blocos", limite);
    ::close(server);

    QTemporaryDir dir;
    platform::setAppDirOverride(dir.path());
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor,
                      QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(addr.sin_port)));
    TToken token;
    token.NomeBanco = QStringLiteral("bench");
    token.IdEmpresa = 3;
    token.authorization = QStringLiteral("Bearer bench");

    const long antes = rssKiB("VmHWM:");
    const auto inicio = std::chrono::steady_clock::now();
    size_t lidos = 0;
    long comProdutos = 0;
    QString erro;
    try {
        if (modo == "quelvar") {
            quelvar::TApiVelmorController api(&token);
            std::tie(lidos, comProdutos) = ler(api, "alterados");
        } else {
            TApiVelmorController api(&token);
            std::tie(lidos, comProdutos) = ler(api, modo);
        }
    } catch (const platform::Exception &e) {
        erro = e.message();
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    const long pico = rssKiB("VmHWM:");
    int status = 0;
    ::waitpid(child, &status, 0);

    std::printf("leitura: %s, %s, %s\n", modo.c_str(), envio.c_str(), erro.isEmpty() ? "ok" : qPrintable(erro));
    std::printf("produtos lidos: %zu\n", lidos);
    std::printf("tempo: %.2f s\n", segundos);
    std::printf("memória antes da leitura: %.1f MiB\n", antes / 1024.0);
    std::printf("pico de memória (VmHWM): %.1f MiB\n", pico / 1024.0);
    std::printf("memória com os produtos lidos, resposta já liberada: %.1f MiB\n", comProdutos / 1024.0);
    if (envio == "ruim")
        return erro.isEmpty() ? 1 : 0;
    return erro.isEmpty() && (minimos || lidos == size_t(count)) ? 0 : 1;
}
