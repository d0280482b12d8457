// Run by the tiles test inside an X server with a window manager (QT_QPA_PLATFORM=xcb): Brisvane logged in
// to the sample ERP, every tile's window and the poster window opened six times (twice in each order of events
// below), and each held to what the window manager says of it: maximised, its frame covering the work area, Qt
// laid out at that size; once more when the round's other windows have opened. Without an X display it skips.
// BRISVANE_X11_SHOTS=<folder> also saves the screen with each window of the first round. A second test holds the
// main window, every tile's window and the windows of its menus, on whatever screen size the display has, to
// controls whole and apart.
#include "brisvane/tiles/tiles_fixture.h"
#include "labels/ui/UImportaProduto.h"
#include "labels/ui/URelCartaz.h"
#include "labels/ui/URelEtiquetaGondula.h"
#include "labels/ui/USelecionaProdutos.h"
#include "session/erp_fixture.h"
#include "controls_whole.h"
#include "x11_probe.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <cmath>
#include <functional>

namespace {

// How a round opens its windows; the window manager's answer and the program's own next pass may come in
// either order after a person's click.
enum class Order
{
    ProgramFirst,       // clicked directly; the program lays the window out before it reads the window manager
    WindowManagerFirst, // clicked directly; the window manager takes the window before the program runs again
    FromTheEventLoop,   // clicked from within the running event loop, as a person's click is
};
constexpr Order Rounds[] = {Order::ProgramFirst, Order::WindowManagerFirst, Order::FromTheEventLoop,
                            Order::ProgramFirst, Order::WindowManagerFirst, Order::FromTheEventLoop};
constexpr int WaitMs = 5000;

class TileWindowsOnX11 : public erptest::ErpTest
{
protected:
    TileWindowsOnX11()
        : ErpTest(sampleerp::Catalogue::fromFile(testsupport::dataPath(QStringLiteral("../../tools/sample-erp/demo-catalogue.json"))))
    {
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb); the tiles test runs it inside one";
        ErpTest::SetUp();
        tilestest::prepararPasta(app);
        ASSERT_TRUE(x.ok());
    }

