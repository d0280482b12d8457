#include "brisvane/TelaInicial.h"

#include "brisvane/artwork/Artwork.h"
#include "labels/ui/UConfiguracao.h"
#include "labels/ui/URelCartaz.h"
#include "labels/ui/URelEtiquetaGondula.h"
#include "labels/ui/USelecionaProdutos.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Services.h"
#include "platform/version.h"
#include "session/ConexaoIni.h"
#include "session/ui/UInserirSenha.h"

#include <QAction>
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif
#include <QApplication>
#include <QPointer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

TTelaInicial *TelaInicial = nullptr;

namespace {

constexpr QSize DesignSize(1380, 788);
constexpr int UpperAreaHeight = 449;
constexpr QSize TallTileSize(163, 321);
constexpr QSize WideTileSize(289, 115);
// How far the tiles shrink with a window smaller than their design (a 1024 x 768 screen, or a laptop's screen
// at 125 %, 1093 x 614 in Qt's units): the tall tiles keep their title above the footer strip, the wide ones
// their title and the word "Etiqueta" whole.
constexpr QSize TallTileMinimum(110, 220);
constexpr QSize WideTileMinimum(200, 80);
constexpr int TileGap = 8;
constexpr int HoverShownWidth = 265;
constexpr int HoverHiddenWidth = 100;
constexpr int OneHour = 3'600'000;

const QString Conectado = QStringLiteral("Conectado");
const QString NaoConectado = QStringLiteral("Brisvane INATIVO. NÃO Conectado!");
constexpr int LayoutInalterado = -1;

const QColor Azul(0, 0, 255);
const QColor Vermelho(255, 0, 0);

struct TallTile
{
    const char *hover;
    const char *base;
    const char *title;
    const char *footer;
    QColor colour;
    bool badge;
};

const TallTile tallTiles[] = {
    {"Image7", "tallBase1", "100 x 30", "Gôndola", QColor(0x1f, 0x6f, 0xb2), false},
    {"Image9", "tallBase2", "102 x 25", "Folha A4", QColor(0x2a, 0x9d, 0x8f), true},
    {"Image32", "tallBase3", "100 x 30", "Atacado", QColor(0xe0, 0x7a, 0x1f), false},
    {"Image33", "tallBase4", "38 x 21", "Folha A4", QColor(0x6a, 0x4c, 0x93), true},
    {"Image34", "Image1", "63 x 25", "Folha A4", QColor(0xc2, 0x3b, 0x4e), true},
    {"Image35", "tallBase6", "A4", "Folha A4", QColor(0x3d, 0x5a, 0x80), true},
};

struct WideTile
{
    const char *hover;
    const char *base;
    const char *title;
};

const WideTile wideTiles[] = {
    {"Image14", "wideBase1", "Etiq. 5"}, {"Image15", "wideBase2", "Etiq. 6"},
    {"Image22", "wideBase3", "Etiq. 7"}, {"Image23", "wideBase4", "Etiq. 8"},
    {"Image25", "wideBase5", "Etiq. 9"}, {"Image27", "wideBase6", "Etiq. 10"},
    {"Image29", "wideBase7", ""},        {"Image31", "wideBase8", ""},
};

// Sends what the window system has been asked so far (a window shown) without handling any event.
void enviarAoSistemaDeJanelas()
{
#if QT_CONFIG(xcb)
    // Platforms other than xcb may answer for X11 without a connection (offscreen).
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t *conexao = x11->connection())
            xcb_flush(conexao);
#endif
}

// A preview picture of the folder "imagens" beside the executable (file names compared as Windows does).
QString imagem(const char *nome)
{
    return platform::findCaseInsensitive(platform::appPath(QStringLiteral("imagens")), QString::fromLatin1(nome));
}

// The upper area draws its background picture stretched over whatever size the window gives it. It asks for
// its design height and gives up height, its tall tiles shrinking, only once the wide tiles below are down to
// their least height.
class UpperArea : public QWidget
{
public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return {QWidget::sizeHint().width(), UpperAreaHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.size() != size())
            m_picture = artwork::background(size());
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

// The lower area asks for no more height than its wide tiles need at their least: what the window has beyond
// the upper area's design height is the lower area's, and the upper area shrinks first when the window is short.
class LowerArea : public QWidget
{
public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return {QWidget::sizeHint().width(), minimumSizeHint().height()}; }
};

