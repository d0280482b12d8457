#pragma once
// Reading the web ERP's JSON replies the way the programs read them: every value taken "as text".
#include <QJsonValue>
#include <QString>

namespace platform {

// A JSON string gives its characters, a number its shortest decimal text (integers exactly, up to 64 bits),
// true and false the words "true" and "false", null the word "null"; arrays and objects their compact JSON.
QString jsonText(const QJsonValue &value);

} // namespace platform
