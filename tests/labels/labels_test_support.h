#pragma once
// What the wholesale and poster window tests share: the sample ERP's test account with products of their
// own (texts in failure messages come out readable through testsupport.h).
#include "session/erp_fixture.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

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