// A picture drawn at the size it is shown, when it is first painted at that size: the window appears without
// waiting for its artwork, and a tile that shrinks with a smaller window gets its artwork drawn anew to fit.
class DrawnPicture : public QWidget
{
public:
    DrawnPicture(QWidget *parent, std::function<QPixmap(QSize)> draw) : QWidget(parent), m_draw(std::move(draw)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull() || m_drawnAt != size()) {
            m_picture = m_draw(size());
            m_drawnAt = size();
        }
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    std::function<QPixmap(QSize)> m_draw;
    QPixmap m_picture;
    QSize m_drawnAt;
};

QWidget *picture(QWidget *parent, const QString &name, std::function<QPixmap(QSize)> draw)
{
    auto *p = new DrawnPicture(parent, std::move(draw));
    p->setObjectName(name);
    return p;
}

// A logo: a picture of a fixed size.
QWidget *logo(QWidget *parent, const QString &name, QSize size, QPixmap (*draw)())
{
    QWidget *p = picture(parent, name, [draw](QSize) { return draw(); });
    p->setFixedSize(size);
    return p;
}

// A tile: its base picture and, over its upper part, a panel with the badge and the hover picture. It stands at
// its design size where the window has room and shrinks with a smaller window (an older 1024 x 768 monitor) down
// to `minimum`, its parts following its size.
class Tile : public QWidget
{
public:
    Tile(QWidget *parent, QSize design, QSize minimum, int panelHeight)
        : QWidget(parent), m_design(design), m_panelShorter(design.height() - panelHeight)
    {
        setMinimumSize(minimum);
        setMaximumSize(design);
        resize(design);
    }

    QSize sizeHint() const override { return m_design; }
    QSize minimumSizeHint() const override { return minimumSize(); }

    QWidget *base = nullptr;
    QWidget *panel = nullptr;
    QLabel *badge = nullptr;
    TilePicture *hover = nullptr;

    // Places the parts at the tile's present size.
    void layOut()
    {
        base->setGeometry(rect());
        const QSize panelSize(width(), height() - m_panelShorter);
        const bool resized = panel->size() != panelSize;
        panel->setGeometry(QRect(QPoint(0, 0), panelSize));
        if (badge)
            badge->move(width() - badge->width() - 10, 6);
        if (resized) {
            hover->resize(hover->isVisible() ? std::max(HoverShownWidth, panelSize.width()) : hover->width(),
                          panelSize.height());
            hover->redraw();
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { layOut(); }

private:
    QSize m_design;
    int m_panelShorter;
};

// Scales a control, its children and their fonts by `percent`.
void scaleBy(QWidget *control, int percent)
{
    auto scaled = [percent](int v) { return int(std::lround(v * percent / 100.0)); };
    const auto children = control->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QRect g = child->geometry();
        child->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
        QFont f = child->font();
        if (f.pixelSize() > 0) {
            f.setPixelSize(std::max(1, scaled(f.pixelSize())));
            child->setFont(f);
        }
    }
    control->resize(scaled(control->width()), scaled(control->height()));
}

} // namespace

TilePicture::TilePicture(QWidget *parent) : QLabel(parent)
{
    platform::ui::showLiterally(*this);
}

void TilePicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TilePicture::redraw()
{
    if (!m_draw)
        return;
    setPixmap(isVisible() ? m_draw() : QPixmap());
}

void TilePicture::showEvent(QShowEvent *event)
{
    if (m_draw && pixmap().isNull())
        setPixmap(m_draw());
    QLabel::showEvent(event);
}

TTelaInicial::TTelaInicial(VerificaSessao verificaToken, QString executavel, QWidget *parent)
    : platform::ui::MainWindow(parent), m_verificaToken(std::move(verificaToken)),
      m_executavel(executavel.isEmpty() ? platform::executablePath() : std::move(executavel))
{
    TelaInicial = this;
    buildWindow();
    FormCreate();
    platform::ui::maximiseWithinScreen(this, DesignSize);
    // A later request logs in, or loses the session, by itself: the status line follows it.
    m_observadorSessao = std::make_unique<TObservadorSessao>([this](bool ativa) { seguirSessao(ativa); });
}

void TTelaInicial::seguirSessao(bool ativa)
{
    if (ativa == m_conectado)
        return;
    m_conectado = ativa;
    if (ativa)
        setStatus(Conectado, Azul);
    else
        setStatus(NaoConectado, Vermelho);
    btnSenha->setVisible(!ativa);
}

