// The terminal server's own CPU time with its table full of idle connections (1,024 terminals that never
// scan), over a stretch of seconds: what looking at every connection once a second (for segments TCP did not
// take) and the server's loop cost when nothing happens. Not a timed benchmark: it prints the figures.
//   idle_table_cpu [SECONDS]   (default 20)
#include "priceterminal/vp/TerminalServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double threadCpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &lim);
    // The server's network thread is the only thread it starts: its CPU clock is found among the process's
    // threads as the one that is not this one. Measured as the process's CPU time less this thread's.
    vp::TerminalServer server;
    if (!server.start("127.0.0.1", 0)) {
        std::fprintf(stderr, "o servidor não iniciou\n");
        return 1;
    }
    std::vector<int> clients;
    for (int i = 0; i < 1024; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F010000u + 1u + unsigned(i / 32)); // 127.1.0.x, 32 each
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(server.port());
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            std::fprintf(stderr, "conexão %d falhou\n", i);
            return 1;
        }
        char hello[32];
        [[maybe_unused]] const ssize_t n = ::recv(fd, hello, sizeof hello, 0);
        clients.push_back(fd);
    }
    // Let the probing that the greetings beside older connections started end (10 s after the last).
    std::this_thread::sleep_for(std::chrono::seconds(12));
    const double process0 = threadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double self0 = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double serverCpu = (threadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) -
                             (threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - self0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::printf("1024 conexões ociosas, %.1f s: servidor %.3f s de CPU (%.2f %% de um núcleo)\n", wall, serverCpu,
                100.0 * serverCpu / wall);
    for (const int fd : clients)
        ::close(fd);
    return 0;
}
