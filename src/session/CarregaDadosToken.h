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
#include <functional>
#include <memory>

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
    // VerificaToken with the login's wait bounded to `tempoLimiteMs` instead of the requests' long one: a
    // login tried again in the background must not hold a window for minutes.
    static void TentaLogin(int tempoLimiteMs);
    // A session exists and no failed new login is pending (the status the windows show); a token merely
    // past its validity is renewed at the next request and still counts.
    static bool SessaoAtiva();
    static QString GetTokenRest();
    static void LerUsuario(const QString &Json);
    static void LerEmpresas(const QString &Json);
    static void LerToken(const QString &Json);
    static QString GetTokenRestCnpj();

    // Moving the token's validity back this much before it ends: the two clocks may differ, and a token is
    // better renewed a little early than sent once the ERP has dropped it.
    static constexpr TDateTime AntecedenciaRenovacao = 10.0 / (24 * 60);
};

// The reply says the ERP no longer accepts the token the request carried: status 401 or 403, or the ERP's
// token error in the body ("Token expired", or an "error" object whose message is about the token), which
// it may send with status 200.
bool TokenRecusado(const platform::http::RestResponse &Resposta);
// The message of a request whose token was refused again right after a new login.
QString MensagemTokenRecusado(const platform::http::RestResponse &Resposta);
