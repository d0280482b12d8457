#include "session/JsonReply.h"

#include "platform/error.h"
#include "platform/json.h"

#include <cmath>

using platform::ConversionError;
using platform::Exception;

namespace jsonreply {

std::optional<QJsonDocument> parse(const QString &body)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return std::nullopt;
    return doc;
}

QString excerpt(const QString &body)
{
    const QString flat = body.simplified();
    return flat.size() > 120 ? flat.left(120) + QStringLiteral("...") : flat;
}

static QJsonValue valueOf(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw Exception(QStringLiteral("A resposta do servidor Velmor não tem o campo \"%1\".").arg(key));
    return *it;
}

QString text(const QJsonObject &object, const QString &key)
{
    return platform::jsonText(valueOf(object, key));
}

QString textOrEmpty(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = valueOf(object, key);
    return value.isNull() ? QString() : platform::jsonText(value);
}

static ConversionError notAnInteger(const QString &key, const QString &value)
{
    return ConversionError(
        QStringLiteral("O campo \"%1\" da resposta do servidor Velmor não é um número inteiro: '%2'.").arg(key, value));
}

int integer(const QJsonObject &object, const QString &key)
{
    const int64_t n = integer64(object, key);
    if (n < INT32_MIN || n > INT32_MAX)
        throw notAnInteger(key, text(object, key));
    return int(n);
}

int integerOr(const QJsonObject &object, const QString &key, int fallback)
{
    bool ok = false;
    const int n = text(object, key).trimmed().toInt(&ok, 10);
    return ok ? n : fallback;
}

int64_t integer64(const QJsonObject &object, const QString &key)
{
    const QString value = text(object, key);
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw notAnInteger(key, value);
    return n;
}

double number(const QJsonObject &object, const QString &key)
{
    const QString value = text(object, key);
    try {
        return toNumber(value);
    } catch (const ConversionError &) {
        throw ConversionError(
            QStringLiteral("O campo \"%1\" da resposta do servidor Velmor não é um número válido: '%2'.").arg(key, value));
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
