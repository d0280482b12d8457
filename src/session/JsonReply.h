#pragma once
// Reading the web ERP's replies: every key a reader names must be present, values are taken as text and
// converted, and each failure is an exception with a Portuguese message naming the key.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <cstdint>
#include <optional>

// Keys are plain ASCII names: looked up as Latin-1, they compare byte for byte with the parsed keys.
namespace jsonreply {

// A JSON value as the readers take it, whether it came out of a parsed document or straight out of the
// reply's bytes: the conversions below are the same for both.
struct Value
{
    enum class Type { Null, Bool, Integer, Double, String, Composite };
    Type type = Type::Null;
    bool boolean = false;
    qint64 integer = 0; // a whole number kept exactly, as the parser keeps it
    double real = 0;    // any other number
    QString text;       // a string's characters; the compact JSON of an array or object

    bool isNumber() const { return type == Type::Integer || type == Type::Double; }
    double toDouble() const { return type == Type::Integer ? double(integer) : real; }
};

// A parsed value taken as the readers take it.
Value valueOf(const QJsonValue &value);
// The value "as text": a string's characters, a number's shortest decimal text (whole numbers exactly),
// "true", "false", "null", or an array's or object's compact JSON.
QString textOf(const Value &value);
QString textOf(Value &&value); // a string's text moved out
// A number that holds a whole value in 64 bits; nothing for any other value.
std::optional<qint64> wholeNumber(const Value &value);
// The conversions of the key readers below, for a value already found (`key` names it in messages).
QString textOrEmpty(const Value &value);
QString textOrEmpty(Value &&value);
bool boolean(const Value &value);
int integer(const Value &value, QLatin1StringView key);
int64_t integer64(const Value &value, QLatin1StringView key);
double number(const Value &value, QLatin1StringView key);
// The message of a key the reply lacks.
[[noreturn]] void missingKey(QLatin1StringView key);

// The parsed body, or nothing when it is empty or not JSON.
std::optional<QJsonDocument> parse(const QByteArray &utf8);
std::optional<QJsonDocument> parse(const QString &body);
// A short one-line excerpt of a body for messages.
QString excerpt(const QString &body);

// The value of `key` "as text" (null gives the word "null"); throws when the key is missing.
QString text(const QJsonObject &object, QLatin1StringView key);
// The same, but a JSON null gives "" (texts that end up on labels never read "null").
QString textOrEmpty(const QJsonObject &object, QLatin1StringView key);
// True only for the word "true" in any letter case (a JSON true included).
bool boolean(const QJsonObject &object, QLatin1StringView key);
// A 32-bit integer; throws when the text is not one.
int integer(const QJsonObject &object, QLatin1StringView key);
// A 32-bit integer, or `fallback` when the text is not one (the key must still be present).
int integerOr(const QJsonObject &object, QLatin1StringView key, int fallback);
// A 64-bit integer; throws when the text is not one.
int64_t integer64(const QJsonObject &object, QLatin1StringView key);
// A number by the label library's rule (see toNumber); throws when the text is not one.
double number(const QJsonObject &object, QLatin1StringView key);

// Text to number: blanks around dropped, "." and "," both taken as the decimal separator and, when more
// than one separator remains, all but the last removed. "12,5" and "12.5" give 12.5, "1.234,56" 1234.56.
// Throws platform::ConversionError for anything else ("null" included).
double toNumber(const QString &text);

} // namespace jsonreply
