#pragma once
// A network label printer on 127.0.0.1: it takes one connection on a port of the system's choice and keeps
// what arrives until the sender closes, or until `esperado` bytes have come (the time of the last byte is
// kept), or gives up after reading `desistir` bytes and closes with the rest unread. Every wait is bounded.
#include "loopbacksocket.h"

#include <QString>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class LoopbackPrinter
{
public:
    using Clock = std::chrono::steady_clock;

    LoopbackPrinter()
    {
        std::uint16_t livre = 0;
        m_server = testsupport::boundOnLoopback(livre, 4);
        m_port = livre;
    }
    ~LoopbackPrinter()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_server >= 0)
            ::close(m_server);
    }
    LoopbackPrinter(const LoopbackPrinter &) = delete;
    LoopbackPrinter &operator=(const LoopbackPrinter &) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    QString porta() const { return QStringLiteral("TCP:127.0.0.1:%1").arg(m_port); }

    // Starts taking one connection. With `esperado` > 0 the reading stops once that many bytes came;
    // `guardar` false counts the bytes without keeping them.
    void iniciar(size_t esperado = 0, bool guardar = true, size_t desistir = 0)
    {
        if (m_thread.joinable())
            m_thread.join();
        m_recebido.clear();
        m_total = 0;
        m_completo = false;
        m_thread = std::thread([this, esperado, guardar, desistir] { receber(esperado, guardar, desistir); });
    }

    // Waits (at most 10 s) for the reading to end.
    void aguardar()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    const std::string &recebido() const { return m_recebido; }
    size_t total() const { return m_total; }
    bool completo() const { return m_completo; }
    Clock::time_point ultimoByte() const { return m_ultimo; }

private:
    void receber(size_t esperado, bool guardar, size_t desistir)
    {
        const auto limite = Clock::now() + std::chrono::seconds(10);
        auto restante = [&] {
            return int(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count()));
        };
        pollfd p{m_server, POLLIN, 0};
        if (::poll(&p, 1, restante()) <= 0)
            return;
        const int c = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        static thread_local char buf[1 << 16];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, restante()) <= 0)
                break;
            const size_t cabe = desistir > 0 ? std::min(sizeof buf, desistir - m_total) : sizeof buf;
            const ssize_t n = ::read(c, buf, cabe);
            if (n <= 0) {
                m_completo = esperado == 0;
                break;
            }
            m_ultimo = Clock::now();
            m_total += size_t(n);
            if (guardar)
                m_recebido.append(buf, size_t(n));
            if (esperado > 0 && m_total >= esperado) {
                m_completo = true;
                break;
            }
            if (desistir > 0 && m_total >= desistir)
                break;
        }
        ::close(c);
    }

    int m_server = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_recebido;
    size_t m_total = 0;
    bool m_completo = false;
    Clock::time_point m_ultimo{};
};
