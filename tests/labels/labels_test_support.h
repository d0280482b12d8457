#pragma once
// What the wholesale and poster window tests share: the sample ERP's test account with products of their
// own, and readable texts in failure messages.
#include "session/erp_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *os) { *os << texts.join(QStringLiteral(" | ")).toStdString(); }

namespace labelstest {

// The session tests' catalogue with the members of `json` ("produtos", "promocoes", ...) put in place of its own.
inline sampleerp::Catalogue catalogoCom(const char *json)
{
    QJsonObject raiz = QJsonDocument::fromJson(erptest::Catalogo).object();
    const QJsonObject proprio = QJsonDocument::fromJson(json).object();
    for (auto it = proprio.begin(); it != proprio.end(); ++it)
        raiz.insert(it.key(), it.value());
    return sampleerp::Catalogue::fromObject(raiz);
}

} // namespace labelstest
