/*
 * Runs a price-lookup server from one window: construction builds the widgets, timers and tray,
 * then tries the ERP login, and success presses the start button. While the server runs, one timer
 * answers scans and another rebuilds the terminal list; a third retries the login while there is
 * no session. The caption of BtnIniciar is the record of whether the server runs, so the tray
 * entries and the login path read it and act by clicking that button. m_conectado mirrors the
 * session and drives the status label and the retry timer.
 */
#include "priceterminal/UConsulta.h"

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui/Guard.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/Services.h"
#include "session/ConexaoIni.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

// Points to the window constructed last; its destructor sets it back to null.
TFConsulta *FConsulta = nullptr;

namespace {

// Both captions are also compared with the button's text to tell a running server from a stopped
// one, so setting and testing must use these same constants.
const QString Iniciar = QStringLiteral("Iniciar");
const QString Parar = QStringLiteral("Parar");
const QString ErroServidor = QStringLiteral("Erro inicializando servidor.");

// A whole decimal number as the run-time library converts one; its conversion error otherwise.
int strToInt(const QString &text)
{
    bool ok = false;
    // toInt clears ok for empty text, stray characters and values beyond int: " 12 " gives 12,
    // while "" and "3000000000" throw. The error quotes the text as typed, untrimmed.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw platform::ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

// Buttons draw their caption with ButtonText and labels with WindowText; setting both lets one
// helper serve either.
void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// The window's and the tray's icon and the logo of the left panel, drawn here: a price tag "R$".
QPixmap consultaPicture(int size)
{
    QPixmap pix(size, size);
    // A new pixmap starts with undefined content, so it is cleared before the rounded corners
    // leave parts of it undrawn.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are laid out on a 32 by 32 grid: size 96 scales them by 3, making the
    // tag 90 by 72 pixels.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 90, 170));
    p.drawRoundedRect(QRectF(1, 4, 30, 24), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("R$"));
    return pix;
}

// Created without a parent; the layout it is added to brings it into the window's widget tree,
// which then owns it.
QPushButton *button(const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The library pointer is dereferenced here, so it must not be null. m_services has to stay
// declared before m_service, which is built from it. FormCreate needs the finished layout: it
// writes to the memo and clicks a button whose handler must already be connected.
TFConsulta::TFConsulta(ConsultaServices services, QWidget *parent)
    : platform::ui::MainWindow(parent), m_services(std::move(services)), m_service(*m_services.library, m_services.buscaPreco)
{
    setObjectName(QStringLiteral("FConsulta"));
    FConsulta = this;
    buildLayout();
    FormCreate();
    // While this window recovers its session in the background, a lookup that logged in by itself would hold
    // the window (and every terminal) for the login's whole time-out when the ERP's address drops packets.
    if (m_services.adiaLoginDasConsultas)
        m_services.adiaLoginDasConsultas([this] { return motivoParaAdiarLogin(); });
}

// The function installed for lookups and the callback of a background login both capture this
// window, so both are withdrawn before its members go.
TFConsulta::~TFConsulta()
{
    if (m_services.adiaLoginDasConsultas)
        m_services.adiaLoginDasConsultas({});
    if (m_services.cancelaLoginEmSegundoPlano)
        m_services.cancelaLoginEmSegundoPlano();
    // A window constructed later may have taken the global over; its pointer is left alone.
    if (FConsulta == this)
        FConsulta = nullptr;
}

// Handlers are connected last, so nothing done while the widgets are being filled reaches them.
// The timers only get their settings here; starting them is left to the login and server handlers.
void TFConsulta::buildLayout()
{
    setWindowTitle(QStringLiteral("Tanca - Servidor de Consulta de Preço Velmor"));
    setWindowIcon(QIcon(consultaPicture(32)));
    resize(689, 445);
    // Uses the size set just above: rect().center() is (344, 222) for 689 by 445, so a free area
    // of 1920 by 1080 at the origin, centred on (959, 539), puts the corner at (615, 317).
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    BtnMonitora = button("BtnMonitora", QStringLiteral("Monitoramento"));
    BtnMensagens = button("BtnMensagens", QStringLiteral("Mensagens"));
    BtnProdutos = button("BtnProdutos", QStringLiteral("Produtos"));
    BtnProdutos->setEnabled(false);
    auto *logo = new QLabel;
    logo->setPixmap(consultaPicture(96));
    logo->setAlignment(Qt::AlignCenter);
    ListTerms = new QListWidget;
    ListTerms->setObjectName(QStringLiteral("ListTerms"));
    auto *left = new QVBoxLayout;
    left->addWidget(BtnMonitora);
    left->addWidget(BtnMensagens);
    left->addWidget(BtnProdutos);
    left->addWidget(logo);
    left->addWidget(new QLabel(QStringLiteral("Terminais Conectados:")));
    left->addWidget(ListTerms, 1);

    TabMonitora = new QWidget;
    TabMonitora->setObjectName(QStringLiteral("TabMonitora"));
    Label1 = platform::ui::plainLabel(QStringLiteral("Conectado"));
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);
    setTextColour(Label1, QColor(0, 0, 255));
    MemoRecv = new QPlainTextEdit;
    MemoRecv->setObjectName(QStringLiteral("MemoRecv"));
    MemoRecv->setReadOnly(true);
    MemoRecv->setMaximumBlockCount(MemoMaxLines);
    MemoRecv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BtnLimparMemo = button("BtnLimparMemo", QStringLiteral("Limpar"));
    BtnIniciar = button("BtnIniciar", Iniciar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnLimparMemo);
    buttons->addWidget(BtnIniciar);
    auto *monitor = new QVBoxLayout(TabMonitora);
    monitor->addWidget(Label1);
    monitor->addWidget(new QLabel(QStringLiteral("Atividade:")));
    monitor->addWidget(MemoRecv, 1);
    monitor->addLayout(buttons);

    TabMensagens = new QWidget;
    TabMensagens->setObjectName(QStringLiteral("TabMensagens"));
    auto *group = new QGroupBox(QStringLiteral("Mensagem Instantânea"));
    auto edit = [](const char *name, const QString &text, int maxLength) {
        auto *e = new QLineEdit(text);
        e->setObjectName(QString::fromLatin1(name));
        // 0 means no limit of our own; passing it on would make the field refuse all text.
        if (maxLength)
            e->setMaxLength(maxLength);
        return e;
    };
    EdtLine1 = edit("EdtLine1", QStringLiteral("TANCA "), 20);
    EdtLine2 = edit("EdtLine2", QStringLiteral("INFORMATICA"), 20);
    EdtTimeEx = edit("EdtTimeEx", QStringLiteral("4"), 0);
    BtnMsgSend = button("BtnMsgSend", QStringLiteral("Enviar"));
    auto *form = new QVBoxLayout(group);
    form->addWidget(new QLabel(QStringLiteral("Linha 1")));
    form->addWidget(EdtLine1);
    form->addWidget(new QLabel(QStringLiteral("Linha 2")));
    form->addWidget(EdtLine2);
    form->addWidget(new QLabel(QStringLiteral("Tempo Exib")));
    form->addWidget(EdtTimeEx);
    form->addWidget(BtnMsgSend);
    auto *messages = new QVBoxLayout(TabMensagens);
    messages->addWidget(group);
    messages->addStretch();

    // The local product page stays unreachable: its button is never enabled.
    TabProdutos = new QWidget;
    TabProdutos->setObjectName(QStringLiteral("TabProdutos"));

    PC = new QStackedWidget;
    PC->setObjectName(QStringLiteral("PC"));
    // The page buttons select by index, so this order must stay 0 monitor, 1 messages, 2 products.
    PC->addWidget(TabMonitora);
    PC->addWidget(TabMensagens);
    PC->addWidget(TabProdutos);

    auto *central = new QWidget;
    setCentralWidget(central);
    auto *root = new QHBoxLayout(central);
    root->addLayout(left);
    root->addWidget(PC, 1);

    Timer100ms = new QTimer(this);
    Timer100ms->setObjectName(QStringLiteral("Timer100ms"));
    Timer100ms->setInterval(100);
    // A coarse timer may fire up to 5 ms late, which a waiting terminal would feel on every scan.
    Timer100ms->setTimerType(Qt::PreciseTimer);
    Timer3Seg = new QTimer(this);
    Timer3Seg->setObjectName(QStringLiteral("Timer3Seg"));
    Timer3Seg->setInterval(3000);
    TimerLogin = new QTimer(this);
    TimerLogin->setObjectName(QStringLiteral("TimerLogin"));
    TimerLogin->setInterval(LoginRetryMs);
    // Counted from the end of the last try: an ERP out of reach gets its full pause between two tries, and
    // lookups leave the login to the next try meanwhile.
    TimerLogin->setSingleShot(true);

    TrayMenu = new QMenu(this);
    QAction *parar = TrayMenu->addAction(Parar);
    QAction *encerrar = TrayMenu->addAction(QStringLiteral("Encerrar"));
    QAction *iniciar = TrayMenu->addAction(Iniciar);
    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setIcon(windowIcon());
    TrayIcon1->setToolTip(QStringLiteral("Tanca - Servidor de Consulta de Preço"));
    TrayIcon1->setContextMenu(TrayMenu);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->show();

    // Handlers take no arguments, so whatever a signal carries is dropped here. What a handler
    // throws, such as strToInt's error, goes to the platform's guard.
    auto on = [this](auto *sender, auto signal, void (TFConsulta::*handler)()) {
        platform::ui::connectGuarded(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(BtnIniciar, &QPushButton::clicked, &TFConsulta::BtnIniciarClick);
    on(BtnMsgSend, &QPushButton::clicked, &TFConsulta::BtnMsgSendClick);
    on(BtnMonitora, &QPushButton::clicked, &TFConsulta::BtnMonitoraClick);
    on(BtnMensagens, &QPushButton::clicked, &TFConsulta::BtnMensagensClick);
    on(BtnProdutos, &QPushButton::clicked, &TFConsulta::BtnProdutosClick);
    on(BtnLimparMemo, &QPushButton::clicked, &TFConsulta::BtnLimparMemoClick);
    // A click on a row and a move of the selection with the keys both pick the terminal; the refresh
    // selects rows itself with the signals held back.
    on(ListTerms, &QListWidget::itemClicked, &TFConsulta::ListTermsClick);
    on(ListTerms, &QListWidget::currentRowChanged, &TFConsulta::ListTermsClick);
    on(Timer100ms, &QTimer::timeout, &TFConsulta::Timer100msTimer);
    on(Timer3Seg, &QTimer::timeout, &TFConsulta::Timer3SegTimer);
    on(TimerLogin, &QTimer::timeout, &TFConsulta::TimerLoginTimer);
    on(parar, &QAction::triggered, &TFConsulta::Parar1Click);
    on(encerrar, &QAction::triggered, &TFConsulta::EncerrarClick);
    on(iniciar, &QAction::triggered, &TFConsulta::Iniciar1Click);
    // Connected apart from the others because the reason is needed: only a double click acts.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            platform::ui::guard(this, [this] { TrayIcon1DblClick(); });
    });
}

void TFConsulta::addMemoLine(const QString &line)
{
    // Cutting comes first, so the loop below runs over a bounded text. Characters are replaced one
    // for one and the length stays: "Café", a line feed and "500 g" become "Café 500 g".
    QString shown = platform::cutText(line, MemoMaxLineChars, u"…");
    // One event, one line: a line break inside a product name must not start what reads as another entry.
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0x85)
            c = u' ';
    }
    MemoRecv->appendPlainText(shown);
}

