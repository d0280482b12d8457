#include "brisvane/TelaInicial.h"
#include "brisvane/tiles/x11/controls_whole.h"
#include "platform/error.h"
#include "session/ui/UInserirSenha.h"
#include "uisupport.h"

#include "platform/version.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

using testsupport::RecordingServices;

namespace {

const QString NaoConectado = QStringLiteral("Brisvane INATIVO. NÃO Conectado!");

void semSessao()
{
    throw platform::Exception(
        QStringLiteral("Abra o arquivo Conexao.ini e coloque o CNPJ para o processo de login no servidor Velmor."));
}

void comSessao() {}

QColor corDe(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

TEST(TelaInicial, AFailedLoginOpensTheWindowNotConnectedWithThePasswordButton)
{
    RecordingServices services;
    testsupport::TempAppDir dir;
    TTelaInicial w(semSessao);
    EXPECT_EQ(TelaInicial, &w);
    EXPECT_EQ(w.Label1->text(), NaoConectado);
    EXPECT_EQ(corDe(w.Label1), QColor(Qt::red));
    EXPECT_FALSE(w.btnSenha->isHidden());
    EXPECT_TRUE(services.messages.empty()); // the failure is only the status line
    // The status line may quote the cause; no label takes a text for HTML.
    EXPECT_EQ(testsupport::labelsNotPlain(w), QStringList());
}

TEST(TelaInicial, AGoodLoginKeepsConnected)
{
    TTelaInicial w(comSessao);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Conectado"));
    EXPECT_EQ(corDe(w.Label1), QColor(Qt::blue));
    EXPECT_TRUE(w.btnSenha->isHidden());
}

TEST(TelaInicial, TheCaptionCarriesTheExecutablesVersionOrTheFallback)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("sem-versao"), "não é um executável");
    const struct
    {
        QString executavel;
        QString caption;
    } cases[] = {
        {platform::executablePath(), QStringLiteral("Brisvane Velmor    -    Versão " BRISVANE_VERSION_TEXT)},
        {dir.file("sem-versao"), QStringLiteral("Brisvane Velmor    -    Versão 2.0.0")},
        {dir.file("inexistente"), QStringLiteral("Brisvane Velmor    -    Versão 2.0.0")},
    };
    for (const auto &c : cases) {
        TTelaInicial w(comSessao, c.executavel);
        EXPECT_EQ(w.windowTitle(), c.caption);
    }
    TTelaInicial w(comSessao); // the running executable by default
    EXPECT_EQ(w.windowTitle(), cases[0].caption);
}

TEST(TelaInicial, TheTrayIconHidesAndShowsTheWindowWithoutEndingTheProgram)
{
    RecordingServices services;
    TTelaInicial w(comSessao);
    EXPECT_EQ(w.TrayIcon1->contextMenu(), w.PopupMenu1);
    w.show();
    emit w.TrayIcon1->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w.isVisible());
    // Opening the tray menu is not a click on the icon.
    emit w.TrayIcon1->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(w.isVisible());
    emit w.TrayIcon1->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(services.terminations, 0);
    w.close();
    EXPECT_EQ(services.terminations, 1);
}

TEST(TelaInicial, TheTrayMenuSwitchesTheStatusText)
{
    TTelaInicial w(semSessao);
    QStringList items;
    for (QAction *a : w.PopupMenu1->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Parar", "Encerrar", "Reiniciar", "Iniciar"}));
    w.PopupMenu1->findChild<QAction *>(QStringLiteral("Parar1"))->trigger();
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Lumbrix Parado."));
    EXPECT_EQ(corDe(w.Label1), QColor(Qt::red));
    w.PopupMenu1->findChild<QAction *>(QStringLiteral("Iniciar1"))->trigger();
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Lumbrix Ativo."));
    EXPECT_EQ(corDe(w.Label1), QColor(Qt::blue));
    w.PopupMenu1->findChild<QAction *>(QStringLiteral("Reiniciar1"))->trigger(); // no action
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Lumbrix Ativo."));
    EXPECT_FALSE(w.btnSenha->isHidden()); // the tray menu changes only the text
}

TEST(TelaInicial, EncerrarDestroysTheWindowAndEndsTheProgram)
{
    RecordingServices services;
    auto *w = new TTelaInicial(semSessao);
    QPointer<TTelaInicial> alive(w);
    w->show();
    w->btnSenha->click(); // the login window belongs to the main window
    EXPECT_NE(FCadSenha, nullptr);
    w->PopupMenu1->findChild<QAction *>(QStringLiteral("Encerrar"))->trigger();
    EXPECT_EQ(services.terminations, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(TelaInicial, nullptr);
    EXPECT_EQ(FCadSenha, nullptr);
}

TEST(TelaInicial, TheHourlyTimerOnlyRearmsItself)
{
    TTelaInicial w(comSessao);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 3'600'000);
    w.Timer1Timer();
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 3'600'000);
}

