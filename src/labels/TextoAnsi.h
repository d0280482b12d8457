#pragma once
// The label and poster rows hold text in the host's single-byte code page, as their datasets always did: a
// character the page cannot hold becomes '?', so what a grid shows is what a template prints.
#include "platform/codepage.h"

#include <QString>

namespace labels {

inline QString textoAnsi(const QString &texto)
{
    const std::string bytes = platform::toAnsi(texto);
    return platform::fromAnsi(bytes);
}

} // namespace labels
