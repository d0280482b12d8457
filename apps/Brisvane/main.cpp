// Brisvane: shelf labels, posters and scale item files for the shop's web ERP.
#include "entities/Model.h"
#include "platform/ui/Application.h"
#include "session/BrisvaneClassMapping.h"
#include "brisvane/TelaInicial.h"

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
    iniciarBrisvane();
    const int result = app.exec();
    encerrarBrisvane();
    return result;
}
