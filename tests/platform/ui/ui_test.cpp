/*
 * Checks how the window services treat errors, keys, modal windows and message boxes. Many tests
 * build a `RecordingServices` first: from then on messages, modal dialogs and terminations go to
 * it, so nothing waits for a user, and the test reads afterwards what it collected. The key tests
 * send events straight to the widgets of a small window carrying a `KeyFilter`. The message box
 * and progress tests use real Qt dialogs and look at their state or their picture.
 */
#include "platform/error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/MainWindow.h"
#include "uisupport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

using platform::ui::MessageIcon;
using testsupport::RecordingServices;

// `guard` turns an exception into one error message and answers false; a handler that ends
// normally gives true and no message.
TEST(Guard, ShowsTheMessageOfWhateverTheHandlerRaisesAndGoesOn)
{
    struct Case
    {
        std::function<void()> handler;
        QString shown;
    };
    // The last case throws an int, which is no `std::exception` and carries no text, so a fixed
    // message must stand in for it.
    const std::vector<Case> cases = {
        {[] { throw platform::Exception(QStringLiteral("Codigo não Localizado no Sistema.")); },
         QStringLiteral("Codigo não Localizado no Sistema.")},
        {[] { throw platform::ConversionError(QStringLiteral("'x' não é um valor inteiro válido")); },
         QStringLiteral("'x' não é um valor inteiro válido")},
        {[] { throw std::runtime_error("falha de leitura"); }, QStringLiteral("falha de leitura")},
        {[] { throw 42; }, QStringLiteral("Erro inesperado.")},
    };
    for (const auto &c : cases) {
        // A new recorder for each case, so the count of one below covers this handler alone.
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

// Qt does not support exceptions passing through a signal's emission, so the guarded connection
// has to catch them inside the slot. The second click shows that the connection still works after
// the first failure: two clicks, two messages.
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

// Here reporting the error raises an error of its own. `guard` must swallow that one too and still
// answer false; if it escaped, it would reach the test itself.
TEST(Guard, AFailingMessageBoxDoesNotEscapeEither)
{
    struct Throwing : RecordingServices
    {
        void showMessage(QWidget *, const platform::ui::Message &) override { throw std::runtime_error("sem tela"); }
    } services;
    EXPECT_FALSE(platform::ui::guard(nullptr, [] { throw platform::Exception(QStringLiteral("x")); }));
}

namespace {

// A window with two line edits and a button under a `KeyFilter`. The window is not shown, so the
// tests ask `window.focusWidget()`, which remembers the child that last took the focus, instead of
// the application's focus widget. The child pointers do not own anything: the widgets die with
// `window`.
struct KeyWindow
{
    // `preview` answers true when the window has used the key, which keeps it from the control. It
    // may be empty, as in the tests that look only at Enter.
    explicit KeyWindow(platform::ui::KeyFilter::KeyHandler preview, bool enterAsTab = false)
    {
        auto *layout = new QVBoxLayout(&window);
        // Creation order sets the tab order: first, second, button. The layout below puts the
        // button in the middle, so a focus that followed the positions on screen would fail the
        // Enter test.
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Ok"), &window);
        layout->addWidget(first);
        layout->addWidget(button);
        layout->addWidget(second);
        // The window is the filter's parent and deletes it, so no pointer is kept.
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

// A handler that raises counts as having used the key: "b" must not reach the line edit, since the
// window refused the action.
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
    // The keypad's Enter has a key code of its own, `Key_Enter` against `Key_Return`, and both
    // must move the focus.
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
    // This handler answers true, so if the filter of `other` caught keys meant for `w`, the count
    // would rise and the "c" would also be missing from the line edit.
    KeyWindow other([&](QKeyEvent &) { ++seen; return true; });
    testsupport::pressKey(w.first, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(w.first->text(), QStringLiteral("c"));
}

namespace {

// Delivers one press of `key` to `target`, followed by `repeats` presses of the key held down.
void holdKey(QWidget *target, int key, int repeats)
{
    for (int i = 0; i <= repeats; ++i) {
        // The last argument marks an auto-repeat: false for the first press, true for the rest.
        // With `repeats` 3 the target gets four presses, three of them repeats.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(target, &press);
    }
    // One release ends the hold, so the next call stands for a new press.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace

// Qt hands a key press that a control ignores on to its parent, so a single press can pass the
// filter more than once, and a held key sends many. Whatever the handler answers and wherever it
// leaves the focus, the action has to run once per physical press.
TEST(KeyFilter, OneKeyPressRunsTheWindowsActionOnce)
{
    struct Case
    {
        const char *name;
        int key;
        bool moveFocusToWindow; // the action leaves the focus on the window itself
        bool used;              // what the handler answers
        bool toWindow;          // the key is delivered to the window rather than to the focused control
        int repeats;            // presses of the key held down after the first
    };
    const std::vector<Case> cases = {
        {"print that moves the focus, key not used", Qt::Key_F12, true, false, false, 0},
        {"print that moves the focus, key used", Qt::Key_F12, true, true, false, 0},
        {"key delivered to the window", Qt::Key_F2, false, false, true, 0},
        {"F1 held down", Qt::Key_F1, false, true, false, 3},
        {"Esc held down", Qt::Key_Escape, false, true, false, 2},
        {"Delete held down", Qt::Key_Delete, false, false, false, 2},
        {"F4 held down, focus moved", Qt::Key_F4, true, false, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // The handler needs the window it is being built into, so it goes through this pointer,
        // which is set before any key is sent.
        KeyWindow *self = nullptr;
        KeyWindow w([&](QKeyEvent &key) {
            if (key.key() != c.key)
                return false;
            ++runs;
            if (c.moveFocusToWindow)
                self->window.setFocus();
            return c.used;
        });
        self = &w;
        holdKey(c.toWindow ? &w.window : w.first, c.key, c.repeats);
        EXPECT_EQ(runs, 1);
        // The next press is a new press.
        w.first->setFocus();
        // The focus is put back first because some actions moved it to the window. The total of 2
        // shows that the filter does not go on swallowing the key after its release.
        holdKey(w.first, c.key, 0);
        EXPECT_EQ(runs, 2);
    }
}

TEST(KeyFilter, HeldArrowsStillRepeatForTheWindow)
{
    int downs = 0;
    // The `&&` counts Down alone and answers true for it, so each press is used by the window. One
    // press and three repeats give 4: moving through a list must go on while the arrow is held.
    KeyWindow w([&](QKeyEvent &key) { return key.key() == Qt::Key_Down && ++downs > 0; });
    holdKey(w.first, Qt::Key_Down, 3);
    EXPECT_EQ(downs, 4);
}

// `runModal` ends up in `answerDialog`, which plays the user while the dialog is open. It sends
// the same key or click again from inside the action, and that must not start the action a second
// time.
TEST(KeyFilter, AnActionDoesNotStartAgainWhileItsModalWindowIsOpen)
{
    RecordingServices services;
    int runs = 0;
    KeyWindow w([&](QKeyEvent &key) {
        if (key.key() != Qt::Key_F12)
            return false;
        ++runs;
        QDialog preview;
        platform::ui::runModal(preview);
        return false;
    });
    int clicks = 0;
    platform::ui::connectGuarded(w.button, &QPushButton::clicked, &w.window, [&] {
        ++clicks;
        QDialog preview;
        platform::ui::runModal(preview);
    });
    // While the first modal window is open, the same key comes again (to the control and to the window) and
    // the same button is clicked again.
    std::function<void()> again;
    services.answerDialog = [&](QDialog &) {
        // `again` is emptied before it is called, so a dialog opened by the repeated key or click
        // would return at once instead of nesting without end.
        if (again)
            std::exchange(again, {})();
        return int(QDialog::Rejected);
    };
    again = [&] {
        testsupport::pressKey(w.first, Qt::Key_F12);
        testsupport::pressKey(&w.window, Qt::Key_F12);
    };
    testsupport::pressKey(w.first, Qt::Key_F12);
    EXPECT_EQ(runs, 1);
    again = [&] { w.button->click(); };
    w.button->click();
    EXPECT_EQ(clicks, 1);
    // One dialog from the key and one from the button; a third would mean that a repeated action
    // got through.
    EXPECT_EQ(services.dialogs.size(), 2u);

    // Once the modal window has closed, the window has its keys and the button its clicks again.
    testsupport::pressKey(w.first, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(w.first->text(), QStringLiteral("a"));
    // `again` is empty by now, so this dialog closes straight away and both counters go from 1 to
    // 2.
    testsupport::pressKey(w.first, Qt::Key_F12);
    w.button->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(clicks, 2);
}

// Qt's own rule of quitting with the last closed window must be off; the program ends through the
// services when the main window is closed. Hiding it leaves the count at 0.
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

TEST(Application, QtsOwnDialogsSpeakPortuguese)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pt_BR.qm")))
        GTEST_SKIP() << "Qt's Portuguese translation is not installed (qt6-translations-l10n)";
    ASSERT_TRUE(platform::ui::installQtTranslation());
    struct Case
    {
        QDialogButtonBox::StandardButton button;
        QString text;
    };
    // The ampersand marks the shortcut letter and belongs to the button's text, so it is compared
    // too.
    const std::vector<Case> cases = {
        {QDialogButtonBox::Cancel, QStringLiteral("Cancelar")},
        {QDialogButtonBox::Yes, QStringLiteral("&Sim")},
        {QDialogButtonBox::No, QStringLiteral("&Não")},
        {QDialogButtonBox::Close, QStringLiteral("Fechar")},
    };
    for (const auto &c : cases) {
        QDialogButtonBox box(c.button);
        EXPECT_EQ(box.button(c.button)->text(), c.text);
    }
    // The other tests of this program read Qt's texts as they come.
    for (auto *translator : qApp->findChildren<QTranslator *>(QStringLiteral("qtbase_pt_BR")))
        delete translator;
}

TEST(Services, AMessageBoxIsWideEnoughForItsCaption)
{
    struct Case
    {
        QString text;
        QString caption;
    };
    // In the last case the text is far shorter than the caption, so the text alone would leave the
    // box too narrow for its title.
    const std::vector<Case> cases = {
        {QStringLiteral("Arquivo gerado com sucesso!"), QStringLiteral("Informação do Sistema")},
        {QStringLiteral("Selecione um Produto!!!."), QStringLiteral("Informação do Sistema")},
        {QStringLiteral("Ok"), QStringLiteral("Tanca - Servidor de Consulta de Preço")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QMessageBox box;
        platform::ui::setUpMessageBox(box, {c.text, c.caption, MessageIcon::Information});
        box.show();
        EXPECT_EQ(box.windowTitle(), c.caption);
        EXPECT_GE(box.width(), platform::ui::captionWidth(c.caption));
        // The width asked for must exceed the bare text, leaving room for the rest of the title
        // bar.
        EXPECT_GT(platform::ui::captionWidth(c.caption), QFontMetrics(box.font()).horizontalAdvance(c.caption));
        box.hide();
    }
}

// Texts that quote the web ERP, a file or the network, each of which Qt would take for HTML.
TEST(Services, AMessageBoxShowsTextsFromOutsideAsWritten)
{
    QTemporaryDir folder;
    // The picture is filled with one striking colour, so finding it in a painted box proves that
    // the `<img>` tag was followed.
    const QColor marker(0x12, 0xef, 0x34);
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(marker);
    const QString file = folder.filePath(QStringLiteral("figura.png"));
    ASSERT_TRUE(picture.save(file));
    const QStringList texts = {
        // A file of this PC named by a product.
        QStringLiteral("<img src=\"%1\"><b>ARROZ</b>").arg(file),
        // An error page of the ERP, whose picture would be read without end.
        QStringLiteral("Resposta inesperada do servidor Velmor: <html><body><img src=\"/dev/zero\"><b>Erro "
                       "interno</b></body></html>"),
        QStringLiteral("<qt>Feij&atilde;o <i>1kg</i></qt>"),
        QStringLiteral("Produto <b>1</b>\nsegunda linha"),
    };
    testsupport::ShownMessageBoxes boxes;
    const qint64 before = testsupport::residentBytes();
    for (const QString &text : texts)
        platform::ui::showError(nullptr, text);
    // `64 << 20` is 64 MiB. A box that loaded `/dev/zero` as a picture would grow well past it.
    EXPECT_LT(testsupport::residentBytes() - before, 64 << 20);
    ASSERT_EQ(boxes.shown.size(), size_t(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(boxes.shown[size_t(i)].text, texts[i]);
        EXPECT_EQ(boxes.shown[size_t(i)].format, Qt::PlainText);
        EXPECT_TRUE(testsupport::paintedIn(boxes.shown[size_t(i)].picture, marker).isEmpty());
    }
}

// The standard progress window of a long task: titled, named, showing its text literally, over the window that
// started the task; its Cancel button is what the task learns at its next update, and the window goes with
// the task.
TEST(Services, TheProgressWindowShowsHowFarATaskIsAndItsCancelStopsIt)
{
    QWidget janela;
    janela.show();
    // A `QPointer` turns null when the dialog is deleted, which the last check relies on.
    QPointer<QProgressDialog> dialogo;
    {
        // The view lives in this inner scope, so leaving it destroys the view and must take the
        // dialog along.
        const std::unique_ptr<platform::ui::ProgressView> progresso = platform::ui::showProgress(&janela, QStringLiteral("Imprimindo etiquetas"));
        dialogo = janela.findChild<QProgressDialog *>(QStringLiteral("dlgProgresso"));
        ASSERT_TRUE(dialogo);
        EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Imprimindo etiquetas"));
        // A click in another window while the task waits could start a second one on what this one holds.
        EXPECT_EQ(dialogo->windowModality(), Qt::ApplicationModal);
        // `update` answers whether the task may go on: true here, false after the click on Cancel
        // below. The tags in the text check that the label shows them literally.
        EXPECT_TRUE(progresso->update(QStringLiteral("<b>1</b> de 3"), 1, 3));
        EXPECT_EQ(dialogo->value(), 1);
        EXPECT_EQ(dialogo->maximum(), 3);
        EXPECT_TRUE(testsupport::labelsNotPlain(*dialogo).isEmpty());
        auto *cancelar = dialogo->findChild<QPushButton *>(QStringLiteral("btnCancelar"));
        ASSERT_TRUE(cancelar);
        EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
        cancelar->click();
        EXPECT_FALSE(progresso->update(QStringLiteral("2 de 3"), 2, 3));
    }
    EXPECT_FALSE(dialogo);
}
