#include "session/JsonReply.h"

#include "platform/error.h"
#include "platform/json.h"
#include "session/Biblioteca.h"

#include <cmath>

using platform::ConversionError;
using platform::Exception;

namespace jsonreply {

std::optional<QJsonDocument> parse(const QByteArray &utf8)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return std::nullopt;
    return doc;
}

std::optional<QJsonDocument> parse(const QString &body)
{
    return parse(body.toUtf8());
}

QString excerpt(const QString &body)
{
    const QString flat = body.simplified();
    return flat.size() > 120 ? flat.left(120) + QStringLiteral("...") : flat;
}

namespace {

// The readers look every key up in place: no copy of the value is made unless its text is needed.
QJsonValueConstRef entry(const QJsonObject &object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw Exception(QStringLiteral("A resposta do servidor Velmor não tem o campo \"%1\".").arg(key));
    return *it;
}

QString textOf(QJsonValueConstRef value)
{
    return value.isString() ? value.toString() : platform::jsonText(value);
}

ConversionError notAnInteger(QLatin1StringView key, const QString &value)
{
    return ConversionError(
        QStringLiteral("O campo \"%1\" da resposta do servidor Velmor não é um número inteiro: '%2'.").arg(key, value));
}

// A JSON number that holds a whole value, read without going through its text (the value its text would
// give: the parser keeps whole numbers exactly, and a fraction's text is never an integer).
std::optional<qint64> wholeNumber(QJsonValueConstRef value)
{
    const qint64 a = value.toInteger(0);
    return a == value.toInteger(1) ? std::optional<qint64>(a) : std::nullopt;
}

} // namespace

QString text(const QJsonObject &object, QLatin1StringView key)
{
    return textOf(entry(object, key));
}

QString textOrEmpty(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValueConstRef value = entry(object, key);
    return value.isNull() ? QString() : textOf(value);
}

bool boolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValueConstRef value = entry(object, key);
    return value.isBool() ? value.toBool() : TextoParaBoolean(textOf(value));
}

int integer(const QJsonObject &object, QLatin1StringView key)
{
    const int64_t n = integer64(object, key);
    if (n < INT32_MIN || n > INT32_MAX)
        throw notAnInteger(key, text(object, key));
    return int(n);
}

int integerOr(const QJsonObject &object, QLatin1StringView key, int fallback)
{
    const QJsonValueConstRef value = entry(object, key);
    if (value.isDouble()) {
        const auto n = wholeNumber(value);
        return n && *n >= INT32_MIN && *n <= INT32_MAX ? int(*n) : fallback;
    }
    bool ok = false;
    const int n = textOf(value).trimmed().toInt(&ok, 10);
    return ok ? n : fallback;
}

int64_t integer64(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValueConstRef value = entry(object, key);
    if (value.isDouble()) {
        if (const auto n = wholeNumber(value))
            return *n;
        throw notAnInteger(key, textOf(value));
    }
    const QString valueText = textOf(value);
    bool ok = false;
    const qlonglong n = valueText.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw notAnInteger(key, valueText);
    return n;
}

double number(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValueConstRef value = entry(object, key);
    // A JSON number is taken as it stands: converting its shortest text back gives the same value.
    if (value.isDouble()) {
        if (const double d = value.toDouble(); std::isfinite(d))
            return d;
    }
    const QString valueText = textOf(value);
    try {
        return toNumber(valueText);
    } catch (const ConversionError &) {
        throw ConversionError(
            QStringLiteral("O campo \"%1\" da resposta do servidor Velmor não é um número válido: '%2'.").arg(key, valueText));
    }
}

double toNumber(const QString &text)
{
    QString t = text.trimmed();
    qsizetype last = -1;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == u'.' || t[i] == u',')
            last = i;
    QString normalized;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'.' || t[i] == u',') {
            if (i == last)
                normalized += u'.';
        } else {
            normalized += t[i];
        }
    }
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    // Only plain decimal texts: no "inf", "nan" or hexadecimal forms.
    bool plain = !normalized.isEmpty();
    for (QChar c : normalized)
        plain = plain && (c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E');
    if (!ok || !plain || !std::isfinite(value))
        throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
    return value;
}

} // namespace jsonreply
