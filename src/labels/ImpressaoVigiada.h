#pragma once
// The course every print on the label printer takes (a label print, a test print or a picture load of the
// settings window), watched by whoever shows its progress:
//   1. the preparation of the component by the settings (ConfigurarBrsETQ: configure, activate, store); connecting
//      to a network printer that does not answer takes a while, and the watcher sees that wait and may stop it;
//   2. the checks of everything that could refuse the print, before its first byte: a refusal leaves the
//      component deactivated, nothing sent, and is what the user reads;
//   3. the print itself, one print of the component: done when the printer has all of it; one that fails or is
//      stopped half way is abandoned at once, so that nothing of it still held for the printer comes out later;
//   4. the component deactivated.
// A print that fails in 1 or 3 leaves the component as the failure left it: the next preparation deactivates it.
#include "labels/ConfiguracaoETQ.h"

#include <functional>

namespace labels {

struct EtapasImpressao
{
    // Step 2 (may be empty).
    std::function<void(TBrsETQ &)> verificar;
    // Step 3: draws and sends the print's jobs.
    std::function<void(TBrsETQ &)> enviar;
    // The print's labels, when the print counts them (the watcher is told in labels); -1 otherwise.
    long long etiquetas = -1;
};

// Steps 1 to 4. `monitor` (not owned) may be null.
void imprimirVigiado(ConfiguradorETQ &configuracao, platform::device::PrintMonitor *monitor,
                     const EtapasImpressao &etapas);

// Step 1 alone.
void configurarVigiado(ConfiguradorETQ &configuracao, platform::device::PrintMonitor *monitor);
// Step 3 alone, on the component already prepared.
void enviarVigiado(TBrsETQ &etq, platform::device::PrintMonitor *monitor, long long etiquetas,
                   const std::function<void(TBrsETQ &)> &enviar);

} // namespace labels
