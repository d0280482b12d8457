#pragma once
// The test labels of the label printer settings window, drawn on the component as it stands configured.
// `copias` and `avanco` are those of the window's copies and advance boxes; each print ends with them.
#include "labels/ConfiguracaoETQ.h"

#include <QString>
#include <functional>

namespace labels {

// "Etiqueta Simples": a product label, with colours on the colour dialect.
void imprimirEtiquetaSimples(TBrsETQ &etq, int copias, int avanco);
// "Etiqueta 2 Colunas": two price tags side by side on one label.
void imprimirEtiqueta2Colunas(TBrsETQ &etq, int copias, int avanco);
// "Bloco de Etiquetas": three labels in one job, each finished with the copies and the advance.
void imprimirBlocoDeEtiquetas(TBrsETQ &etq, int copias, int avanco);
// "Imprimir QRCode".
void imprimirQRCodeTeste(TBrsETQ &etq, int copias, int avanco);
// "Imprimir Imagem": the picture stored in the printer under `nomeImagem`.
void imprimirImagemTeste(TBrsETQ &etq, const QString &nomeImagem, int copias, int avanco);

// Runs the test print `nome` ("Etiqueta Simples") of the settings window as every print runs
// (ImpressaoVigiada.h): the settings prepare the component, then `imprimir` draws the print with `copias` and the
// advance of the settings' advance box as one print of the component, watched by `monitor` (may be null) while it
// connects and while it prints. A left margin that pushes it past what the printer's language takes is refused
// before anything is sent, naming the margin and the margins that print, as the label layouts do.
void imprimirTeste(ConfiguradorETQ &configuracao, const QString &nome,
                   const std::function<void(TBrsETQ &, int, int)> &imprimir, int copias,
                   platform::device::PrintMonitor *monitor = nullptr);

// The text of the test QR code: a fixed text of 30 characters and a web address.
QString textoQRCodeTeste();

} // namespace labels