TEST(TelaInicial, TheTallTilePanelHasOnlyItsTopCornersRounded)
{
    TTelaInicial w(comSessao);
    auto *panel = w.findChild<QWidget *>(QStringLiteral("tallTilePanel"));
    const QRegion mask = panel->mask();
    const int W = panel->width(), H = panel->height();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(W - 1, 0)));
    EXPECT_TRUE(mask.contains(QPoint(W / 2, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 20)));
    EXPECT_TRUE(mask.contains(QPoint(0, H - 1)));
    EXPECT_TRUE(mask.contains(QPoint(W - 1, H - 1)));
}

TEST(TelaInicial, TilesAndMenus)
{
    TTelaInicial w(comSessao);
    QStringList menus;
    for (QAction *a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"Etiquetas", "Cartazes", "Configurações", "Perfil"}));
    for (const char *name : {"Image7", "Image9", "Image32", "Image33", "Image34", "Image35", "Image14", "Image15",
                             "Image22", "Image23", "Image25", "Image27", "Image29", "Image31"}) {
        TilePicture *tile = w.tile(QString::fromLatin1(name));
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_TRUE(tile->isHidden()) << name;
    }
    int badges = 0;
    for (QLabel *l : w.findChildren<QLabel *>())
        badges += l->text() == QLatin1String("A4");
    EXPECT_EQ(badges, 4);
    EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("Image1"))->size(), QSize(163, 321));
    EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("wideBase8"))->size(), QSize(289, 115));
}

TEST(TelaInicial, TheHoverPictureFollowsTheMouse)
{
    TTelaInicial w(comSessao);
    w.show();
    // On a screen with room for the tiles' own size.
    testsupport::layOutAt(w, QSize(1280, 800));
    TilePicture *image7 = w.tile(QStringLiteral("Image7"));
    testsupport::sendEnter(w.findChild<QWidget *>(QStringLiteral("Image7Panel")));
    EXPECT_TRUE(image7->isVisible());
    EXPECT_EQ(image7->width(), 265);
    testsupport::sendLeave(image7);
    EXPECT_FALSE(image7->isVisible());
    EXPECT_EQ(image7->width(), 100);

    // The first wide tile lights up also for the pictures of the second row.
    TilePicture *image14 = w.tile(QStringLiteral("Image14"));
    testsupport::sendEnter(w.findChild<QWidget *>(QStringLiteral("wideBase6")));
    EXPECT_TRUE(image14->isVisible());
    testsupport::sendLeave(w.findChild<QWidget *>(QStringLiteral("wideBase6")));
    EXPECT_FALSE(image14->isVisible());
    testsupport::sendEnter(w.findChild<QWidget *>(QStringLiteral("wideBase2")));
    EXPECT_FALSE(w.tile(QStringLiteral("Image15"))->isVisible());

    // Tall tile pictures never shrink or vanish.
    auto *image1 = w.findChild<QWidget *>(QStringLiteral("Image1"));
    testsupport::sendEnter(w.findChild<QWidget *>(QStringLiteral("tallBase1")));
    testsupport::sendLeave(w.findChild<QWidget *>(QStringLiteral("tallBase1")));
    testsupport::sendLeave(w.centralWidget());
    EXPECT_TRUE(image1->isVisible());
    EXPECT_EQ(image1->width(), 163);
}

// The hover frame of a wide tile runs along the tile's own edges, never through its text.
TEST(TelaInicial, TheHoverFrameFitsItsWideTile)
{
    TTelaInicial w(comSessao);
    w.show();
    testsupport::layOutAt(w, QSize(1280, 800));
    for (const char *name : {"Image14", "Image15", "Image22", "Image23", "Image25", "Image27", "Image29", "Image31"}) {
        SCOPED_TRACE(name);
        TilePicture *hover = w.tile(QString::fromLatin1(name));
        QWidget *panel = w.findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Panel"));
        testsupport::sendEnter(panel);
        ASSERT_TRUE(hover->isVisible());
        EXPECT_GE(hover->width(), panel->width());
        const QImage frame = hover->pixmap().toImage();
        ASSERT_EQ(frame.size(), QSize(289, 115));
        // Where the frame's right and bottom sides run: along the tile's edges.
        EXPECT_GT(qAlpha(frame.pixel(frame.width() - 3, frame.height() / 2)), 150);
        EXPECT_GT(qAlpha(frame.pixel(frame.width() / 2, frame.height() - 3)), 150);
        // Over the tile's text (the subtitle line from 0.56 to 0.82 of the height, and the column at 265
        // pixels), only the light fill.
        for (int y = 64; y <= 94; ++y)
            EXPECT_LT(qAlpha(frame.pixel(160, y)), 100) << y;
        EXPECT_LT(qAlpha(frame.pixel(263, frame.height() / 2)), 100);
        testsupport::sendLeave(panel);
        EXPECT_FALSE(hover->isVisible());
    }
    // Tiles shrunk with a small window (1024 x 768) get a frame of their own size.
    testsupport::layOutAt(w, QSize(1024, 745));
    for (const auto &[name, ownWidth] : {std::pair{"Image7", 163}, std::pair{"Image14", 289}, std::pair{"Image31", 289}}) {
        SCOPED_TRACE(name);
        TilePicture *hover = w.tile(QString::fromLatin1(name));
        QWidget *panel = w.findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Panel"));
        ASSERT_LT(panel->width(), ownWidth);
        testsupport::sendEnter(panel);
        ASSERT_TRUE(hover->isVisible());
        EXPECT_EQ(hover->pixmap().size(), panel->size());
        testsupport::sendLeave(panel);
    }
}

