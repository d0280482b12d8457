// simulated-terminal [--port N] [--from LOCAL_ADDRESS] [--timeout MS] HOST [BARCODE...]
// Connects to Quelvar's terminal server like a price check terminal, scans each barcode in turn and prints
// the answer. A scan not answered within the time-out is "sem resposta"; the connection stays, and the late
// answer, which names that scan's code, is dropped when it comes, never shown for the next code. A scan whose
// connection ends unanswered is sent once more on a new connection (SimulatedTerminal::scanAndAwait). Exit
// status 0 only when every scan was answered (a price or NOTFOUND; BUSY and ERR are refusals). Without
// barcodes it stays connected and prints what the server sends (display messages) until it is interrupted:
// it keeps trying while nothing listens yet, and when its connection ends it connects again, as a terminal
// does, also when the server's reset was lost on the way: its keepalive finds that out
// (SimulatedTerminal::stayConnected). Told BUSY or refused, it tries again too; scanning, within the
// time-out. Each try again waits a random pause (ReconnectPause), so that terminals kept out together do not
// all come back at once.
#include "platform/codepage.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/Protocol.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace proto = vp::protocol;

// The exit statuses said here are the README's.
void usage(std::FILE *to)
{
    std::fprintf(to,
                 "uso: simulated-terminal [--port N] [--from ENDERECO_LOCAL] [--timeout MS] SERVIDOR [CODIGO...]\n"
                 "  porta padrão %u; tempo de espera padrão 10000 ms por leitura\n"
                 "  saída 0: toda leitura respondida (preço ou NOTFOUND); 1: alguma sem resposta, recusada (BUSY,\n"
                 "  ERR) ou sem conexão; 2: argumentos inválidos\n",
                 unsigned(proto::DefaultPort));
}

// The server's texts are Windows-1252; the console is UTF-8.
std::string readable(const std::vector<std::string> &fields)
{
    QString text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            text += QStringLiteral(" | ");
        text += platform::fromAnsi(fields[i]);
    }
    return text.toStdString();
}

// An answer as shown after its code: the code it names is left out.
std::string readableAnswer(std::vector<std::string> fields)
{
    if (fields.size() >= 2 && (fields[0] == proto::Price || fields[0] == proto::NotFound))
        fields.erase(fields.begin() + 1);
    return readable(fields);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long port = proto::DefaultPort;
    std::string from;
    int timeoutMs = 10000;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--port" || arg == "--from" || arg == "--timeout") && i + 1 < argc) {
            const std::string value = argv[++i];
            char *end = nullptr;
            if (arg == "--from") {
                from = value;
                continue;
            }
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            if (!end || *end || value.empty() || (arg == "--port" && (n == 0 || n > 65535)) ||
                (arg == "--timeout" && n > 3600000)) {
                usage(stderr);
                return 2;
            }
            if (arg == "--port")
                port = n;
            else
                timeoutMs = int(n);
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage(stderr);
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) {
        usage(stderr);
        return 2;
    }

    const bool staying = positional.size() == 1;
    const std::string &host = positional[0];
    simterm::SimulatedTerminal terminal;
    // Every BUSY is told; another failure once, not at every try, until it changes.
    std::string lastError;
    const auto failedTry = [&] {
        if (terminal.toldBusy()) {
            std::printf("servidor ocupado (BUSY); conectando de novo\n");
        } else if (terminal.error() != lastError) {
            lastError = terminal.error();
            std::printf("falha ao conectar: %s; tentando de novo\n", lastError.c_str());
        }
        std::fflush(stdout);
    };
    // Staying connected it tries for as long as it takes: the shop's PC may boot after its terminals, or
    // Quelvar be restarting. Before it has once been in, an address it cannot use at all ends it.
    const auto stayIn = [&] {
        for (bool first = true;; first = false) {
            if (!first)
                terminal.pauseBeforeConnectingAgain();
            if (terminal.tryConnect(host, std::uint16_t(port), from, timeoutMs)) {
                lastError.clear();
                return true;
            }
            if (!terminal.mayTryAgain())
                return false;
            failedTry();
        }
    };
    const bool in = staying ? stayIn() : terminal.connectRetryingBusy(host, std::uint16_t(port), from, timeoutMs, failedTry);
    if (!in) {
        std::fprintf(stderr, "falha ao conectar a %s:%lu: %s\n", host.c_str(), port, terminal.error().c_str());
        return 1;
    }
    const auto connected = [&] {
        std::printf("conectado a %s:%lu como terminal %u\n", host.c_str(), port, unsigned(terminal.connectionNumber()));
        std::fflush(stdout);
    };
    connected();

    const auto ended = [&] {
        std::printf(terminal.endedInSilence() ? "conexão perdida: o servidor não responde; conectando de novo\n"
                                              : "conexão encerrada pelo servidor; conectando de novo\n");
        std::fflush(stdout);
    };
    simterm::SimulatedTerminal::ScanEvents events;
    events.other = [](const std::vector<std::string> &other) {
        std::printf("mensagem: %s\n", readable(other).c_str());
        std::fflush(stdout);
    };
    events.ended = ended;
    events.failedTry = failedTry;
    events.greeted = connected;
    // Answered means looked up: a price or NOTFOUND. A refusal (BUSY, ERR) is shown as it came, and fails.
    int failures = 0;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::string &barcode = positional[i];
        const auto outcome = terminal.scanAndAwait(barcode, timeoutMs, events);
        if (outcome.answer) {
            std::printf("%s: %s\n", barcode.c_str(), readableAnswer(*outcome.answer).c_str());
            if (simterm::SimulatedTerminal::refuses(*outcome.answer))
                ++failures;
        } else {
            std::printf("%s: sem resposta\n", barcode.c_str());
            if (!terminal.connected())
                std::fprintf(stderr, "%s: %s\n", barcode.c_str(), terminal.error().c_str());
            ++failures;
        }
        std::fflush(stdout);
    }
    // Until interrupted: a connection that ends (the server restarted, or reset it, and its keepalive finds
    // that out when the reset was lost) is made again, however long the server takes to come back.
    if (staying) {
        simterm::SimulatedTerminal::ScanEvents stay = events;
        stay.other = [](const std::vector<std::string> &line) {
            std::printf("%s\n", readable(line).c_str());
            std::fflush(stdout);
        };
        stay.greeted = [&] {
            lastError.clear();
            connected();
        };
        terminal.stayConnected(timeoutMs, stay);
    }
    return failures ? 1 : 0;
}
