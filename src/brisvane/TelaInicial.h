#pragma once
// Brisvane's main window: the label tiles, the menu, the status line that tells whether the web ERP login
// succeeded, the password button and the tray icon. Its creation logs in to the web ERP.
#include "platform/ui/MainWindow.h"
#include "session/CarregaDadosToken.h"

#include <QHash>
#include <QLabel>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class TFCadSenha;

// A tile's hover picture: the part of a tile that takes the click. Its picture is drawn the first time it
// is shown (the mouse on the tile), not while the program starts.
class TilePicture : public QLabel
{
    Q_OBJECT
public:
    explicit TilePicture(QWidget *parent = nullptr);
    void drawWhenShown(std::function<QPixmap()> draw) { m_draw = std::move(draw); }
    // Its tile changed size: drawn again, now if it is shown, otherwise when it is next shown.
    void redraw();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::function<QPixmap()> m_draw;
};

class TTelaInicial : public platform::ui::MainWindow
{
    Q_OBJECT
public:
    // The login at creation (the web ERP login by CNPJ); it raises platform::Exception when the session cannot
    // be opened. Tests put their own in its place.
    using VerificaSessao = std::function<void()>;

    // Sets the global TelaInicial, builds the window and runs FormCreate. `executavel` is the file whose
    // version goes into the caption.
    explicit TTelaInicial(VerificaSessao verificaToken = &TCarregaDadosToken::VerificaToken, QString executavel = {},
                          QWidget *parent = nullptr);
    ~TTelaInicial() override;

    void FormCreate();
    void btnSenhaClick();
    void TrayIcon1Click();
    void Parar1Click();
    void Iniciar1Click();
    void EncerrarClick();
    void Timer1Timer();
    // Label tiles: each opens a new shelf-label window into FRelEtiquetaGondula with its label type, sets
    // LayoutEtiqueta when the tile has a layout and shows the tile's preview picture when it has one.
    void Image7Click();
    void Image9Click();
    void Image33Click();
    void Image34Click();
    void Image35Click();
    void Image14Click();
    void Image15Click();
    void Image22Click();
    void Image23Click();
    void Image25Click();
    void Image27Click();
    // The wholesale tile: a new wholesale shelf-label window into FSelecionaProdutos, layout 6.
    void Image32Click();
    // Menu "Cartazes": a new poster window into FRelCartaz, not modal.
    void Cartazes1Click();
    // Menu "Configurações": a new label printer settings window replaces FConfiguracao (the old one's
    // printer is let go first) and is shown modally; every later label print uses the new one.
    void Configuraes1Click();
    // Bound to no event.
    void FormResize();
    // Rounds the control's two top corners.
    static void MakeRounded(QWidget *control);

    // A tile's hover picture by its name ("Image7", "Image14", ...), for the tiles' click handlers.
    TilePicture *tile(const QString &name) const;

    QLabel *Label1 = nullptr;
    QToolButton *btnSenha = nullptr;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QTimer *Timer1 = nullptr;
    QAction *Cartazes1 = nullptr;
    QAction *Configuraes1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildUpperArea();
    QWidget *buildLowerArea();
    QWidget *buildStatusLine();
    // A tile: its base picture and, over the upper part, a panel holding the hidden hover picture. It has
    // `size` where the window has room and shrinks down to `minimum`; `draw` draws its picture at its size.
    QWidget *addTile(QWidget *parent, const QString &baseName, const QString &hoverName, QSize size, QSize minimum,
                     std::function<QPixmap(QSize)> draw, int panelHeight, bool badge);
    void bindHover(QWidget *source, QWidget *picture);
    void bindClicks();
    // A label tile's click: `layout` < 0 leaves LayoutEtiqueta as the last tile set it; no `preview` (null)
    // loads no picture.
    void abrirEtiqueta(int tipo, int layout, const char *preview);
    void setStatus(const QString &text, const QColor &colour);
    // The status line and the password button after a login tried anywhere in the program.
    void seguirSessao(bool ativa);
    QString GetVersaoArquivo(const QString &arquivo) const;

    VerificaSessao m_verificaToken;
    QString m_executavel;
    QWidget *m_mainPanel = nullptr;
    QWidget *m_tallTilePanel = nullptr;
    QHash<QString, TilePicture *> m_tiles;
    // The hover picture that each bound control shows while the mouse is on it.
    QHash<QObject *, QWidget *> m_hover;
    bool m_conectado = true;
    std::unique_ptr<TObservadorSessao> m_observadorSessao;
};

extern TTelaInicial *TelaInicial;

// Brisvane's start once the application object exists: the main window into TelaInicial (its creation logs
// in), shown, then the label printer settings window into FConfiguracao, which stays alive and hidden for the
// whole run. Returns the main window.
TTelaInicial *iniciarBrisvane(TTelaInicial::VerificaSessao verificaToken = &TCarregaDadosToken::VerificaToken,
                              QString executavel = {});
// The end of the run: every window still open goes, the settings window last, after its printer was let go.
void encerrarBrisvane();