void TFConsulta::showMessage(const QString &text)
{
    platform::ui::showMessage(this, text);
}

// Changing the caption changes what the rest of the window takes the server's state to be, so call
// this only after the library has accepted the start or stop.
void TFConsulta::setServerRunningLook(bool running)
{
    BtnIniciar->setText(running ? Parar : Iniciar);
    setTextColour(BtnMonitora, running ? QColor(0, 128, 0) : QColor(255, 0, 0));
    BtnMensagens->setEnabled(running);
}

void TFConsulta::FormCreate()
{
    // -1 means nothing chosen yet; a refresh that finds no matching row turns it into 0.
    SocketSelecionado = -1;
    PC->setCurrentIndex(0);
    ITerminalLibrary &library = m_service.library();
    library.vInitialize();
    const char *version = library.dll_version();
    addMemoLine(QStringLiteral("Versão da DLL: ") + platform::fromAnsi(version ? version : ""));
    // A server runs unattended: which of two settings files differing only in letter case it logs in with is
    // written where its activity is.
    if (const QString aviso = platform::caseVariantsNotice({ConexaoIni::Arquivo}); !aviso.isEmpty())
        addMemoLine(aviso);
    setTextColour(BtnMonitora, QColor(255, 0, 0));
    BtnMensagens->setEnabled(false);
    try {
        // This first login runs on the window's own thread, so construction waits for its outcome.
        m_services.verificaToken();
        setConectado(true);
        BtnIniciar->click();
    } catch (const platform::Exception &e) {
        loginFalhou(e.message());
        // Remembers the start still owed, so that loginFeito presses the button when a later try
        // succeeds.
        m_iniciarAoConectar = true;
    } catch (...) {
        loginFalhou(QString());
        m_iniciarAoConectar = true;
    }
}

