/*
 * Stands in for the terminal library, so code written against ITerminalLibrary runs without real
 * terminals. A test queues scans, fills the connection table and sets results or a failure through
 * public fields, then checks what the calls left behind. Start, stop and receive calls are only
 * counted, while initialising and the sending calls add lines to one shared list, which keeps
 * their order.
 */
#pragma once
// A terminal library in memory: scans are queued by the test, every reply is recorded as one text line.
#include "priceterminal/TerminalLibrary.h"

#include <QString>
#include <arpa/inet.h>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

class FakeTerminalLibrary : public ITerminalLibrary
{
public:
    struct Scan
    {
        std::string barcode;
        std::string ip;
        std::uint16_t port;
    };

    std::deque<Scan> scans;
    std::vector<std::string> sent;
    TTABSOCK table{};
    bool tableFails = false;
    std::uint32_t startResult = 1;
    std::uint8_t terminateResult = 1;
    int starts = 0, stops = 0, receives = 0;

    static std::uint32_t ip(const std::string &dotted)
    {
        in_addr a{};
        inet_pton(AF_INET, dotted.c_str(), &a);
        return a.s_addr;
    }

    void setSlot(int slot, const std::string &dotted, std::int32_t socket)
    {
        table.TabIP[slot] = dotted.empty() ? 0 : ip(dotted);
        table.TabSock[slot] = socket;
        // Covers the highest slot set so far, gaps included: slot 2 on a fresh table gives 3, and
        // setting slot 0 afterwards keeps 3.
        table.NumSockConec = std::max(table.NumSockConec, slot + 1);
    }

    void vInitialize() override { sent.push_back("vInitialize"); }
    const char *dll_version() override { return "Fake VP 9.9 - n\xE3o controla os terminais reais"; }
    std::uint32_t tc_startserver() override
    {
        ++starts;
        return startResult;
    }
    std::uint8_t bTerminate() override
    {
        ++stops;
        return terminateResult;
    }
    const char *bReceiveBarcode(std::uint32_t &Ip, std::uint16_t &Porta, std::uint32_t &Socket) override
    {
        ++receives;
        // The returned pointer refers to this member, so its text lasts only until the next call.
        // With no scan queued the result is "" and the three output arguments keep the caller's
        // values.
        m_barcode.clear();
        if (!scans.empty()) {
            m_barcode = scans.front().barcode;
            Ip = ip(scans.front().ip);
            Porta = scans.front().port;
            Socket = 77;
            scans.pop_front();
        }
        return m_barcode.c_str();
    }
    void bSendProdPrice(std::uint32_t Ip, const char *Produto, const char *Preco) override
    {
        sent.push_back("PRICE " + std::string(::Inet_NtoA(Ip)) + "|" + Produto + "|" + Preco);
    }
    void bSendProdNotFound(std::uint32_t Ip) override { sent.push_back("NOTFOUND " + std::string(::Inet_NtoA(Ip))); }
    void bSendDisplayMsg(std::uint32_t Socket, const char16_t *Linha1, const char16_t *Linha2, std::int32_t Tempo) override
    {
        sent.push_back("MSG " + std::to_string(Socket) + "|" + QString::fromUtf16(Linha1).toStdString() + "|" +
                       QString::fromUtf16(Linha2).toStdString() + "|" + std::to_string(Tempo));
    }
    void GetTabConectados(TTABSOCK *Tab, std::uint32_t Modo) override
    {
        // Throws before *Tab is written; a Modo other than 1 leaves it untouched too.
        if (tableFails)
            throw std::runtime_error("tabela");
        if (Modo == 1)
            *Tab = table;
    }
    const char *Inet_NtoA(std::uint32_t Ip) override { return ::Inet_NtoA(Ip); }

private:
    std::string m_barcode;
};
