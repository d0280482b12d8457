// startup-timer PROGRAM [ARGS...]: starts the program and prints, on one line, the milliseconds from exec to
// the moment the X server maps its first top-level window of at least 200 x 200 pixels, and the program's
// peak resident memory in KiB. The program is ended one second after its window appeared, so the memory
// figure holds whatever it does right after showing the window (painting it, windows built after it) too.
// Needs DISPLAY; without a window manager (Xvfb) top-level windows are children of the root window, whose
// map events are watched.
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int TimeoutMs = 60'000;
constexpr int MinimumSide = 200;
constexpr useconds_t SettleUs = 1'000'000;

bool bigEnough(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const bool big = g && g->width >= MinimumSide && g->height >= MinimumSide;
    std::free(g);
    return big;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: startup-timer PROGRAMA [ARGUMENTOS...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "sem conexão com o servidor X (DISPLAY)\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t done = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t *e = xcb_request_check(c, done)) {
        std::fprintf(stderr, "não foi possível observar a janela raiz (erro %d)\n", e->error_code);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "exec %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 1;
    }

    double ms = -1;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (ms < 0) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            const auto waited = std::chrono::steady_clock::now() - start;
            const int left = TimeoutMs - int(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
            if (left <= 0 || waitpid(child, nullptr, WNOHANG) == child)
                break;
            poll(&fd, 1, std::min(left, 100));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const auto at = std::chrono::steady_clock::now();
            if (map->event == root && !map->override_redirect && bigEnough(c, map->window))
                ms = std::chrono::duration<double, std::milli>(at - start).count();
        }
        std::free(event);
    }

    if (ms >= 0)
        usleep(SettleUs);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    xcb_disconnect(c);
    if (ms < 0) {
        std::fprintf(stderr, "%s não mostrou uma janela em %d ms\n", argv[1], TimeoutMs);
        return 1;
    }
    std::printf("%.1f %ld\n", ms, usage.ru_maxrss);
    return 0;
}
