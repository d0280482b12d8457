#pragma once
// The texts of ImprimirTexto as the printer reads them: from the host's ANSI page into the printer's code
// page, or folded to printable ASCII when the printer is given no code page.
#include "labelprinter/BrsETQClass.h"

#include <QString>
#include <string>

// Code page number of a printer code page; 0 for pceNone.
int NumeroPaginaDeCodigo(TBrsETQPaginaCodigo pagina);

namespace labelprinter {

// `texto` in `pagina`, one byte per character, into `bytes` (replacing what it held): each character goes
// through the host's ANSI page first; one a page cannot hold becomes '?'. With pceNone the text is reduced
// to printable ASCII: accented letters lose their accents, every other byte outside 32-126 (except BS, LF and
// CR) becomes a blank.
void textInCodePage(const QString &texto, TBrsETQPaginaCodigo pagina, std::string &bytes);

} // namespace labelprinter
