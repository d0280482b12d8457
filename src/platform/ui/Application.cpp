#include "platform/ui/Application.h"

#include "platform/ui/Guard.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace platform::ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    installQtTranslation();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    guard(nullptr, [&] { result = QApplication::notify(receiver, event); });
    return result;
}

bool installQtTranslation()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The shop speaks Portuguese whatever the machine's locale, as every other text of the programs does.
    auto *translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbase_pt_BR"));
    if (!translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace platform::ui
