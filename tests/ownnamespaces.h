#pragma once
// Namespaces of a process's own, for the tests and benchmarks that need a network or mounts of their own.
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace testsupport {

// Gives this process namespaces of its own (`flags`, e.g. CLONE_NEWNS or CLONE_NEWNET): as the superuser, or
// else inside a user namespace of its own where the system allows one. False when neither can be made.
inline bool unshareAsAllowed(int flags)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(flags) == 0)
        return true;
    if (::unshare(CLONE_NEWUSER | flags) != 0)
        return false;
    auto writeProc = [](const char *file, const std::string &text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    writeProc("/proc/self/setgroups", "deny");
    writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    return true;
}

} // namespace testsupport
