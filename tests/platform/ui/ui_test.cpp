#include "platform/error.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/MainWindow.h"
#include "uisupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

using platform::ui::MessageIcon;
using testsupport::RecordingServices;

TEST(Guard, ShowsTheMessageOfWhateverTheHandlerRaisesAndGoesOn)
{
    struct Case
    {
        std::function<void()> handler;
        QString shown;
    };
    const std::vector<Case> cases = {
        {[] { throw platform::Exception(QStringLiteral("Codigo não Localizado no Sistema.")); },
         QStringLiteral("Codigo não Localizado no Sistema.")},
        {[] { throw platform::ConversionError(QStringLiteral("'x' não é um valor inteiro válido")); },
         QStringLiteral("'x' não é um valor inteiro válido")},
        {[] { throw std::runtime_error("falha de leitura"); }, QStringLiteral("falha de leitura")},
        {[] { throw 42; }, QStringLiteral("Erro inesperado.")},
    };
    for (const auto &c : cases) {
        RecordingServices services;
        EXPECT_FALSE(platform::ui::guard(nullptr, c.handler));
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].text, c.shown);
        EXPECT_EQ(services.messages[0].icon, MessageIcon::Error);
    }
    RecordingServices services;
    bool ran = false;
    EXPECT_TRUE(platform::ui::guard(nullptr, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(services.messages.empty());
}

TEST(Guard, ASignalHandlerThatRaisesNeverLeavesTheSlot)
{
    RecordingServices services;
    QWidget window;
    auto *button = new QPushButton(&window);
    int clicks = 0;
    platform::ui::connectGuarded(button, &QPushButton::clicked, &window, [&] {
        ++clicks;
        throw platform::Exception(QStringLiteral("Informe um Codigo de Produto Válido."));
    });
    button->click();
    button->click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(services.texts(), QStringList({QStringLiteral("Informe um Codigo de Produto Válido."),
                                             QStringLiteral("Informe um Codigo de Produto Válido.")}));
}

TEST(Guard, AFailingMessageBoxDoesNotEscapeEither)
{
    struct Throwing : RecordingServices
    {
        void showMessage(QWidget *, const platform::ui::Message &) override { throw std::runtime_error("sem tela"); }
    } services;
    EXPECT_FALSE(platform::ui::guard(nullptr, [] { throw platform::Exception(QStringLiteral("x")); }));
}

namespace {

struct KeyWindow
{
    explicit KeyWindow(platform::ui::KeyFilter::KeyHandler preview, bool enterAsTab = false)
    {
        auto *layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Ok"), &window);
        layout->addWidget(first);
        layout->addWidget(button);
        layout->addWidget(second);
        new platform::ui::KeyFilter(&window, std::move(preview), enterAsTab);
        first->setFocus();
    }
    QWidget window;
    QLineEdit *first;
    QLineEdit *second;
    QPushButton *button;
};

} // namespace

TEST(KeyFilter, TheWindowSeesKeysBeforeItsControls)
{
    QList<int> seen;
    KeyWindow w([&](QKeyEvent &key) {
        seen << key.key();
        return key.key() == Qt::Key_F2; // F2 is the window's; letters go on to the control
    });
    testsupport::pressKey(w.first, Qt::Key_F2);
    testsupport::pressKey(w.first, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(seen, QList<int>({Qt::Key_F2, Qt::Key_A}));
    EXPECT_EQ(w.first->text(), QStringLiteral("a"));
}

TEST(KeyFilter, AKeyHandlerThatRaisesStopsTheKeyAndShowsTheMessage)
{
    RecordingServices services;
    KeyWindow w([](QKeyEvent &) -> bool { throw platform::Exception(QStringLiteral("Selecione um Terminal")); });
    testsupport::pressKey(w.first, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(w.first->text(), QString());
    EXPECT_EQ(services.texts(), QStringList{QStringLiteral("Selecione um Terminal")});
}

TEST(KeyFilter, EnterMovesTheFocusOnAsTabDoes)
{
    KeyWindow w({}, true); // focus order: first, second, button
    testsupport::pressKey(w.first, Qt::Key_Return);
    EXPECT_EQ(w.window.focusWidget(), w.second);
    testsupport::pressKey(w.second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.window.focusWidget(), w.button);
    // On a button Enter keeps its own meaning.
    testsupport::pressKey(w.button, Qt::Key_Return);
    EXPECT_EQ(w.window.focusWidget(), w.button);
    // Shift+Enter is not Tab.
    w.first->setFocus();
    testsupport::pressKey(w.first, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.window.focusWidget(), w.first);
}

TEST(KeyFilter, WithoutEnterAsTabAndForOtherWindowsKeysPass)
{
    KeyWindow w({}, false);
    testsupport::pressKey(w.first, Qt::Key_Return);
    EXPECT_EQ(w.window.focusWidget(), w.first);

    int seen = 0;
    KeyWindow other([&](QKeyEvent &) { ++seen; return true; });
    testsupport::pressKey(w.first, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(w.first->text(), QStringLiteral("c"));
}

TEST(MainWindow, ClosingItEndsTheProgramHidingItDoesNot)
{
    RecordingServices services;
    platform::ui::MainWindow window;
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    window.show();
    window.hide();
    EXPECT_EQ(services.terminations, 0);
    window.show();
    window.close();
    EXPECT_EQ(services.terminations, 1);
}
