#pragma once
// Quelvar's window: starts and stops the terminal server, answers scans every 100 ms, refreshes the list
// of connected terminals every 3 s, sends display messages and logs everything in its activity memo.
#include "platform/ui/MainWindow.h"
#include "priceterminal/PriceCheckService.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class QMenu;

// A terminal address as parsed from a row of the terminal list.
struct stAddress
{
    QString Ip;
    std::uint16_t Socket = 0;
};

// Everything the window calls outside itself.
struct ConsultaServices
{
    ITerminalLibrary *library = nullptr;
    BuscaPrecoFn buscaPreco;
    // The web ERP login; throws when it fails, with the reason as its message.
    std::function<void()> verificaToken;
    // Starts the login tried again while there is no session, whose request waits outside the window thread;
    // `fim` is called on the window thread with "" once logged in, or the reason it failed. Empty: the window
    // runs verificaToken itself.
    std::function<void(std::function<void(const QString &falha)> fim)> loginEmSegundoPlano;
    // Ends a background try under way at once (the window is going); its `fim` is never called.
    std::function<void()> cancelaLoginEmSegundoPlano;
    // Installs (or, given an empty function, removes) what tells a lookup not to log in by itself, and why.
    std::function<void(std::function<QString()> motivo)> adiaLoginDasConsultas;
    // A session exists and no new login is pending. Empty: the outcome of the window's own last login.
    std::function<bool()> sessaoAtiva;
};

class TFConsulta : public platform::ui::MainWindow
{
    Q_OBJECT
public:
    // Sets the global FConsulta, builds the window and runs FormCreate.
    explicit TFConsulta(ConsultaServices services, QWidget *parent = nullptr);
    ~TFConsulta() override;

    // The activity memo keeps its last lines only, as log views do: the server runs for weeks.
    static constexpr int MemoMaxLines = 5000;
    // A memo line is cut to this many characters, ending in "…": its texts come from the network and the
    // web ERP, and one line of megabytes would hold the window (and every waiting terminal) for minutes.
    // A terminal shows at most 160 bytes of a name anyway.
    static constexpr int MemoMaxLineChars = 400;
    // How often a login that failed is tried again.
    static constexpr int LoginRetryMs = 10000;

    // Handlers, public so tests can drive them as the events would.
    void FormCreate();
    void BtnIniciarClick();
    void Timer100msTimer();
    void Timer3SegTimer();
    // A background login while there is no session (one try at a time, its request off the window thread);
    // once logged in it starts the server, as a login at creation does, unless the server was started or
    // stopped by hand in the meantime.
    void TimerLoginTimer();
    void ListTermsClick();
    void BtnMsgSendClick();
    void BtnMonitoraClick();
    void BtnMensagensClick();
    void BtnProdutosClick();
    void BtnLimparMemoClick();
    void Iniciar1Click();
    void Parar1Click();
    void EncerrarClick();
    void TrayIcon1DblClick();

    std::int32_t socketSelecionado() const { return SocketSelecionado; }
    const TTABSOCK &TabTerms() const { return m_service.TabTerms(); }

    QPushButton *BtnMonitora, *BtnMensagens, *BtnProdutos;
    QListWidget *ListTerms;
    QStackedWidget *PC;
    QWidget *TabMonitora, *TabMensagens, *TabProdutos;
    QLabel *Label1;
    QPlainTextEdit *MemoRecv;
    QPushButton *BtnLimparMemo, *BtnIniciar;
    QLineEdit *EdtLine1, *EdtLine2, *EdtTimeEx;
    QPushButton *BtnMsgSend;
    QTimer *Timer100ms, *Timer3Seg, *TimerLogin;
    QSystemTrayIcon *TrayIcon1;
    QMenu *TrayMenu;

private:
    void buildLayout();
    void addMemoLine(const QString &line);
    void showMessage(const QString &text);
    void setServerRunningLook(bool running);
    // The status label and the background login follow the session.
    void setConectado(bool conectado);
    void loginFalhou(const QString &motivo);
    bool sessaoAtiva() const;
    void acompanharSessao();
    void loginFeito();
    // Why a lookup must not log in now: a background try is under way or the last one failed a moment ago.
    QString motivoParaAdiarLogin() const;

    ConsultaServices m_services;
    PriceCheckService m_service;
    std::int32_t SocketSelecionado = -1;
    bool m_polling = false;
    bool m_conectado = false;
    // The server starts when the background login succeeds: set when the login at creation failed, cleared
    // when the user starts or stops the server.
    bool m_iniciarAoConectar = false;
    bool m_loginEmAndamento = false;
    QString m_ultimaFalhaLogin;
};

extern TFConsulta *FConsulta;