// Can be called repeatedly with the same value. Forgetting the last failure on success lets the
// same reason be logged again after a later loss.
void TFConsulta::setConectado(bool conectado)
{
    m_conectado = conectado;
    Label1->setText(conectado ? QStringLiteral("Brisvane Conectado!") : QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    setTextColour(Label1, conectado ? QColor(0, 0, 255) : QColor(255, 0, 0));
    if (conectado) {
        TimerLogin->stop();
        m_ultimaFalhaLogin.clear();
    } else if (!TimerLogin->isActive()) {
        TimerLogin->start();
    }
}

void TFConsulta::loginFalhou(const QString &motivo)
{
    setConectado(false);
    // Once per reason: the login is tried every few seconds for as long as the ERP stays out of reach.
    const QString texto = motivo.isEmpty() ? QStringLiteral("erro desconhecido") : motivo;
    // An unknown error has been given a text by now, so it is compared and logged once like the
    // others.
    if (texto != m_ultimaFalhaLogin)
        addMemoLine(QStringLiteral("Login no servidor Velmor não foi feito: ") + texto);
    m_ultimaFalhaLogin = texto;
    // Restarts even a timer that was already counting, so the full 10000 ms run from this failure.
    TimerLogin->start();
}

bool TFConsulta::sessaoAtiva() const
{
    // Without the service the window's own flag is the answer, and acompanharSessao then finds no
    // difference.
    return m_services.sessaoAtiva ? m_services.sessaoAtiva() : m_conectado;
}

// Runs after each answered scan. Both values are booleans, so when they differ, flipping the flag
// gives it the session's value; a loss thereby starts the retry timer and a gain stops it.
void TFConsulta::acompanharSessao()
{
    // A lookup logs in by itself when there is no session, and may lose the session when the ERP refuses
    // its token and the new login fails.
    if (sessaoAtiva() != m_conectado)
        setConectado(!m_conectado);
}

// An empty result lets the lookup log in by itself. That includes a session lost while m_conectado
// is still true: the lookup may try once, and acompanharSessao corrects the flag afterwards.
QString TFConsulta::motivoParaAdiarLogin() const
{
    if (m_conectado)
        return {};
    if (m_loginEmAndamento)
        return QStringLiteral("Sem sessão com o servidor Velmor; o login está sendo tentado em segundo plano.");
    if (TimerLogin->isActive()) {
        QString texto = QStringLiteral("Sem sessão com o servidor Velmor; o login é tentado de novo em segundo plano.");
        if (!m_ultimaFalhaLogin.isEmpty())
            texto += QStringLiteral(" Última falha: ") + m_ultimaFalhaLogin;
        return texto;
    }
    return {};
}

void TFConsulta::TimerLoginTimer()
{
    if (m_loginEmAndamento)
        return;
    // A lookup may have logged in since the timer was started; this counts as a login like any
    // other, including the server start still owed.
    if (sessaoAtiva()) {
        loginFeito();
        return;
    }
    if (!m_services.loginEmSegundoPlano) {
        try {
            m_services.verificaToken();
        } catch (const platform::Exception &e) {
            loginFalhou(e.message());
            return;
        } catch (...) {
            loginFalhou(QString());
            return;
        }
        loginFeito();
        return;
    }
    // The next try is counted from this one's end.
    TimerLogin->stop();
    // Set before the call, because a callback that ran before it returned would clear the flag
    // first, and setting it afterwards would block every later try.
    m_loginEmAndamento = true;
    m_services.loginEmSegundoPlano([this](const QString &falha) {
        platform::ui::guard(this, [this, &falha] {
            // Cleared on either outcome, or the next tick of TimerLogin would return at once.
            m_loginEmAndamento = false;
            if (falha.isEmpty())
                loginFeito();
            else
                loginFalhou(falha);
        });
    });
}

void TFConsulta::loginFeito()
{
    addMemoLine(QStringLiteral("Login no servidor Velmor feito."));
    setConectado(true);
    // The owed start is taken and cleared before the click. The button toggles, so its caption is
    // checked too: clicking it on a running server would stop that server.
    const bool iniciar = m_iniciarAoConectar;
    m_iniciarAoConectar = false;
    if (iniciar && BtnIniciar->text() == Iniciar)
        BtnIniciar->click();
}

// One button both starts and stops, and clicks made by the code pass here as well. Any of them
// settles the pending start, so a later login does not undo what the user chose.
void TFConsulta::BtnIniciarClick()
{
    m_iniciarAoConectar = false;
    ITerminalLibrary &library = m_service.library();
    if (BtnIniciar->text() != Parar) {
        // The two library calls report success differently: here any value but 0, in bTerminate
        // exactly 1.
        if (library.tc_startserver() != 0) {
            addMemoLine(QStringLiteral("Servidor inicializado com sucesso."));
            setServerRunningLook(true);
            ListTerms->clear();
            Timer3Seg->start();
            Timer100ms->start();
        } else {
            addMemoLine(ErroServidor);
            Timer3Seg->stop();
            Timer100ms->stop();
            showMessage(ErroServidor);
        }
        return;
    }
    if (library.bTerminate() == 1) {
        addMemoLine(QStringLiteral("Servidor interrompido."));
        Timer3Seg->stop();
        Timer100ms->stop();
        setServerRunningLook(false);
    } else {
        // A refused stop leaves the timers and the caption as they were, so scans are still
        // answered and the button can be pressed again.
        addMemoLine(ErroServidor);
        showMessage(ErroServidor);
    }
}

void TFConsulta::Timer100msTimer()
{
    // The lookup blocks this thread; should anything run the event loop meanwhile, a second tick must not
    // start a second lookup (replies would leave out of order).
    if (m_polling)
        return;
    m_polling = true;
    try {
        // Takes one scan a tick, so at most about ten a second. An idle tick writes nothing and
        // leaves the session unchecked.
        if (const auto line = m_service.answerNextScan()) {
            addMemoLine(*line);
            acompanharSessao();
        }
    } catch (...) {
        // Without this reset a single failure would make every later tick return at the check
        // above, and scans would go unanswered.
        m_polling = false;
        throw;
    }
    m_polling = false;
}

void TFConsulta::Timer3SegTimer()
{
    try {
        // Fetched before the list is cleared, so a failure keeps the rows and the selection
        // already shown. The selection follows the socket, not the row: a terminal moves from row
        // 2 to row 1 when one above it leaves.
        const PriceCheckService::TerminalRows list = m_service.refreshTerminals(SocketSelecionado);
        // Otherwise clearing and selecting would run ListTermsClick, which would overwrite
        // SocketSelecionado in mid-refresh.
        const QSignalBlocker quiet(ListTerms);
        ListTerms->clear();
        ListTerms->addItems(list.rows);
        if (list.selectedRow >= 0) {
            ListTerms->setCurrentRow(list.selectedRow);
        } else {
            ListTerms->setCurrentRow(-1);
            // The chosen terminal is gone; 0 is also what socketOfRow gives for no row.
            SocketSelecionado = 0;
        }
    } catch (...) {
        addMemoLine(platform::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), platform::now()) +
                    QStringLiteral(" Não existe terminal de consulta ativo no momento!"));
    }
}

