#pragma once
// The scale controller: writes the Toledo item file TXITENS.TXT from the web ERP's scale products, or
// downloads the load file the web ERP builds. A caller creates one, calls one operation and frees it; all of
// it runs synchronously on the caller's thread and every failure is an exception with a Portuguese message.
#include "platform/datetime.h"
#include "platform/http/RestClient.h"

#include <QString>
#include <functional>

using platform::TDateTime;

class TBalancaController
{
public:
    // Shows an information message (text, caption) and returns once it is dismissed. Windows pass their
    // message service; without one the message is not shown.
    using TMensagemInformacao = std::function<void(const QString &Texto, const QString &Titulo)>;

    // The windows create it with no object manager and no managed-object set, and the web ERP client
    // takes none, so the controller holds neither.
    TBalancaController() = default;
    TBalancaController(const TBalancaController &) = delete;
    TBalancaController &operator=(const TBalancaController &) = delete;

    // Writes TXITENS.TXT into the Balanca folder beside the executable from the scale products changed
    // since DataIni. No message on success.
    void CargaBalanca(TDateTime DataIni);
    // Downloads the load file the web ERP builds into the Balanca folder of the current working folder,
    // under the name its "file-name" header gives, and shows "Arquivo gerado com sucesso!".
    void CargaBalancaTxt();

    TMensagemInformacao OnMensagem;

    // The folder of the locally written TXITENS.TXT: Balanca beside the executable.
    static QString PastaBalanca();
    // The folder of the downloaded load file: Balanca under the current working folder.
    static QString PastaDownload();

private:
    void GravarArquivoCarga(const platform::http::RestResponse &Resposta);
};
