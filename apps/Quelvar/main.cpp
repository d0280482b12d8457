// Quelvar: answers the shop's price check terminals with each scanned product's name and price from the
// web ERP.
#include "platform/ui/Application.h"
#include "priceterminal/ConferidorDePrecoController.h"
#include "priceterminal/ConnectionModule.h"
#include "priceterminal/UConsulta.h"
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
    registerMappedClasses();
    platform::ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tanca - Servidor de Consulta de Preço"));

    TVPLibrary library;
    ConsultaServices services;
    services.library = &library;
    services.buscaPreco = buscaPrecoNoErp;
    services.verificaToken = [] { TCarregaDadosToken::VerificaToken(); };
    new TFConsulta(std::move(services));
    SQLiteConnection = new TSQLiteConnection;

    FConsulta->showMinimized();
    const int result = app.exec();
    delete SQLiteConnection;
    delete FConsulta;
    return result;
}