    void TearDown() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        encerrarBrisvane();
        ErpTest::TearDown();
    }

    // Runs the event loop until `done` holds or WaitMs pass; gives whether it held.
    static bool runUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(WaitMs);
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || deadline.hasExpired())
                loop.quit();
        });
        tick.start(10);
        if (!done())
            loop.exec();
        return done();
    }

    // Every request of the program has reached the server and every event the server sent it was handled.
    // The windows lay themselves out first, before anything the window manager answered is read.
    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass) // a picture's new size climbs one widget a pass up to the window
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *c = x11->connection();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        QCoreApplication::processEvents();
    }

    // As the clerk sees it: the window manager keeps the window maximised over the whole work area, and the
    // window is laid out at the size it is shown.
    bool maximised(QWidget *w) const
    {
        const x11probe::WindowReport r = x11probe::report(x, xcb_window_t(w->winId()));
        return r.managed && r.maximised() && r.fillsWorkArea() && w->size() == inQtUnits(w, r.client);
    }

    // The window manager's size of `w` in device pixels, in Qt's units as Qt turns one into the other (a scale
    // factor of 1.25 makes 1366 device pixels 1093 of Qt's).
    static QSize inQtUnits(const QWidget *w, const x11probe::Rect &deviceRect)
    {
        return QSize(deviceRect.width, deviceRect.height) * (qreal(1) / w->devicePixelRatio());
    }

    std::string describe(QWidget *w) const
    {
        const x11probe::WindowReport r = x11probe::report(x, xcb_window_t(w->winId()));
        const QSize client = inQtUnits(w, r.client);
        return r.describe() + "; Qt (device pixel ratio " + std::to_string(w->devicePixelRatio()) + ", client "
               + std::to_string(client.width()) + "x" + std::to_string(client.height()) + "): "
               + std::to_string(w->width()) + "x" + std::to_string(w->height()) + ", maximised "
               + ((w->windowState() & Qt::WindowMaximized) ? "yes" : "no") + ", minimum "
               + std::to_string(w->minimumWidth()) + "x" + std::to_string(w->minimumHeight());
    }

    // A window at its own size: the window manager shows it with its frame inside the work area, at the size
    // Qt laid it out.
    bool onTheScreen(QWidget *w) const
    {
        const x11probe::WindowReport r = x11probe::report(x, xcb_window_t(w->winId()));
        return r.managed && r.withinWorkArea() && w->size() == inQtUnits(w, r.client);
    }

    void expectOnTheScreen(QWidget *w, const std::string &what)
    {
        settle();
        EXPECT_TRUE(runUntil([&] { return onTheScreen(w); })) << what << ": " << describe(w);
    }

    // Sends what the program asked so far and waits, without running the program's event loop, until the window
    // manager has taken `w`.
    void letTheWindowManagerTakeItFirst(QWidget *w) const
    {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            xcb_flush(x11->connection());
        const auto window = xcb_window_t(w->winId());
        x.watchProperties(window);
        QDeadlineTimer deadline(WaitMs);
        while (!x11probe::report(x, window).managed && !deadline.hasExpired())
            x.waitForEvents(int(std::min<qint64>(deadline.remainingTime(), 100)));
    }

    void expectMaximised(QWidget *w, const std::string &what)
    {
        settle();
        EXPECT_TRUE(runUntil([&] { return maximised(w); })) << what << ": " << describe(w);
    }

    // The screen as the clerk sees it with `w` open, once `w` has painted itself.
    static void saveScreen(QWidget *w, const QString &name)
    {
        const QString folder = qEnvironmentVariable("BRISVANE_X11_SHOTS");
        if (folder.isEmpty())
            return;
        w->repaint();
        settle();
        const QString file = folder + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(QDir().mkpath(folder) && QGuiApplication::primaryScreen()->grabWindow(0).save(file))
            << "the picture was not saved: " << file.toStdString();
    }

    testsupport::RecordingServices services;
    x11probe::Connection x;
};

