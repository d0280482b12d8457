/*
 * Turns one JSON value into text by switching on its type: scalars are formatted directly, arrays
 * and objects go through QJsonDocument's compact writer, and an undefined value, such as a lookup
 * of an absent key gives, comes out as a null QString.
 */
#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

namespace platform {

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // Whole numbers that fit in 64 bits are kept as integers by the parser; print them exactly.
        const QVariant v = value.toVariant();
        // Going through a double would round above 2^53: 9007199254740993 would print as
        // 9007199254740992.
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        // The shortest digits that read back as the same double, so 0.1 gives "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace platform
