/*
 * Passes each call straight to the global function of the same name, with the same arguments and
 * result. The forwarding class keeps no state and adds no check, so what a library function
 * returns reaches the caller unchanged. Callers hold only the abstract class, which lets another
 * implementation take its place.
 */
#pragma once
// The terminal library as Quelvar sees it: the ten operations behind one interface, so the window works
// against the real library in the program and against a fake one in tests.
#include "priceterminal/vp/VP.h"

#include <cstdint>

class ITerminalLibrary
{
public:
    virtual ~ITerminalLibrary() = default;
    virtual void vInitialize() = 0;
    virtual const char *dll_version() = 0;
    virtual std::uint32_t tc_startserver() = 0;
    virtual std::uint8_t bTerminate() = 0;
    virtual const char *bReceiveBarcode(std::uint32_t &Ip, std::uint16_t &Porta, std::uint32_t &Socket) = 0;
    virtual void bSendProdPrice(std::uint32_t Ip, const char *Produto, const char *Preco) = 0;
    virtual void bSendProdNotFound(std::uint32_t Ip) = 0;
    // Addressed by socket and given UTF-16 text, while the two answers to a scan go to an Ip and
    // the price answer takes its texts as plain char.
    virtual void bSendDisplayMsg(std::uint32_t Socket, const char16_t *Linha1, const char16_t *Linha2, std::int32_t Tempo) = 0;
    virtual void GetTabConectados(TTABSOCK *Tab, std::uint32_t Modo) = 0;
    virtual const char *Inet_NtoA(std::uint32_t Ip) = 0;
};

// The library linked into the program.
class TVPLibrary final : public ITerminalLibrary
{
public:
    // The leading :: picks the global function; without it each of these methods would call itself
    // without end.
    void vInitialize() override { ::vInitialize(); }
    const char *dll_version() override { return ::dll_version(); }
    std::uint32_t tc_startserver() override { return ::tc_startserver(); }
    std::uint8_t bTerminate() override { return ::bTerminate(); }
    const char *bReceiveBarcode(std::uint32_t &Ip, std::uint16_t &Porta, std::uint32_t &Socket) override
    {
        return ::bReceiveBarcode(Ip, Porta, Socket);
    }
    void bSendProdPrice(std::uint32_t Ip, const char *Produto, const char *Preco) override { ::bSendProdPrice(Ip, Produto, Preco); }
    void bSendProdNotFound(std::uint32_t Ip) override { ::bSendProdNotFound(Ip); }
    void bSendDisplayMsg(std::uint32_t Socket, const char16_t *Linha1, const char16_t *Linha2, std::int32_t Tempo) override
    {
        ::bSendDisplayMsg(Socket, Linha1, Linha2, Tempo);
    }
    void GetTabConectados(TTABSOCK *Tab, std::uint32_t Modo) override { ::GetTabConectados(Tab, Modo); }
    const char *Inet_NtoA(std::uint32_t Ip) override { return ::Inet_NtoA(Ip); }
};
