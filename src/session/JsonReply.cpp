/*
 * Turns the values of an ERP reply into C++ types under one set of rules. A reader that takes an
 * object finds its key with entry, takes the value over with valueOf and hands it to the overload
 * for a Value, so values that never were in a QJsonObject convert alike. Numbers stay numbers
 * where possible, and other kinds go through their text, which is why a JSON null reaches the
 * numeric readers as the word "null" and is refused. A missing key throws Exception, a value that
 * does not convert ConversionError.
 */
#include "session/JsonReply.h"

#include "platform/error.h"
#include "platform/json.h"
#include "platform/text.h"
#include "session/Biblioteca.h"

#include <QLocale>
#include <QVariant>
#include <cmath>
#include <utility>

using platform::ConversionError;
using platform::Exception;

namespace jsonreply {

std::optional<QJsonDocument> parse(const QByteArray &utf8)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    // Broken JSON and an empty body both end here as nothing, not as an exception, so the caller
    // chooses the message.
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return std::nullopt;
    return doc;
}

std::optional<QJsonDocument> parse(const QString &body)
{
    return parse(body.toUtf8());
}

// Line breaks and runs of blanks are folded into single spaces before the cut, so the limit counts
// only what the message will show.
QString excerpt(const QString &body)
{
    // 120 characters and the three dots, never cut inside a character.
    return platform::cutText(body.simplified(), 123, u"...");
}

namespace {

// The readers look every key up in place: no copy of the value is made unless its text is needed.
QJsonValueConstRef entry(const QJsonObject &object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        missingKey(key);
    // The reference points into the object and is good only while that object lives unchanged; the
    // key readers convert it within the same expression.
    return *it;
}

// A value as messages quote it: a value of megabytes would make the message box that shows it unusable.
QString quoted(const QString &value)
{
    return platform::cutText(value, 120, u"…");
}

ConversionError notAnInteger(QLatin1StringView key, const QString &value)
{
    return ConversionError(
        QStringLiteral("O campo \"%1\" da resposta do servidor Velmor não é um número inteiro: '%2'.").arg(key, quoted(value)));
}

} // namespace

void missingKey(QLatin1StringView key)
{
    throw Exception(QStringLiteral("A resposta do servidor Velmor não tem o campo \"%1\".").arg(key));
}