TEST_F(TileWindowsOnX11, EveryTileWindowOpensMaximisedByTheWindowManager)
{
    TTelaInicial *w = iniciarBrisvane();
    w->show();
    expectMaximised(w, "main window");

    struct Opener
    {
        const char *name;
        std::function<QWidget *(Order)> open;
    };
    // Runs `click` as `order` says; gives the new window that `opened` then names.
    auto run = [this](Order order, const std::function<QWidget *()> &opened, const std::function<void()> &click) {
        QWidget *const before = opened();
        if (order == Order::FromTheEventLoop) {
            QTimer::singleShot(0, click);
            runUntil([&] { return opened() != before; });
        } else {
            click();
        }
        QWidget *janela = opened() != before ? opened() : nullptr;
        if (janela && order == Order::WindowManagerFirst)
            letTheWindowManagerTakeItFirst(janela);
        return janela;
    };
    auto tile = [w, run](const char *name, auto &global) {
        return [w, name, run, &global](Order order) {
            return run(order, [&global]() -> QWidget * { return global; }, [w, name] { tilestest::clicar(*w, name); });
        };
    };
    const Opener openers[] = {
        {"Image7", tile("Image7", FRelEtiquetaGondula)},   {"Image9", tile("Image9", FRelEtiquetaGondula)},
        {"Image32", tile("Image32", FSelecionaProdutos)},  {"Image33", tile("Image33", FRelEtiquetaGondula)},
        {"Image34", tile("Image34", FRelEtiquetaGondula)}, {"Image35", tile("Image35", FRelEtiquetaGondula)},
        {"Image14", tile("Image14", FRelEtiquetaGondula)}, {"Image15", tile("Image15", FRelEtiquetaGondula)},
        {"Image22", tile("Image22", FRelEtiquetaGondula)}, {"Image23", tile("Image23", FRelEtiquetaGondula)},
        {"Image25", tile("Image25", FRelEtiquetaGondula)}, {"Image27", tile("Image27", FRelEtiquetaGondula)},
        {"Cartazes", [w, run](Order order) {
             return run(order, []() -> QWidget * { return FRelCartaz; }, [w] { w->Cartazes1->trigger(); });
         }},
    };
    int round = 0;
    for (const Order order : Rounds) {
        ++round;
        std::vector<std::pair<std::string, QPointer<QWidget>>> opened;
        for (const Opener &o : openers) {
            const std::string what = std::string(o.name) + " (round " + std::to_string(round) + ")";
            QWidget *janela = o.open(order);
            ASSERT_NE(janela, nullptr) << what;
            opened.emplace_back(what, janela);
            expectMaximised(janela, what);
            if (round == 1)
                saveScreen(janela, QString::fromLatin1(o.name));
        }
        // Still maximised once the others opened over them.
        for (const auto &[what, janela] : opened) {
            ASSERT_FALSE(janela.isNull()) << what;
            expectMaximised(janela, what + ", at the end of the round");
            janela->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
}

// On a small screen too (an older shop monitor of 1024 x 768, a laptop's at 125 %), each control of the main
// window and of every tile's window shows whole and apart from the others, as the window manager has the window
// maximised.
TEST_F(TileWindowsOnX11, EveryControlOfTheTileWindowsIsWholeAndApart)
{
    const QScreen *tela = QGuiApplication::primaryScreen();
    const QSize screen = tela->size();
    const int percent = int(std::lround(tela->devicePixelRatio() * 100));
    // In Qt's units, and the scale when there is one ("1093x614-125", a 1366 x 768 screen at 125 %).
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height())
                             + (percent == 100 ? "" : "-" + std::to_string(percent));
    auto expectWhole = [&](QWidget *janela, const std::string &what, bool maximizada = true) {
        if (maximizada)
            expectMaximised(janela, what);
        else
            expectOnTheScreen(janela, what);
        // A tile's highlight, shown where the mouse rests, is wider than a tall tile by design.
        const auto highlight = [](const QWidget *c) { return qobject_cast<const TilePicture *>(c) != nullptr; };
        for (const std::string &fault : controlswhole::faults(janela, highlight))
            ADD_FAILURE() << what << " on " << size << ": " << fault;
        saveScreen(janela, QString::fromStdString(what + "-" + size));
    };
    TTelaInicial *w = iniciarBrisvane();
    w->show();
    expectWhole(w, "TelaInicial");
    const std::function<QWidget *()> etiqueta = [] { return FRelEtiquetaGondula; };
    const std::function<QWidget *()> atacado = [] { return FSelecionaProdutos; };
    const std::pair<const char *, std::function<QWidget *()>> tiles[] = {
        {"Image7", etiqueta},  {"Image9", etiqueta},  {"Image32", atacado},  {"Image33", etiqueta},
        {"Image34", etiqueta}, {"Image35", etiqueta}, {"Image14", etiqueta}, {"Image15", etiqueta},
        {"Image22", etiqueta}, {"Image23", etiqueta}, {"Image25", etiqueta}, {"Image27", etiqueta},
    };
    for (const auto &[name, opened] : tiles) {
        tilestest::clicar(*w, name);
        QWidget *janela = opened();
        ASSERT_NE(janela, nullptr) << name;
        expectWhole(janela, name);
        janela->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The menus' windows: the poster window, maximised; the label printer settings and the product search at
    // their own size, inside the screen.
    w->Cartazes1->trigger();
    ASSERT_NE(FRelCartaz, nullptr);
    expectWhole(FRelCartaz, "Cartazes");
    FRelCartaz->close();
    ASSERT_NE(FConfiguracao, nullptr);
    FConfiguracao->show();
    expectWhole(FConfiguracao, "Configuracoes", false);
    FConfiguracao->hide();
    {
        TFImportaProduto pesquisa(w);
        pesquisa.show();
        expectWhole(&pesquisa, "ConsultaProduto", false);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
}

} // namespace
