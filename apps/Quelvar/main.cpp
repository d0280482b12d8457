// Quelvar: answers the shop's price check terminals with each scanned product's name and price from the
// web ERP.
#include "platform/ui/Application.h"
#include "priceterminal/ConferidorDePrecoController.h"
#include "priceterminal/ConnectionModule.h"
#include "priceterminal/UConsulta.h"
#include "priceterminal/vp/VP.h"
#include "session/BrisvaneClassMapping.h"
#include "session/CarregaDadosToken.h"

namespace {

// The classes that the object-relational mapper knows (the session token) register here, before any window
// exists.
void registerMappedClasses()
{
    BrisvaneClass::RegistrarEntidades();
}

} // namespace

int main(int argc, char **argv)
{
    // Before the window system and the terminal server open anything: a full table of terminals must fit
    // beside the program's own files and sockets. Where the hard limit is lower, the server keeps its
    // reserve for the program and refuses terminals beyond it.
    vp::raiseDescriptorLimit();
    registerMappedClasses();
    platform::ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tanca - Servidor de Consulta de Preço"));

    TVPLibrary library;
    ConsultaServices services;
    services.library = &library;
    services.buscaPreco = buscaPrecoNoErp;
    services.verificaToken = [] { TCarregaDadosToken::VerificaToken(); };
    // A try never holds the window, and the window's end cancels it.
    TLoginEmSegundoPlano loginEmSegundoPlano;
    services.loginEmSegundoPlano = [&loginEmSegundoPlano](TLoginEmSegundoPlano::Fim fim) {
        loginEmSegundoPlano.inicia(std::move(fim));
    };
    services.cancelaLoginEmSegundoPlano = [&loginEmSegundoPlano] { loginEmSegundoPlano.cancela(); };
    services.adiaLoginDasConsultas = [](std::function<QString()> motivo) {
        TCarregaDadosToken::DefineAdiamentoLogin(std::move(motivo));
    };
    services.sessaoAtiva = [] { return TCarregaDadosToken::SessaoAtiva(); };
    new TFConsulta(std::move(services));
    SQLiteConnection = new TSQLiteConnection;

    FConsulta->showMinimized();
    const int result = app.exec();
    delete SQLiteConnection;
    delete FConsulta;
    return result;
}