namespace {

// The window maximised on a screen, in Qt's units (a 1366 x 768 screen at 125 % is 1093 x 614), below the
// window manager's title bar.
struct Screen
{
    const char *name;
    QSize size;
};
QSize underTheTitleBar(QSize screen)
{
    return screen - QSize(0, testsupport::TitleBar);
}

} // namespace

// On a small screen, and on a laptop's at 125 %, the window with its status line fits under its title bar, and
// its tiles shrink in height as in width: the wide tiles stay apart from the tall ones, whose footers show.
TEST(TelaInicial, OnSmallScreensTheWindowFitsAndEveryTileShowsWhole)
{
    for (const Screen &screen : {Screen{"1024 x 768", QSize(1024, 768)}, Screen{"1366 x 768 at 125 %", QSize(1093, 614)},
                                 Screen{"1280 x 800 at 125 %", QSize(1024, 640)}}) {
        SCOPED_TRACE(screen.name);
        TTelaInicial w(comSessao);
        w.show();
        const QSize client = underTheTitleBar(screen.size);
        testsupport::layOutAt(w, client);
        EXPECT_LE(w.minimumSizeHint().height(), client.height());
        EXPECT_LE(w.minimumSizeHint().width(), client.width());
        EXPECT_EQ(w.size(), client);
        const auto highlight = [](const QWidget *c) { return qobject_cast<const TilePicture *>(c) != nullptr; };
        for (const std::string &fault : controlswhole::faults(&w, highlight))
            ADD_FAILURE() << fault;
        auto *upper = w.findChild<QWidget *>(QStringLiteral("upperArea"));
        auto *lower = w.findChild<QWidget *>(QStringLiteral("lowerArea"));
        EXPECT_LE(upper->geometry().bottom(), lower->geometry().top());
        // The tall tiles stand whole in the upper area, so their footers ("Gôndola", "Folha A4", ...) show.
        for (const char *base : {"tallBase1", "tallBase2", "tallBase3", "tallBase4", "Image1", "tallBase6"}) {
            auto *tile = w.findChild<QWidget *>(QString::fromLatin1(base))->parentWidget();
            const QRect inUpper(tile->mapTo(upper, QPoint(0, 0)), tile->size());
            EXPECT_TRUE(upper->rect().contains(inUpper)) << base << " at " << controlswhole::describe(inUpper);
        }
        // The status line shows inside the window.
        const QRect status(w.Label1->mapTo(&w, QPoint(0, 0)), w.Label1->size());
        EXPECT_TRUE(w.rect().contains(status)) << controlswhole::describe(status);
    }
}

// Where the screen has room for the design (1280 x 800 and larger at 100 %), every tile keeps its own size and
// the upper area its own height.
TEST(TelaInicial, OnScreensWithRoomTheTilesKeepTheirDesignSize)
{
    for (const Screen &screen : {Screen{"1280 x 800", QSize(1280, 800)}, Screen{"1920 x 1080", QSize(1920, 1080)}}) {
        SCOPED_TRACE(screen.name);
        TTelaInicial w(comSessao);
        w.show();
        testsupport::layOutAt(w, underTheTitleBar(screen.size));
        EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("upperArea"))->height(), 449);
        EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("Image1"))->size(), QSize(163, 321));
        EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("wideBase1"))->size(), QSize(289, 115));
        EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("wideBase8"))->size(), QSize(289, 115));
    }
}

TEST(TelaInicial, TheLastTwoWideTilesHaveNoAction)
{
    RecordingServices services;
    TTelaInicial w(comSessao);
    const int janelas = int(QApplication::topLevelWidgets().size());
    emit w.tile(QStringLiteral("Image29"))->clicked();
    emit w.tile(QStringLiteral("Image31"))->clicked();
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), janelas);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.dialogs.isEmpty());
}
