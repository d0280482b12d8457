#pragma once
// Label printer ports told apart by their text, each captured on its own: a print shows which port its
// bytes went to.
#include "platform/device/CapturingPort.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>

namespace labelstest {

struct PortasCapturadas
{
    // One capture per port text, made at the port's first activation (map nodes stay where they are, so the
    // captures' factories may keep pointing at them).
    std::map<QString, platform::device::CaptureSink> portas;

    platform::device::PortFactory factory()
    {
        return [this](const QString &porta, const platform::device::PortSettings &settings) {
            return portas[porta].factory()(porta, settings);
        };
    }

    // What port `porta` received; "" when it was never opened.
    std::string de(const QString &porta) const
    {
        const auto it = portas.find(porta);
        return it == portas.end() ? std::string() : it->second.all();
    }

    // The ports that received bytes.
    QStringList comBytes() const
    {
        QStringList nomes;
        for (const auto &[porta, sink] : portas)
            if (!sink.writes.empty())
                nomes << porta;
        return nomes;
    }

    // Forgets what was captured; the ports stay (an open one keeps writing into its capture).
    void limpar()
    {
        for (auto &[porta, sink] : portas)
            sink.writes.clear();
    }
};

} // namespace labelstest
