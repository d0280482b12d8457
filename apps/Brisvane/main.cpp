// Brisvane: shelf labels, posters and scale item files for the shop's web ERP.
#include "entities/Model.h"
#include "platform/ui/Application.h"
#include "session/BrisvaneClassMapping.h"
#include "session/ui/TelaInicial.h"

#include <QPointer>

namespace {

// The classes that the object-relational mapper knows (the session token, then the ERP entities) register
// here, in this order, before any window exists.
void registerMappedClasses()
{
    BrisvaneClass::RegistrarEntidades();
    entities::registrarModelo();
}

} // namespace

int main(int argc, char **argv)
{
    registerMappedClasses();
    platform::ui::Application app(argc, argv);
    QPointer<TTelaInicial> telaInicial = new TTelaInicial(TCarregaDadosToken::VerificaToken);
    // The label printer settings window that every label print uses is created here, after the main window.
    telaInicial->show();
    const int result = app.exec();
    delete telaInicial.data();
    return result;
}
