#pragma once
// The login to the web ERP and the rules that decide when it happens. Brisvane and Quelvar call
// VerificaToken while their window is created; every request of the web ERP client then takes the session
// through TokenParaRequisicao, which logs in again whenever there is no session, the token is past its
// validity or the ERP refused it. The rest of the programs read the session through TokenSessao(). The
// user-and-password chain and the two server-side methods are part of the class although nothing in the
// programs calls them.
#include "session/VariaveisSessao.h"

#include "platform/http/RestClient.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QObject;

// What a server-side method sees of the REST service call it runs in: the authenticated user's claims, the
// request headers (names compared without regard to letter case) and the call's database connection.
struct ServiceCallContext
{
    QVariantMap claims;
    QVariantMap headers;
    // Runs one SQL text and returns its rows, each a list of column values (a null column as a null QVariant).
    std::function<QList<QVariantList>(const QString &sql)> query;

    QString header(const QString &name) const;
};

class TCarregaDadosToken
{
public:
    TCarregaDadosToken() = delete;

    // Server side: company and holding of the call's customer into IdEmpresaSessao / IdHoldingSessao.
    static bool EmpresaHolding(const ServiceCallContext &context);
    static TDateTime GetDate();
    static TDateTime GetDateNow();
    // Server side: a token built from the call's claims and "Authorization" header.
    static std::unique_ptr<TToken> CapToken(const ServiceCallContext &context);
    // Logs in by the CNPJ of Conexao.ini unless a session exists whose token is still valid (by the PC's
    // clock, a few minutes early) and was not refused. Throws platform::Exception on any failure, whose
    // message names the cause: the network (the transport's words and the server), the ERP refusing the
    // CNPJ, or a reply that is not a login. A failed new login keeps the previous token (labels take the
    // shop's name from it) and leaves the session to be renewed at the next request.
    static void VerificaToken();
    // The session token a request goes out with, as a copy: a later login replaces the session's own, and
    // nothing may point into it across a request. Logs in first when needed (VerificaToken).
    static TToken TokenParaRequisicao();
    // After the ERP refused the token: logs in again now. Throws like VerificaToken.
    static void RenovaToken();
    // A session exists and no failed new login is pending (the status the windows show); a token merely
    // past its validity is renewed at the next request and still counts.
    static bool SessaoAtiva();
    static QString GetTokenRest();
    static void LerUsuario(const QString &Json);
    static void LerEmpresas(const QString &Json);
    static void LerToken(const QString &Json);
    static QString GetTokenRestCnpj();
    // While set and giving a reason, a request that needs a login fails at once with that reason instead of
    // logging in. Quelvar sets it while its own login runs in the background or has just failed: a request
    // would otherwise hold its window for the whole connection time-out of an ERP out of reach. Empty:
    // requests always log in when they need to.
    static void DefineAdiamentoLogin(std::function<QString()> motivo);

    // Moving the token's validity back this much before it ends: the two clocks may differ, and a token is
    // better renewed a little early than sent once the ERP has dropped it.
    static constexpr TDateTime AntecedenciaRenovacao = 10.0 / (24 * 60);
};

// While it lives, `aviso` is called on the window thread after every login tried (at a request, at start or
// in the background), with SessaoAtiva() as it then is: the windows' status follows the session.
class TObservadorSessao
{
public:
    explicit TObservadorSessao(std::function<void(bool ativa)> aviso);
    ~TObservadorSessao();
    TObservadorSessao(const TObservadorSessao &) = delete;
    TObservadorSessao &operator=(const TObservadorSessao &) = delete;

private:
    int m_id;
};

// The login by CNPJ tried from a window without holding it: Conexao.ini is read and the reply taken into the
// session on the window thread, while the request itself waits on a thread of its own, with REST objects of
// its own. One try at a time. A try waits for the ERP as long as any request does (it holds no window: a loaded
// ERP's slow login still gets in). Destroying the object (or cancela) ends a try under way within about a second.
class TLoginEmSegundoPlano
{
public:
    // Called on the window thread once the try ended: "" when a session is active, else the reason.
    using Fim = std::function<void(const QString &falha)>;

    // Create it on the window thread, whose event loop runs.
    TLoginEmSegundoPlano();
    ~TLoginEmSegundoPlano();
    TLoginEmSegundoPlano(const TLoginEmSegundoPlano &) = delete;
    TLoginEmSegundoPlano &operator=(const TLoginEmSegundoPlano &) = delete;

    // Starts a try, unless one is under way (then nothing happens). A session that needs no login, or a
    // Conexao.ini without a CNPJ, ends it at once, `fim` called before this returns.
    void inicia(Fim fim);
    bool emAndamento() const { return m_thread.joinable(); }
    // Ends the try under way without waiting for its time-out; its `fim` is never called.
    void cancela();

private:
    void conclui(unsigned geracao);

    std::unique_ptr<QObject> m_contexto; // delivers the end of a try to the window thread
    std::thread m_thread;
    std::atomic<bool> m_cancelar{false};
    unsigned m_geracao = 0;
    Fim m_fim;
    // Written by the request's thread, read once it was joined.
    std::optional<QString> m_falhaRede;
    platform::http::RestResponse m_resposta;
};

// The reply says the ERP no longer accepts the token the request carried: status 401 or 403, or the ERP's
// token error in the body ("Token expired", or an "error" object whose message is about the token), which
// it may send with status 200.
bool TokenRecusado(const platform::http::RestResponse &Resposta);
// The message of a request whose token was refused again right after a new login.
QString MensagemTokenRecusado(const platform::http::RestResponse &Resposta);
