#pragma once
// The routines that the three programs share: settings files beside the executable, HTTP status and error
// texts, date and text conversions, the keyless password transform and a few single-program helpers.
#include "platform/datetime.h"
#include "platform/http/RestClient.h"
#include "session/VariaveisSessao.h"

#include <QString>

using platform::TDateTime;

TDateTime JuntaDataHora(TDateTime Data, TDateTime Hora);
// Error texts of the ERP's replies are cut to this many characters (with "…") before they are shown.
inline constexpr qsizetype MaxMensagemErro = 1000;
QString ExtrairMensagemErro(const QString &Conteudo);
void VerificaStatusHttp(int Status);
QString SomenteNumeros(const QString &Texto);
bool ValidaNumero(const QString &Texto);
TDateTime TextoParaData(const QString &Texto);
QString CodificaSenha(const QString &Senha);
QString DecodificaSenha(const QString &Texto);
QString DataHoraTexto(TDateTime Data, TDateTime Hora);
bool CriaDiretorio(const QString &Caminho);
// The shared set-up of a REST client, request and response: JSON accept headers, UTF-8 for bodies that
// declare no character set, cookies kept between the client's requests, redirects followed, a time-out of
// 300,000 ms, no compression asked for, and an error for replies with status 500 or above.
void ConfiguraRest(platform::http::RestClient &Client, platform::http::RestRequest &Request,
                   platform::http::RestResponse &Response);
QString DataHoraIso(TDateTime DataHora);
bool TextoParaBoolean(const QString &Texto);
void GravaIni(const QString &Chave, const QString &Valor, const QString &Secao, const QString &Arquivo);
void LeIni(const QString &Chave, QString &Valor, const QString &Secao, const QString &Arquivo);
QString FormataValorPonto(int Decimais, long double Valor);
bool ValidaCNPJ(const QString &CNPJ);
QString VersaoArquivo(const QString &Arquivo, const QString &Tipo);
void AjustaFormatoData();
