// The windows that open maximised, on a real X server with a window manager (Xvfb and openbox), where a request
// to maximise can be lost as it never is offscreen, and on the small screens of older shop monitors and of
// laptops set to 125 %, where their controls must still show whole. The windows run in a program of their own
// (tile-windows-x11, on Qt's xcb platform) that opens every tile's window and reads what the window manager
// says of each; this test gives it the display. Skipped where Xvfb or openbox is not installed.
#include "x11/x11_probe.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// A program started for the test and ended (SIGTERM, then waited for) when the test ends.
class Child
{
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { stop(); }

    // Starts `argv`, with `keepFd` (if >= 0) open in it under the same number and output thrown away.
    bool start(const std::vector<std::string> &argv, char **env, int keepFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (keepFd >= 0) // dup2 onto itself clears close-on-exec
            posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), env);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            m_pid = -1;
        return rc == 0;
    }

    bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

class MaximisedOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toStdString();
        openboxPath = QStandardPaths::findExecutable(QStringLiteral("openbox")).toStdString();
        if (xvfbPath.empty() || openboxPath.empty())
            GTEST_SKIP() << "Xvfb and openbox are needed (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(home.isValid());
    }

    // Xvfb of `screen` ("WIDTHxHEIGHT") on a display number it picks itself; gives the display name, "" when it
    // did not come up in time.
    std::string startServer(const std::string &screen = "1280x800")
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return {};
        const bool started = xvfb.start({xvfbPath, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24",
                                         "-nolisten", "tcp", "-noreset"},
                                        environ, fds[1]);
        close(fds[1]);
        std::string number;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        char c = 0;
        while (started && msLeft(deadline) > 0) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, msLeft(deadline)) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        return c == '\n' && !number.empty() ? ":" + number : std::string();
    }

    // openbox on `display`, with a configuration folder of its own; gives whether it took the screen in time.
    bool startWindowManager(const std::string &display)
    {
        std::vector<std::string> envText;
        for (char **e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0 && v.rfind("HOME=", 0) != 0)
                envText.push_back(v);
        }
        envText.push_back("DISPLAY=" + display);
        envText.push_back("HOME=" + home.path().toStdString());
        envText.push_back("XDG_CONFIG_HOME=" + home.path().toStdString() + "/config");
        std::vector<char *> env;
        for (std::string &v : envText)
            env.push_back(v.data());
        env.push_back(nullptr);
        if (!openbox.start({openboxPath, "--sm-disable"}, env.data()))
            return false;

        x11probe::Connection x(display.c_str());
        if (!x.ok())
            return false;
        x.watchProperties(x.root());
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!x.windowManagerRunning() && msLeft(deadline) > 0 && openbox.running())
            x.waitForEvents(std::min(msLeft(deadline), 200));
        return x.windowManagerRunning();
    }

    // Runs the windows program's tests that `filter` names on `display`, with Qt's scale factor `scale` ("1",
    // "1.25" as a laptop set to 125 % has it); it must pass the one it names.
    void runWindows(const std::string &display, const char *filter, int timeoutMs, const char *scale = "1")
    {
        QProcess windows;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        windows.setProcessEnvironment(env);
        windows.setProcessChannelMode(QProcess::MergedChannels);
        windows.start(QStringLiteral(TILE_WINDOWS_X11), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
        ASSERT_TRUE(windows.waitForStarted(30'000));
        const bool finished = windows.waitForFinished(timeoutMs);
        if (!finished) {
            windows.kill();
            windows.waitForFinished(30'000);
        }
        const std::string output = windows.readAll().toStdString();
        ASSERT_TRUE(finished) << "the windows did not finish in time:\n" << output;
        EXPECT_EQ(windows.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(windows.exitCode(), 0) << output;
        // The program ran its test rather than skipping it.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    // A screen of the given size in device pixels with Qt's scale factor: at 125 % the window manager and the X
    // server count device pixels while the windows count Qt's units, 1.25 of them each.
    struct Screen
    {
        const char *size;
        const char *scale;
    };

    // Runs the windows program's tests that `filter` names on a display of its own of `screen`.
    void runOn(const Screen &screen, const char *filter, int timeoutMs)
    {
        SCOPED_TRACE(std::string(screen.size) + " at scale " + screen.scale);
        const std::string display = startServer(screen.size);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(startWindowManager(display)) << "openbox did not take the display " << display;
        runWindows(display, filter, timeoutMs, screen.scale);
        openbox.stop();
        xvfb.stop();
    }

    std::string xvfbPath;
    std::string openboxPath;
    QTemporaryDir home;
    Child xvfb;
    Child openbox;
};

TEST_F(MaximisedOnX11, EveryTileWindowAndThePosterWindowOpenMaximised)
{
    for (const Screen screen : {Screen{"1280x800", "1"}, Screen{"1366x768", "1.25"}})
        runOn(screen, "*OpensMaximisedByTheWindowManager", 400'000);
}

TEST_F(MaximisedOnX11, OnSmallAndWideScreensEveryControlShowsWholeAndApart)
{
    for (const Screen screen : {Screen{"1024x768", "1"}, Screen{"1366x768", "1"}, Screen{"1366x768", "1.25"},
                                Screen{"1280x800", "1.25"}})
        runOn(screen, "*WholeAndApart", 120'000);
}

} // namespace
