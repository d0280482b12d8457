// ConfigBrisvane: stores the shop's CNPJ in Conexao.ini, from which Brisvane and Quelvar log in.
#include "config/TelaPrincipal.h"
#include "platform/ui/Application.h"

#include <QPointer>

int main(int argc, char **argv)
{
    platform::ui::Application app(argc, argv);
    QPointer<TFTelaPrincipal> tela = new TFTelaPrincipal;
    tela->show();
    const int result = app.exec();
    delete tela.data();
    return result;
}
