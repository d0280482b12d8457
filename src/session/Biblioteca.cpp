/*
 * Free functions that convert dates, digits and texts, judge HTTP replies, prepare REST objects
 * and read or write settings files; no state is kept between calls. The number and date readers
 * share toInteger and encodeOrFail, which throw ConversionError, while unusable replies and
 * statuses throw Exception. CodificaSenha and DecodificaSenha are a pair built on reversed and
 * shifted, and a change to one has to be mirrored in the other.
 */
#include "session/Biblioteca.h"

#include "platform/error.h"
#include "platform/format.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/version.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using platform::ConversionError;
using platform::Exception;

namespace {

// A whole decimal number, as the run-time library converts one; a conversion error otherwise.
int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

TDateTime encodeOrFail(const QString &text, int year, int month, int day)
{
    TDateTime out = 0;
    if (!platform::tryEncodeDate(year, month, day, out))
        throw ConversionError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return out;
}

QString reversed(const QString &text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

// Character codes move within 16 bits, so the transform always inverts exactly.
QChar shifted(QChar c, int delta) { return QChar(char16_t(c.unicode() + delta)); }

} // namespace

TDateTime JuntaDataHora(TDateTime Data, TDateTime Hora)
{
    return platform::dateOf(Data) + platform::timeOf(Hora);
}

QString ExtrairMensagemErro(const QString &Conteudo)
{
    // Stays in place when error.message exists but is empty, null, an object or an array.
    QString result = QStringLiteral("Erro não detectado");
    // This reply is bare text, not JSON, and would end in the exception below if it reached the
    // parser.
    if (Conteudo == QLatin1String("Token expired"))
        return QStringLiteral("Token expired");
    const QJsonDocument doc = QJsonDocument::fromJson(Conteudo.toUtf8());
    const QJsonValue error = doc.isObject() ? doc.object().value(QLatin1String("error")) : QJsonValue();
    if (!error.isObject() || !error.toObject().contains(QLatin1String("message")))
        throw Exception(QStringLiteral("Resposta de erro do servidor em formato inesperado: %1").arg(platform::cutText(Conteudo, 200)));
    const QJsonValue message = error.toObject().value(QLatin1String("message"));
    QString text;
    if (message.isString())
        text = message.toString();
    else if (message.isDouble())
        text = QString::number(message.toDouble(), 'g', 15);
    else if (message.isBool())
        text = message.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // The text ends up in a message box: an error reply of megabytes would freeze the window that shows it.
    if (!text.isEmpty())
        result = platform::cutText(text, MaxMensagemErro, u"…");
    return result;
}

void VerificaStatusHttp(int Status)
{
    switch (Status) {
    // 401, 404 and 500 pass here like the successes, so the caller still has to look at the
    // status; 202 and 204 are not in the list and throw.
    case 200: case 201: case 203: case 401: case 404: case 500:
        return;
    case 0:
        throw Exception(QStringLiteral("Tempo limite da conexão foi atingido."));
    case 503:
        throw Exception(QStringLiteral("Falha na conexão com Servidor."));
    default:
        throw Exception(QStringLiteral("Código de erro sem tratamento ") + QString::number(Status));
    }
}

QString SomenteNumeros(const QString &Texto)
{
    QString out;
    for (QChar c : Texto)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

bool ValidaNumero(const QString &Texto)
{
    // True for an empty text as well, because all_of holds over an empty range.
    return std::all_of(Texto.begin(), Texto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

TDateTime TextoParaData(const QString &Texto)
{
    if (Texto.isEmpty() || Texto == QLatin1String("0000-00-00"))
        return 0;
    // The day-first form is recognised by a slash at index 2 and at least 8 characters:
    // "25/12/2024" splits into 25, 12 and 2024.
    if (Texto.indexOf(u'/') == 2 && Texto.size() > 7) {
        const int day = toInteger(Texto.mid(0, 2));
        const int month = toInteger(Texto.mid(3, 2));
        const int year = toInteger(Texto.mid(6, 4));
        return encodeOrFail(Texto, year, month, day);
    }
    if (Texto.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return 0;
    // Year first. The pieces are taken by position and the separators are not looked at, so
    // "2024-03-05T10:00:00" gives 2024, 3 and 5 and the time is dropped.
    const int year = toInteger(Texto.mid(0, 4));
    const int month = toInteger(Texto.mid(5, 2));
    const int day = toInteger(Texto.mid(8, 2));
    return encodeOrFail(Texto, year, month, day);
}

// "abcd" is reversed to "dcba" and then moved by -1, +1, -1, +1 to "cdab".
QString CodificaSenha(const QString &Senha)
{
    QString text = reversed(Senha);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = shifted(text[i], (i % 2 == 0) ? -1 : +1); // position i+1: odd lowers, even raises
    return text;
}

QString DecodificaSenha(const QString &Texto)
{
    QString text = reversed(Texto);
    // After the reversal the last encoded character stands at index 0, so the shift to undo there
    // depends on the length. With an even length it had been raised and is now lowered: "cdab"
    // becomes "badc" and then "abcd". With an odd length it had been lowered and is now raised.
    const bool even = text.size() % 2 == 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool oddPosition = i % 2 == 0;
        text[i] = shifted(text[i], (oddPosition == even) ? -1 : +1);
    }
    return text;
}

QString DataHoraTexto(TDateTime Data, TDateTime Hora)
{
    return platform::formatDateTime(QStringLiteral("yyyy-mm-dd"), Data) + u' '
           + platform::formatDateTime(QStringLiteral("hh:nn:ss"), Hora);
}

bool CriaDiretorio(const QString &Caminho)
{
    if (QFileInfo(Caminho).isDir())
        return true;
    return !Caminho.isEmpty() && QDir().mkpath(Caminho);
}

void ConfiguraRest(platform::http::RestClient &Client, platform::http::RestRequest &Request,
                   platform::http::RestResponse &Response)
{
    const QString accept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
    const QString acceptCharset = QStringLiteral("utf-8, *;q=0.8");
    Client.setAccept(accept);
    Client.setAcceptCharset(acceptCharset);
    Client.setFallbackCharset(QStringLiteral("utf-8"));
    Client.setKeepCookies(true);
    Client.setHandleRedirects(true);
    Client.setRaiseOnServerError(true);

    // The request receives the addresses of the client and the response, so both have to outlive
    // it.
    Request.setClient(&Client);
    Request.setResponse(&Response);
    Request.setAccept(accept);
    Request.setAcceptCharset(acceptCharset);
    Request.setTimeout(300000);
    Request.setHandleRedirects(true);

    Response.setContentType(QStringLiteral("application/json"));
    Response.setContentEncoding(QStringLiteral("utf-8"));
}

QString DataHoraIso(TDateTime DataHora)
{
    const QString text = platform::formatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), DataHora);
    // Index 10 holds the blank that T replaces: "2024-03-05 14:07:09" becomes
    // "2024-03-05T14:07:09", with no time zone.
    return text.left(10) + u'T' + text.mid(11, 8);
}

bool TextoParaBoolean(const QString &Texto)
{
    return Texto.toLower() == QLatin1String("true");
}

void GravaIni(const QString &Chave, const QString &Valor, const QString &Secao, const QString &Arquivo)
{
    platform::IniFile(platform::appPath(Arquivo)).writeString(Secao, Chave, Valor);
}

void LeIni(const QString &Chave, QString &Valor, const QString &Secao, const QString &Arquivo)
{
    // Valor is handed over as the fallback before it is overwritten, so the caller sets it to the
    // wanted default first.
    Valor = platform::IniFile(platform::appPath(Arquivo)).readString(Secao, Chave, Valor);
}

QString FormataValorPonto(int Decimais, long double Valor)
{
    return platform::formatFixed(double(Valor), Decimais, u'.');
}

bool ValidaCNPJ(const QString &CNPJ)
{
    int sum1 = 0, sum2 = 0, j = 0;
    // The last two characters are the check digits and stay out of the sums. j counts digits
    // alone, so punctuation does not move the weights; any other character makes toInteger throw.
    for (qsizetype i = 0; i < CNPJ.size() - 2; ++i) {
        const QChar c = CNPJ[i];
        if (c == u'/' || c == u'-' || c == u'.')
            continue;
        const int digit = toInteger(QString(c));
        ++j;
        // Weights for digits 1 to 12: 5 4 3 2 9 8 7 6 5 4 3 2 in the first sum, 6 5 4 3 2 9 8 7 6
        // 5 4 3 in the second.
        sum1 += digit * (j < 5 ? 6 - j : 14 - j);
        sum2 += digit * (j < 6 ? 7 - j : 15 - j);
    }
    auto checkDigit = [](int sum) {
        // A sum of 25 leaves 3 and gives 8; a sum of 23 leaves 1 and gives 0, since 11 - 1 would
        // not fit in one digit.
        const int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    const int first = checkDigit(sum1);
    // The first check digit takes part in the second sum with weight 2, so it has to be known
    // before the second is worked out.
    sum2 += 2 * first;
    const int second = checkDigit(sum2);
    return QString::number(first) + QString::number(second) == CNPJ.right(std::min<qsizetype>(2, CNPJ.size()));
}

QString VersaoArquivo(const QString &Arquivo, const QString &Tipo)
{
    const auto version = platform::readFileVersion(Arquivo);
    if (!version)
        return {};
    const auto &v = *version;
    if (Tipo == QLatin1String("N"))
        return QStringLiteral("%1%2%3%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    if (Tipo == QLatin1String("V"))
        return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    return {};
}

void AjustaFormatoData()
{
    // Dates are always written dd/mm/yyyy with "/" here; there is no program-wide setting to change.
}
