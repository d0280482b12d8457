#pragma once
// The login to the web ERP and the rules that decide when it happens. Brisvane and Quelvar call
// VerificaToken while their window is created; the rest of the programs read the session through
// TokenSessao(). The user-and-password chain and the two server-side methods are part of the class although
// nothing in the programs calls them.
#include "session/VariaveisSessao.h"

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
    // Logs in by the CNPJ of Conexao.ini unless a session exists. Throws platform::Exception on any failure.
    static void VerificaToken();
    static QString GetTokenRest();
    static void LerUsuario(const QString &Json);
    static void LerEmpresas(const QString &Json);
    static void LerToken(const QString &Json);
    static QString GetTokenRestCnpj();
};