void TFConsulta::ListTermsClick()
{
    // With no current row the index is -1, and the socket becomes 0.
    SocketSelecionado = m_service.socketOfRow(ListTerms->currentRow());
}

// The target is read from the text of the selected row, not from SocketSelecionado. Both numbers
// are converted before the library is called, so a display time that is not a number throws and
// nothing is sent.
void TFConsulta::BtnMsgSendClick()
{
    const QString linha1 = EdtLine1->text();
    const QString linha2 = EdtLine2->text();
    if (ListTerms->currentRow() < 0) {
        showMessage(QStringLiteral("Selecione um Terminal"));
        return;
    }
    const QString row = ListTerms->currentItem()->text();
    // The last colon parts address and socket: a row ending in ":1042" gives 1042. Without a colon
    // the index is -1, the address stays empty and the whole row is read as the number.
    const qsizetype colon = row.lastIndexOf(u':');
    stAddress address;
    address.Ip = row.left(std::max<qsizetype>(colon, 0));
    address.Socket = static_cast<std::uint16_t>(strToInt(row.mid(colon + 1)));
    const int tempo = strToInt(EdtTimeEx->text());
    // The pointers refer to the buffers of linha1 and linha2, which live until this method ends.
    m_service.library().bSendDisplayMsg(address.Socket, reinterpret_cast<const char16_t *>(linha1.utf16()),
                                        reinterpret_cast<const char16_t *>(linha2.utf16()), tempo);
    // The library call returns nothing, so this line records that the message was handed over, not
    // that it was displayed.
    addMemoLine(address.Ip + u':' + QString::number(address.Socket) + QStringLiteral(" -> Mensagem enviada ao Terminal"));
}

void TFConsulta::BtnMonitoraClick()
{
    PC->setCurrentIndex(0);
}

void TFConsulta::BtnMensagensClick()
{
    PC->setCurrentIndex(1);
}

void TFConsulta::BtnProdutosClick()
{
    PC->setCurrentIndex(2);
}

void TFConsulta::BtnLimparMemoClick()
{
    MemoRecv->clear();
}

void TFConsulta::Iniciar1Click()
{
    // The tray entry must not toggle: on a running server it does nothing.
    if (BtnIniciar->text() == Iniciar)
        BtnIniciar->click();
}

void TFConsulta::Parar1Click()
{
    if (BtnIniciar->text() == Parar)
        BtnIniciar->click();
}

void TFConsulta::EncerrarClick()
{
    platform::ui::terminate();
}

void TFConsulta::TrayIcon1DblClick()
{
    // The window starts minimised and many shop desktops have no taskbar: the tray is the only way back, so a
    // hidden or minimised window comes back at its normal size and in front.
    if (isHidden() || isMinimized()) {
        showNormal();
        raise();
        activateWindow();
    } else {
        // Hiding stops no timer, so scans go on being answered from the tray.
        hide();
    }
}
