#pragma once
// What the long runs on a relayed link share: each run in a child process with a network of its own (the
// tests' relayed link needs one), all at once, its figures sent back as a plain struct.
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace quelvarbench {

// Runs `run(i)` for each i below `count`, each in a child process with a network of its own, all at once, and
// returns what each returned; none for a child that could not have a network of its own (that needs the right
// to make network namespaces and tunnel devices: root, or a user namespace where the system allows one).
template <class Figures>
std::vector<std::optional<Figures>> inOwnNetworks(int count, const std::function<Figures(int)> &run)
{
    static_assert(std::is_trivially_copyable_v<Figures>);
    std::vector<int> pipes;
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        int p[2] = {-1, -1};
        const pid_t pid = ::pipe(p) == 0 ? ::fork() : -1;
        if (pid == 0) {
            ::close(p[0]);
            if (::unshare(CLONE_NEWNET) == 0) {
                const Figures f = run(i);
                [[maybe_unused]] const ssize_t n = ::write(p[1], &f, sizeof f);
            }
            ::_exit(0);
        }
        if (p[1] >= 0)
            ::close(p[1]);
        pipes.push_back(p[0]);
        pids.push_back(pid);
    }
    std::vector<std::optional<Figures>> figures;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        Figures f{};
        const bool got = pids[i] > 0 && ::read(pipes[i], &f, sizeof f) == ssize_t(sizeof f);
        if (pids[i] > 0)
            ::waitpid(pids[i], nullptr, 0);
        if (pipes[i] >= 0)
            ::close(pipes[i]);
        figures.push_back(got ? std::optional<Figures>(f) : std::nullopt);
    }
    return figures;
}

} // namespace quelvarbench