TTelaInicial::~TTelaInicial()
{
    if (TelaInicial == this)
        TelaInicial = nullptr;
}

void TTelaInicial::buildWindow()
{
    setObjectName(QStringLiteral("TelaInicial"));
    setWindowTitle(QStringLiteral("Brisvane Velmor"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);

    m_mainPanel = new QWidget(this);
    m_mainPanel->setObjectName(QStringLiteral("mainPanel"));
    m_mainPanel->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_mainPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildUpperArea());
    layout->addWidget(buildLowerArea(), 1);
    layout->addWidget(buildStatusLine());
    setCentralWidget(m_mainPanel);
    bindClicks();

    auto *menu = menuBar();
    menu->addAction(QStringLiteral("Etiquetas"))->setObjectName(QStringLiteral("Etiquetas1"));
    Cartazes1 = menu->addAction(QStringLiteral("Cartazes"));
    Cartazes1->setObjectName(QStringLiteral("Cartazes1"));
    platform::ui::connectGuarded(Cartazes1, &QAction::triggered, this, [this] { Cartazes1Click(); });
    Configuraes1 = menu->addAction(QStringLiteral("Configurações"));
    Configuraes1->setObjectName(QStringLiteral("Configuraes1"));
    platform::ui::connectGuarded(Configuraes1, &QAction::triggered, this, [this] { Configuraes1Click(); });
    menu->addAction(QStringLiteral("Perfil"))->setObjectName(QStringLiteral("Perfil1"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto popup = [this](const QString &text, const QString &name, void (TTelaInicial::*handler)()) {
        QAction *action = PopupMenu1->addAction(text);
        action->setObjectName(name);
        if (handler)
            platform::ui::connectGuarded(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    popup(QStringLiteral("Parar"), QStringLiteral("Parar1"), &TTelaInicial::Parar1Click);
    popup(QStringLiteral("Encerrar"), QStringLiteral("Encerrar"), &TTelaInicial::EncerrarClick);
    popup(QStringLiteral("Reiniciar"), QStringLiteral("Reiniciar1"), nullptr);
    popup(QStringLiteral("Iniciar"), QStringLiteral("Iniciar1"), &TTelaInicial::Iniciar1Click);

    TrayIcon1 = new QSystemTrayIcon(artwork::trayIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Brisvane Velmor"));
    TrayIcon1->setContextMenu(PopupMenu1);
    QObject::connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            platform::ui::guard(this, [this] { TrayIcon1Click(); });
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->show();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    platform::ui::connectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    new platform::ui::KeyFilter(this, {}, true);
}

QWidget *TTelaInicial::buildUpperArea()
{
    auto *area = new UpperArea(m_mainPanel);
    area->setObjectName(QStringLiteral("upperArea"));
    area->setMaximumHeight(UpperAreaHeight);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(24, 12, 24, 20);
    auto *logos = new QHBoxLayout;
    logos->addWidget(logo(area, QStringLiteral("logoBrisvane"), artwork::LogoBrisvaneSize, &artwork::logoBrisvane));
    logos->addStretch(1);
    logos->addWidget(logo(area, QStringLiteral("logoVelmor"), artwork::LogoVelmorSize, &artwork::logoVelmor));
    layout->addLayout(logos);
    layout->addStretch(1);

    m_tallTilePanel = new QWidget(area);
    m_tallTilePanel->setObjectName(QStringLiteral("tallTilePanel"));
    constexpr int count = int(std::size(tallTiles));
    m_tallTilePanel->setMaximumSize(count * TallTileSize.width() + (count - 1) * TileGap, TallTileSize.height());
    auto *tiles = new QHBoxLayout(m_tallTilePanel);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(TileGap);
    for (const TallTile &t : tallTiles) {
        auto art = [&t](QSize size) {
            return artwork::tallTile(size, QString::fromUtf8(t.title), QString::fromUtf8(t.footer), t.colour);
        };
        tiles->addWidget(addTile(m_tallTilePanel, QString::fromLatin1(t.base), QString::fromLatin1(t.hover), TallTileSize,
                                 TallTileMinimum, art, TallTileSize.height() - 60, t.badge));
    }
    // Its rounded corners follow its width when the tiles shrink with the window.
    m_tallTilePanel->installEventFilter(this);
    // Only the panels and hover pictures of the tall tiles follow the mouse; their base pictures stay as drawn,
    // so no tile's picture shrinks or vanishes when the mouse passes over another one or leaves the window.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_tallTilePanel);
    row->addStretch(1);
    layout->addLayout(row);
    return area;
}

QWidget *TTelaInicial::buildLowerArea()
{
    auto *area = new LowerArea(m_mainPanel);
    area->setObjectName(QStringLiteral("lowerArea"));
    area->setAutoFillBackground(true);
    QPalette pal = area->palette();
    pal.setColor(QPalette::Window, QColor(0xee, 0xf2, 0xf6));
    area->setPalette(pal);
    auto *grid = new QGridLayout;
    grid->setSpacing(14);
    const QColor colours[] = {QColor(0x1f, 0x6f, 0xb2), QColor(0x13, 0x8a, 0x99), QColor(0x2e, 0x7d, 0x32),
                              QColor(0x6a, 0x4c, 0x93), QColor(0xc2, 0x3b, 0x4e), QColor(0xe0, 0x7a, 0x1f),
                              QColor(0x60, 0x7d, 0x8b), QColor(0x45, 0x5a, 0x64)};
    for (int i = 0; i < int(std::size(wideTiles)); ++i) {
        const WideTile &t = wideTiles[i];
        auto art = [title = QString::fromUtf8(t.title), colour = colours[i]](QSize size) {
            return artwork::wideTile(size, title, title.isEmpty() ? QString() : QStringLiteral("Etiqueta"), colour);
        };
        // The panel and its hover frame cover the whole tile: a shorter frame would cross the word "Etiqueta".
        grid->addWidget(addTile(area, QString::fromLatin1(t.base), QString::fromLatin1(t.hover), WideTileSize,
                                WideTileMinimum, art, WideTileSize.height(), false),
                        i / 4, i % 4);
    }
    auto *outer = new QGridLayout(area);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->addLayout(grid, 1, 1);

    // The first wide tile's highlight also follows its own picture and the pictures of the second row.
    QWidget *first = m_tiles.value(QStringLiteral("Image14"));
    for (const char *base : {"wideBase1", "wideBase5", "wideBase6", "wideBase7", "wideBase8"})
        bindHover(area->findChild<QWidget *>(QString::fromLatin1(base)), first);
    return area;
}

QWidget *TTelaInicial::buildStatusLine()
{
    auto *line = new QWidget(m_mainPanel);
    line->setObjectName(QStringLiteral("statusLine"));
    line->setFixedHeight(18);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(4);
    Label1 = platform::ui::plainLabel(Conectado, line);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    Label1->setFont(f);
    setStatus(Conectado, Azul);
    btnSenha = new QToolButton(line);
    btnSenha->setObjectName(QStringLiteral("btnSenha"));
    btnSenha->setFixedSize(23, 18);
    btnSenha->setIcon(QIcon(artwork::key(QSize(21, 16))));
    btnSenha->setIconSize(QSize(21, 16));
    btnSenha->setAutoRaise(true);
    btnSenha->setToolTip(QStringLiteral("Cadastro de Senha"));
    btnSenha->hide();
    platform::ui::connectGuarded(btnSenha, &QToolButton::clicked, this, [this] { btnSenhaClick(); });
    layout->addWidget(Label1, 1);
    layout->addWidget(btnSenha);
    return line;
}

QWidget *TTelaInicial::addTile(QWidget *parent, const QString &baseName, const QString &hoverName, QSize size,
                               QSize minimum, std::function<QPixmap(QSize)> draw, int panelHeight, bool badge)
{
    auto *tile = new Tile(parent, size, minimum, panelHeight);
    tile->base = picture(tile, baseName, std::move(draw));
    auto *panel = new QWidget(tile);
    panel->setObjectName(hoverName + QStringLiteral("Panel"));
    tile->panel = panel;
    if (badge) {
        auto *text = platform::ui::plainLabel(QStringLiteral("A4"), panel);
        text->setObjectName(hoverName + QStringLiteral("Badge"));
        QFont f(QStringLiteral("Segoe UI"));
        f.setPixelSize(15);
        f.setBold(true);
        text->setFont(f);
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(pal);
        text->adjustSize();
        tile->badge = text;
    }
    auto *hover = new TilePicture(panel);
    hover->setObjectName(hoverName);
    // Drawn at the width of its tile, so its frame closes along the tile's edge and never crosses its text.
    hover->drawWhenShown([panel] { return artwork::hover(panel->size()); });
    hover->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hover->setGeometry(0, 0, HoverHiddenWidth, panelHeight);
    hover->setCursor(Qt::PointingHandCursor);
    hover->hide();
    tile->hover = hover;
    tile->layOut();
    m_tiles.insert(hoverName, hover);
    bindHover(panel, hover);
    bindHover(hover, hover);
    return tile;
}

void TTelaInicial::bindClicks()
{
    // Image29 and Image31 take no click.
    const std::pair<const char *, void (TTelaInicial::*)()> handlers[] = {
        {"Image7", &TTelaInicial::Image7Click},   {"Image9", &TTelaInicial::Image9Click},
        {"Image32", &TTelaInicial::Image32Click}, {"Image33", &TTelaInicial::Image33Click},
        {"Image34", &TTelaInicial::Image34Click}, {"Image35", &TTelaInicial::Image35Click},
        {"Image14", &TTelaInicial::Image14Click}, {"Image15", &TTelaInicial::Image15Click},
        {"Image22", &TTelaInicial::Image22Click}, {"Image23", &TTelaInicial::Image23Click},
        {"Image25", &TTelaInicial::Image25Click}, {"Image27", &TTelaInicial::Image27Click},
    };
    for (const auto &[name, handler] : handlers)
        platform::ui::connectGuarded(tile(QString::fromLatin1(name)), &TilePicture::clicked, this,
                                     [this, handler = handler] { (this->*handler)(); });
}

void TTelaInicial::bindHover(QWidget *source, QWidget *picture)
{
    source->setAttribute(Qt::WA_Hover);
    source->installEventFilter(this);
    m_hover.insert(source, picture);
}

bool TTelaInicial::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tallTilePanel && event->type() == QEvent::Resize)
        MakeRounded(m_tallTilePanel);
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (QWidget *picture = m_hover.value(watched)) {
            const bool entering = event->type() == QEvent::Enter;
            picture->setVisible(entering);
            // Shown at least as wide as its tile (a wide tile is wider than the usual 265 pixels).
            const int shown = std::max(HoverShownWidth, picture->parentWidget()->width());
            picture->resize(entering ? shown : HoverHiddenWidth, picture->height());
        }
    }
    return platform::ui::MainWindow::eventFilter(watched, event);
}

void TTelaInicial::FormCreate()
{
    MakeRounded(m_tallTilePanel);
    try {
        m_verificaToken();
        m_conectado = true;
    } catch (...) {
        // A failed login never stops the program: the window opens not connected.
        m_conectado = false;
        setStatus(NaoConectado, Vermelho);
        btnSenha->setVisible(true);
    }
    setWindowTitle(windowTitle() + QStringLiteral("    -    Versão ") + GetVersaoArquivo(m_executavel));
    Timer1->setInterval(OneHour);
    Timer1->start();
}

QString TTelaInicial::GetVersaoArquivo(const QString &arquivo) const
{
    const auto v = platform::readFileVersion(arquivo);
    if (!v)
        return QStringLiteral("2.0.0");
    return QStringLiteral("%1.%2.%3.%4").arg((*v)[0]).arg((*v)[1]).arg((*v)[2]).arg((*v)[3]);
}

void TTelaInicial::MakeRounded(QWidget *control)
{
    const QRect r = control->rect();
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height(), H = r.height();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(L, T, R - L, B + 40 - T), 20, 20);
    const QRegion corners(rounded.toFillPolygon().toPolygon());
    const QRegion lowerHalf(QRect(QPoint(L, H / 2), QPoint(R - 1, B - 1)));
    control->setMask(corners.united(lowerHalf));
}

void TTelaInicial::btnSenhaClick()
{
    FCadSenha = new TFCadSenha(this);
    platform::ui::runModal(*FCadSenha);
}

void TTelaInicial::TrayIcon1Click()
{
    setVisible(!isVisible());
}

void TTelaInicial::Parar1Click()
{
    setStatus(QStringLiteral("Lumbrix Parado."), Vermelho);
}

void TTelaInicial::Iniciar1Click()
{
    setStatus(QStringLiteral("Lumbrix Ativo."), Azul);
}

void TTelaInicial::EncerrarClick()
{
    // The menu that asked belongs to this window: it goes once the menu's signal has returned.
    hide();
    TrayIcon1->hide();
    deleteLater();
    platform::ui::terminate();
}

void TTelaInicial::Timer1Timer()
{
    Timer1->stop();
    Timer1->start();
}

// The windows of the tiles get their label type and preview picture before they are shown: a picture that
// arrives once the window is on the screen raises its minimum size, Qt grows the window to it before the window
// manager's maximised size has come back, and on X11 that growth cancels the maximised state.
void TTelaInicial::abrirEtiqueta(int tipo, int layout, const char *preview)
{
    FRelEtiquetaGondula = new TFRelEtiquetaGondula;
    FRelEtiquetaGondula->rgTipoEtq->setItemIndex(tipo);
    if (layout != LayoutInalterado)
        LayoutEtiqueta = layout;
    if (preview)
        FRelEtiquetaGondula->trocarimagem(imagem(preview));
    FRelEtiquetaGondula->show();
}

void TTelaInicial::Image7Click()
{
    abrirEtiqueta(0, 4, "faixapageetiq100x30.png");
}

void TTelaInicial::Image9Click()
{
    abrirEtiqueta(2, LayoutInalterado, "faixapageetiq102x25.png");
}

void TTelaInicial::Image33Click()
{
    abrirEtiqueta(3, LayoutInalterado, "faixapageetiq38x21.png");
}

void TTelaInicial::Image34Click()
{
    abrirEtiqueta(1, LayoutInalterado, "faixapageetiq63x25.png");
}

void TTelaInicial::Image35Click()
{
    abrirEtiqueta(4, LayoutInalterado, "faixapageetiqa4.png");
}

void TTelaInicial::Image14Click()
{
    abrirEtiqueta(5, 1, nullptr);
}

void TTelaInicial::Image15Click()
{
    abrirEtiqueta(6, 0, nullptr);
}

void TTelaInicial::Image22Click()
{
    abrirEtiqueta(7, 7, nullptr);
}

void TTelaInicial::Image23Click()
{
    abrirEtiqueta(8, 2, nullptr);
}

void TTelaInicial::Image25Click()
{
    abrirEtiqueta(9, 1, nullptr);
}

void TTelaInicial::Image27Click()
{
    abrirEtiqueta(10, LayoutInalterado, nullptr);
}

void TTelaInicial::Image32Click()
{
    FSelecionaProdutos = new TFSelecionaProdutos;
    LayoutEtiqueta = 6;
    FSelecionaProdutos->trocarimagem(imagem("faixapageetiq.atac100x30.png"));
    FSelecionaProdutos->show();
}

void TTelaInicial::Cartazes1Click()
{
    FRelCartaz = new TFRelCartaz;
    FRelCartaz->show();
}

void TTelaInicial::Configuraes1Click()
{
    substituirFConfiguracao(new TFConfiguracao);
    platform::ui::runModal(*FConfiguracao);
}

void TTelaInicial::FormResize()
{
    // A percentage that falls on a half goes to the even one.
    scaleBy(m_mainPanel, int(std::lrint(width() / 1024.0 * 100)));
    scaleBy(m_tallTilePanel, int(std::lrint(height() / 768.0 * 100)));
}

TilePicture *TTelaInicial::tile(const QString &name) const
{
    return m_tiles.value(name);
}

TTelaInicial *iniciarBrisvane(TTelaInicial::VerificaSessao verificaToken, QString executavel)
{
    auto *janela = new TTelaInicial(std::move(verificaToken), std::move(executavel));
    janela->show();
    // The window system gets the main window before the settings window is built (its port list and
    // picture dialog take longer than the main window itself); nothing is handled before the message loop.
    enviarAoSistemaDeJanelas();
    substituirFConfiguracao(new TFConfiguracao);
    // Settings files that stand twice in the folder under names differing only in letter case (copied over
    // from Windows beside the program's own): the shop is told, at every start, which one counts.
    const QString aviso = platform::caseVariantsNotice({ConexaoIni::Arquivo, labels::NomeArquivoETQ});
    if (!aviso.isEmpty())
        QTimer::singleShot(0, janela, [janela, aviso] {
            platform::ui::showMessage(janela, aviso, platform::ui::MessageIcon::Warning);
        });
    return janela;
}

void encerrarBrisvane()
{
    delete TelaInicial;
    // The label and poster windows belong to the application, not to the main window; they are the windows
    // that free themselves when closed.
    QList<QPointer<QWidget>> abertas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && w->testAttribute(Qt::WA_DeleteOnClose))
            abertas << w;
    for (const QPointer<QWidget> &w : abertas)
        delete w.data();
    substituirFConfiguracao(nullptr);
}

void TTelaInicial::setStatus(const QString &text, const QColor &colour)
{
    Label1->setText(text);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, colour);
    Label1->setPalette(pal);
}
