/*
 * Puts a flat set of free functions over one TerminalServer shared by the whole process. The
 * listen settings wait beside the server until tc_startserver reads them, so configureListen must
 * run before a start to affect it. A scan taken with bReceiveBarcode yields the keys for answering
 * it: price and not-found replies go by Ip, display messages by Socket.
 */
#include "priceterminal/vp/VP.h"

#include "platform/codepage.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"

#include <QStringView>
#include <algorithm>
#include <arpa/inet.h>
#include <mutex>
#include <string>
#include <sys/resource.h>

namespace {

struct Library
{
    std::mutex mutex; // guards the listen settings
    std::string address = "0.0.0.0";
    std::uint16_t port = vp::protocol::DefaultPort;
    vp::TerminalServer server;
};

Library &library()
{
    // Built on the first call, which C++ makes thread-safe, so vInitialize only brings that moment
    // forward.
    static Library lib;
    return lib;
}

std::string ansiOf(const char16_t *text)
{
    if (!text)
        return {};
    return platform::toAnsi(QStringView(text));
}

} // namespace

void vInitialize()
{
    library();
}

const char *dll_version()
{
    // Windows-1252, as every text of the library.
    return "Brisvane VP 1.0 - protocolo pr\xF3prio em TCP (n\xE3o controla os terminais reais)";
}

std::uint32_t tc_startserver()
{
    Library &lib = library();
    std::string address;
    std::uint16_t port;
    {
        // Copies the pair under the lock so address and port match, then releases it before the
        // slower bind.
        std::lock_guard lock(lib.mutex);
        address = lib.address;
        port = lib.port;
    }
    return lib.server.start(address, port) ? 1 : 0;
}

std::uint8_t bTerminate()
{
    return library().server.stop() ? 1 : 0;
}

const char *bReceiveBarcode(std::uint32_t &Ip, std::uint16_t &Porta, std::uint32_t &Socket)
{
    thread_local std::string barcode;
    // With no scan queued, the caller gets an empty text and three zeros, not the previous scan's
    // values.
    barcode.clear();
    Ip = 0;
    Porta = 0;
    Socket = 0;
    if (auto scan = library().server.receive()) {
        barcode = std::move(scan->barcode);
        Ip = scan->ip;
        Porta = scan->port;
        Socket = scan->connection;
    }
    return barcode.c_str();
}

void bSendProdPrice(std::uint32_t Ip, const char *Produto, const char *Preco)
{
    library().server.sendPrice(Ip, Produto ? Produto : "", Preco ? Preco : "");
}

void bSendProdNotFound(std::uint32_t Ip)
{
    library().server.sendNotFound(Ip);
}

void bSendDisplayMsg(std::uint32_t Socket, const char16_t *Linha1, const char16_t *Linha2, std::int32_t Tempo)
{
    library().server.sendDisplay(static_cast<std::uint16_t>(Socket), ansiOf(Linha1), ansiOf(Linha2), Tempo);
}

void GetTabConectados(TTABSOCK *Tab, std::uint32_t)
{
    if (Tab)
        library().server.table(*Tab);
}

const char *Inet_NtoA(std::uint32_t Ip)
{
    thread_local char text[INET_ADDRSTRLEN];
    in_addr addr{};
    addr.s_addr = Ip;
    if (!::inet_ntop(AF_INET, &addr, text, sizeof text))
        text[0] = '\0';
    return text;
}

namespace vp {

void configureListen(const char *address, std::uint16_t port)
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    // A null address means every interface; a running server keeps its current one.
    lib.address = address ? address : "0.0.0.0";
    lib.port = port;
}

std::uint16_t listeningPort()
{
    return library().server.port();
}

bool raiseDescriptorLimit(std::uint64_t wanted)
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return false;
    if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < wanted) {
        // With wanted 4096, a hard limit of 2048 sets the soft limit to 2048 and the result is
        // false.
        lim.rlim_cur = lim.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min<rlim_t>(lim.rlim_max, wanted);
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
            return false;
    }
    return lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur >= wanted;
}

} // namespace vp
