// The sample web ERP as a program, for the demo: sample-erp --port N --catalogue FILE
#include "sample-erp/SampleErp.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <pthread.h>

namespace {
const char *const Usage = "uso: sample-erp --port N --catalogue ARQUIVO.json [--token-validity SEGUNDOS]\n"
                          "  SIGUSR1 revoga os tokens emitidos; SIGINT ou SIGTERM encerra.\n";
} // namespace

// Exits with 2 for unusable arguments, 1 when an exception reaches the catch, and 0 once a stop
// signal has ended the server.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = 18204;
    QString catalogue;
    int validitySeconds = 0;
    // An option given last, without its value, fails the i + 1 test and ends in the usage branch.
    // Of a repeated option the last value counts.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            port = args[++i].toInt(&ok);
            // 0 passes: start then lets the system pick the port, and baseUrl tells which one it
            // was.
            if (!ok || port < 0 || port > 65535) {
                std::cerr << "porta inválida: " << args[i].toStdString() << "\n";
                return 2;
            }
        } else if (args[i] == QLatin1String("--catalogue") && i + 1 < args.size()) {
            catalogue = args[++i];
        } else if (args[i] == QLatin1String("--token-validity") && i + 1 < args.size()) {
            bool ok = false;
            validitySeconds = args[++i].toInt(&ok);
            if (!ok || validitySeconds < 0) {
                std::cerr << "validade inválida: " << args[i].toStdString() << "\n";
                return 2;
            }
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (catalogue.isEmpty()) {
        std::cerr << Usage;
        return 2;
    }
    try {
        // The server's threads inherit the blocked stopSignals, so only sigwait below sees them.
        sigset_t stopSignals;
        // Blocking comes before start so that the mask is in place when threads are created. A
        // signal arriving during start-up stays pending until sigwait takes it.
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        sampleerp::SampleErp erp(sampleerp::Catalogue::fromFile(catalogue));
        std::mutex logMutex;
        // The server's threads call this, so the lock keeps each line whole. It holds logMutex by
        // reference, and logMutex is destroyed before erp, being declared after it.
        erp.setLogger([&logMutex](const sampleerp::RecordedRequest &r, int status) {
            std::lock_guard lock(logMutex);
            std::cout << r.method << ' ' << r.path << " -> " << status << std::endl;
        });
        // Seconds convert to milliseconds by themselves: 90 becomes 90000 ms, and the default 0
        // means no expiry.
        erp.setTokenValidity(std::chrono::seconds(validitySeconds));
        erp.start(port);
        std::cout << "ERP de exemplo em " << erp.baseUrl() << " (catálogo " << catalogue.toStdString() << ")"
                  << std::endl;
        int received = 0;
        // SIGUSR1 revokes and waits again; SIGINT, SIGTERM or a sigwait error leaves the loop.
        // Several SIGUSR1 pending together count as one.
        while (sigwait(&stopSignals, &received) == 0 && received == SIGUSR1) {
            erp.revokeTokens();
            std::cout << "Tokens revogados." << std::endl;
        }
        erp.stop();
        std::cout << "ERP de exemplo encerrado." << std::endl;
    } catch (const std::exception &e) {
        std::cerr << "sample-erp: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
