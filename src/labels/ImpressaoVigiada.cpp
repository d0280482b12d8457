#include "labels/ImpressaoVigiada.h"

namespace labels {

void configurarVigiado(ConfiguradorETQ &configuracao, platform::device::PrintMonitor *monitor)
{
    TBrsDevice &device = configuracao.BrsETQ().Device();
    device.watchActivation(monitor);
    try {
        configuracao.ConfigurarBrsETQ();
    } catch (...) {
        device.watchActivation(nullptr);
        throw;
    }
    device.watchActivation(nullptr);
}

void enviarVigiado(TBrsETQ &etq, platform::device::PrintMonitor *monitor, long long etiquetas,
                   const std::function<void(TBrsETQ &)> &enviar)
{
    etq.beginPrint(monitor, etiquetas);
    try {
        enviar(etq);
        etq.endPrint();
    } catch (...) {
        etq.abortPrint();
        throw;
    }
}

void imprimirVigiado(ConfiguradorETQ &configuracao, platform::device::PrintMonitor *monitor,
                     const EtapasImpressao &etapas)
{
    configurarVigiado(configuracao, monitor);
    TBrsETQ &etq = configuracao.BrsETQ();
    if (etapas.verificar) {
        try {
            etapas.verificar(etq);
        } catch (...) {
            // Nothing was sent: the port is closed as after any print, and the refusal is what the user sees,
            // not a failure to close a port that carried nothing.
            try {
                etq.Desativar();
            } catch (...) {
            }
            throw;
        }
    }
    enviarVigiado(etq, monitor, etapas.etiquetas, etapas.enviar);
    etq.Desativar();
}

} // namespace labels
