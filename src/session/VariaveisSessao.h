#pragma once
// The session of the running program: the token of the login by CNPJ and what the user-and-password chain
// and the server-side methods keep. Plain globals, written on the window thread only (at start-up and
// whenever a request finds the session missing, expired or refused), living until the program ends. Only
// TokenSessao is read outside the session code, and never kept across a request: a new login replaces it.
#include "platform/ini.h"
#include "session/BrisvaneClass.h"

#include <memory>

struct TVariaveisSessao
{
    int IdClienteSessao = 0;
    int IdEmpresaSessao = 0;
    int IdHoldingSessao = 0;
    QString CnpjConexao;                        // digits of the CNPJ in Conexao.ini
    std::unique_ptr<TToken> TokenSessao;        // null until a login filled it
    std::unique_ptr<platform::IniFile> IniConexao; // only while VerificaToken runs
    QString TokenAcesso;                        // the access token without "Bearer "
    QString TokenLogin;
    TDateTime ValidadeToken = 0;
    TDateTime ValidadeTokenLogin = 0;
    // The ERP refused the token, or a new login failed: the next request logs in first.
    bool RenovarToken = false;
    QString UrlBase;
    QString UrlMdfe;
    std::unique_ptr<TUSUARIO_WEB> UsuarioSessao;
    std::unique_ptr<TCLIENTE_DALVIX> ClienteSessao;
    std::unique_ptr<TEmpresa> EmpresaSessao;
};

extern TVariaveisSessao VariaveisSessao;

// The session token, or null before a login (the same as VariaveisSessao.TokenSessao.get()).
inline TToken *TokenSessao() { return VariaveisSessao.TokenSessao.get(); }

// The web ERP's API base address: "https://<host>:2004/", or key "UrlApiVelmor" of section "VELMOR" of
// Conexao.ini when that is present and not empty.
QString UrlApiVelmor();