Value valueOf(const QJsonValue &value)
{
    Value v;
    switch (value.type()) {
    case QJsonValue::Bool:
        v.type = Value::Type::Bool;
        v.boolean = value.toBool();
        break;
    case QJsonValue::Double:
        // The parser keeps whole numbers that fit in 64 bits as integers.
        if (const QVariant n = value.toVariant(); n.typeId() == QMetaType::LongLong) {
            v.type = Value::Type::Integer;
            v.integer = n.toLongLong();
        } else {
            v.type = Value::Type::Double;
            v.real = value.toDouble();
        }
        break;
    case QJsonValue::String:
        v.type = Value::Type::String;
        v.text = value.toString();
        break;
    case QJsonValue::Array:
    case QJsonValue::Object:
        v.type = Value::Type::Composite;
        v.text = platform::jsonText(value);
        break;
    // Both leave the Value as it was created, of type Null with an empty text.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return v;
}

QString textOf(const Value &value)
{
    switch (value.type) {
    case Value::Type::Null:
        return QStringLiteral("null");
    case Value::Type::Bool:
        return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Type::Integer:
        return QString::number(value.integer);
    case Value::Type::Double:
        // The shortest text that reads back as the same double: 0.1 gives "0.1", while a very
        // large value takes an exponent, as in "1e+21".
        return QString::number(value.real, 'g', QLocale::FloatingPointShortest);
    case Value::Type::String:
    case Value::Type::Composite:
        break;
    }
    return value.text;
}

// Leaves the text of the given Value moved out, so it must not be read afterwards. The other types
// go to the const overload; passing them on as an rvalue would call this function again without
// end.
QString textOf(Value &&value)
{
    if (value.type == Value::Type::String || value.type == Value::Type::Composite)
        return std::move(value.text);
    return textOf(std::as_const(value));
}

// The range is tested before the cast because converting a double outside 64 bits is undefined.
// The upper bound is exclusive: it is 2^63, one more than the largest qint64. Casting back then
// exposes a fraction: 12.5 becomes 12, which differs, so nothing is returned.
std::optional<qint64> wholeNumber(const Value &value)
{
    if (value.type == Value::Type::Integer)
        return value.integer;
    // A fraction, or a whole value beyond 64 bits (the parser keeps the others as integers).
    if (value.type == Value::Type::Double && value.real >= -9223372036854775808.0 && value.real < 9223372036854775808.0
        && double(qint64(value.real)) == value.real)
        return qint64(value.real);
    return std::nullopt;
}

// Only a JSON null becomes ""; a string that holds the word "null" keeps it.
QString textOrEmpty(const Value &value)
{
    return value.type == Value::Type::Null ? QString() : textOf(value);
}

QString textOrEmpty(Value &&value)
{
    return value.type == Value::Type::Null ? QString() : textOf(std::move(value));
}

bool boolean(const Value &value)
{
    return value.type == Value::Type::Bool ? value.boolean : TextoParaBoolean(textOf(value));
}

// Narrows the 64-bit result and refuses what would not fit: 3000000000 passes integer64 but is
// above 2147483647, so it throws here.
int integer(const Value &value, QLatin1StringView key)
{
    const int64_t n = integer64(value, key);
    if (n < INT32_MIN || n > INT32_MAX)
        throw notAnInteger(key, textOf(value));
    return int(n);
}

// A number must be whole, so 12.5 throws instead of being rounded. A string is accepted with
// blanks around it, " 42 " giving 42, while "12,5", "" and the texts of null, booleans and arrays
// throw.
int64_t integer64(const Value &value, QLatin1StringView key)
{
    if (value.isNumber()) {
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

double number(const Value &value, QLatin1StringView key)
{
    // A JSON number is taken as it stands: converting its shortest text back gives the same value.
    if (value.isNumber()) {
        // A number that is not finite falls through to its text, which toNumber refuses, so it
        // ends in the same message as other bad values.
        if (const double d = value.toDouble(); std::isfinite(d))
            return d;
    }
    const QString valueText = textOf(value);
    // The message of toNumber does not know the key, so it is replaced by one that names it and
    // shortens the value.
    try {
        return toNumber(valueText);
    } catch (const ConversionError &) {
        throw ConversionError(
            QStringLiteral("O campo \"%1\" da resposta do servidor Velmor não é um número válido: '%2'.").arg(key, quoted(valueText)));
    }
}

QString text(const QJsonObject &object, QLatin1StringView key)
{
    return textOf(valueOf(entry(object, key)));
}

QString textOrEmpty(const QJsonObject &object, QLatin1StringView key)
{
    return textOrEmpty(valueOf(entry(object, key)));
}

bool boolean(const QJsonObject &object, QLatin1StringView key)
{
    return boolean(valueOf(entry(object, key)));
}

int integer(const QJsonObject &object, QLatin1StringView key)
{
    return integer(valueOf(entry(object, key)), key);
}

// The fallback covers values only, since entry still throws for a missing key. 12.5, 3000000000,
// null and "abc" all give the fallback.
int integerOr(const QJsonObject &object, QLatin1StringView key, int fallback)
{
    const Value value = valueOf(entry(object, key));
    if (value.isNumber()) {
        const auto n = wholeNumber(value);
        return n && *n >= INT32_MIN && *n <= INT32_MAX ? int(*n) : fallback;
    }
    bool ok = false;
    const int n = textOf(value).trimmed().toInt(&ok, 10);
    return ok ? n : fallback;
}

int64_t integer64(const QJsonObject &object, QLatin1StringView key)
{
    return integer64(valueOf(entry(object, key)), key);
}

double number(const QJsonObject &object, QLatin1StringView key)
{
    return number(valueOf(entry(object, key)), key);
}

// Works in two passes, first finding the last separator and then copying the text without the
// others. In "1.234,56" the last one is the comma at index 5, so the dot is dropped and "1234.56"
// remains. A single separator always counts as decimal: "1.234" gives 1.234, not 1234.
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
