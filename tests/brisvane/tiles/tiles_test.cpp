/*
 * Clicks tiles and menu entries on a started main window and checks what each opens: a fresh
 * window on every click, its type, its preview picture and the layout number left behind. Clicks
 * pass their result through globals: LayoutEtiqueta holds the layout, and a pointer per window
 * kind names the newest window. LayoutEtiqueta outlives a single click, so the tests that check it
 * assign it a starting value first. The clicks run synchronously, so the results can be read on
 * the next line.
 */
#include "labels/ui/URelCartaz.h"
#include "labels/ui/URelEtiquetaGondula.h"
#include "labels/ui/USelecionaProdutos.h"
#include "platform/ui/RadioGroup.h"
#include "tiles_fixture.h"

#include <QLabel>
#include <QPointer>

using namespace tilestest;

namespace {

// Marks a tile that must not write LayoutEtiqueta. Zero cannot serve, since it is a layout that
// Image15 does set.
constexpr int Inalterado = -1;

// A label that was never given a picture returns a null pixmap, so this tells a loaded preview
// from an empty box.
bool temFigura(const QLabel *label)
{
    return !label->pixmap().isNull();
}

} // namespace

TEST_F(TilesTest, EveryLabelTileOpensAShelfLabelWindowWithItsTypeLayoutAndPreview)
{
    TTelaInicial &w = iniciar();
    const struct
    {
        const char *tile;
        int tipo;
        int layout;
        bool figura;
    } casos[] = {
        {"Image7", 0, 4, true},           {"Image9", 2, Inalterado, true},  {"Image33", 3, Inalterado, true},
        {"Image34", 1, Inalterado, true}, {"Image35", 4, Inalterado, true}, {"Image14", 5, 1, false},
        {"Image15", 6, 0, false},         {"Image22", 7, 7, false},         {"Image23", 8, 2, false},
        {"Image25", 9, 1, false},         {"Image27", 10, Inalterado, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tile);
        constexpr int Anterior = 99; // whatever the last tile set
        // Set afresh before each click so a leftover cannot pass for a written value. Image27 must
        // leave 99 standing; without this line it would find the 1 from Image25, and a tile
        // wrongly writing 1 would go unseen.
        LayoutEtiqueta = Anterior;
        // Earlier windows stay open through the loop, so a new one cannot reuse an old address and
        // comparing pointers is enough to prove it is new.
        TFRelEtiquetaGondula *antes = FRelEtiquetaGondula;
        clicar(w, c.tile);
        ASSERT_NE(FRelEtiquetaGondula, nullptr);
        EXPECT_NE(FRelEtiquetaGondula, antes);
        EXPECT_TRUE(FRelEtiquetaGondula->isVisible());
        EXPECT_EQ(FRelEtiquetaGondula->rgTipoEtq->itemIndex(), c.tipo);
        EXPECT_EQ(LayoutEtiqueta, c.layout == Inalterado ? Anterior : c.layout);
        // Tiles without a preview leave the window's own picture (none).
        EXPECT_EQ(temFigura(FRelEtiquetaGondula->Image2), c.figura);
    }
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    EXPECT_TRUE(services.dialogs.isEmpty()); // none of them modal
}

TEST_F(TilesTest, TheSameTileTwiceOpensTwoWindowsAndTheGlobalPointsToTheSecond)
{
    TTelaInicial &w = iniciar();
    clicar(w, "Image7");
    // QPointer turns null when its window is destroyed, which lets the test ask later whether each
    // window still exists.
    QPointer<TFRelEtiquetaGondula> primeira = FRelEtiquetaGondula;
    clicar(w, "Image7");
    QPointer<TFRelEtiquetaGondula> segunda = FRelEtiquetaGondula;
    ASSERT_FALSE(primeira.isNull());
    ASSERT_FALSE(segunda.isNull());
    EXPECT_NE(primeira, segunda);
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_TRUE(segunda->isVisible());

    // Closing the second frees it; the first stays open.
    segunda->close();
    // The window's deletion is posted to the event loop, which does not run here, so it is
    // delivered by hand. Without this, segunda would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(segunda.isNull());
    EXPECT_FALSE(primeira.isNull());
}

// LayoutEtiqueta goes 0, 0 (Image9), 4 (Image7), 4 (Image9), 0 (Image15), 0 (Image27), while the
// window type follows the tile clicked each time.
TEST_F(TilesTest, ATileWithoutALayoutKeepsTheLastOneAlsoAcrossWindows)
{
    TTelaInicial &w = iniciar();
    LayoutEtiqueta = 0; // as at program start
    clicar(w, "Image9");
    EXPECT_EQ(LayoutEtiqueta, 0);
    clicar(w, "Image7");
    clicar(w, "Image9");
    EXPECT_EQ(LayoutEtiqueta, 4);
    EXPECT_EQ(FRelEtiquetaGondula->rgTipoEtq->itemIndex(), 2);
    clicar(w, "Image15");
    clicar(w, "Image27");
    EXPECT_EQ(LayoutEtiqueta, 0);
    EXPECT_EQ(FRelEtiquetaGondula->rgTipoEtq->itemIndex(), 10);
}

TEST_F(TilesTest, TheWholesaleTileOpensTheWholesaleWindowWithLayoutSixAndItsPreview)
{
    TTelaInicial &w = iniciar();
    // Differs from 6, so the value checked below can only come from the click.
    LayoutEtiqueta = 4;
    TFRelEtiquetaGondula *gondola = FRelEtiquetaGondula;
    clicar(w, "Image32");
    QPointer<TFSelecionaProdutos> primeira = FSelecionaProdutos;
    ASSERT_FALSE(primeira.isNull());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_EQ(LayoutEtiqueta, 6);
    EXPECT_EQ(FRelEtiquetaGondula, gondola);
    const QImage esperada(app.file(QStringLiteral("imagens/faixapageetiq.atac100x30.png")));
    // Images of different formats do not compare equal, hence the conversion. Equality also
    // requires the same size, so this preview must be shown unscaled.
    EXPECT_EQ(primeira->Image2->pixmap().toImage().convertToFormat(esperada.format()), esperada);
    clicar(w, "Image32");
    EXPECT_NE(FSelecionaProdutos, primeira.data());
    EXPECT_FALSE(primeira.isNull());
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    EXPECT_TRUE(services.dialogs.isEmpty());
}

TEST_F(TilesTest, TheTallTilesLoadTheirOwnPreviewPictures)
{
    TTelaInicial &w = iniciar();
    // Each picture distinct, so a tile showing another tile's picture is seen.
    const struct
    {
        const char *tile;
        const char *figura;
    } casos[] = {{"Image7", "faixapageetiq100x30.png"}, {"Image9", "faixapageetiq102x25.png"},
                 {"Image33", "faixapageetiq38x21.png"}, {"Image34", "faixapageetiq63x25.png"},
                 {"Image35", "faixapageetiqa4.png"}};
    QList<QImage> vistas;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tile);
        clicar(w, c.tile);
        const QImage vista = FRelEtiquetaGondula->Image2->pixmap().toImage();
        // Stops here on an empty picture, whose height of zero would spoil the ratio below.
        ASSERT_FALSE(vista.isNull());
        for (const QImage &anterior : vistas)
            EXPECT_NE(vista, anterior);
        vistas << vista;
        // The window shows the file (scaled to its picture box), not a picture of its own.
        const QImage arquivo(app.file(QStringLiteral("imagens/") + QString::fromLatin1(c.figura)));
        // Scaling changes the size but keeps the proportions, so only the ratio is compared. The
        // margin absorbs rounding to whole pixels: 400x120 gives 3.333 and 401x120 gives 3.342.
        EXPECT_NEAR(double(vista.width()) / vista.height(), double(arquivo.width()) / arquivo.height(), 0.05);
    }
}

TEST_F(TilesTest, AMissingPreviewPictureGivesTheWindowsMessageAndTheWindowStaysOpen)
{
    // SetUp has already copied the pictures, so they are removed again before any tile looks for
    // them.
    ASSERT_TRUE(QDir(app.file(QStringLiteral("imagens"))).removeRecursively());
    TTelaInicial &w = iniciar();
    LayoutEtiqueta = 0;
    clicar(w, "Image7");
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text,
              QStringLiteral("Imagem não encontrada: ") + app.file(QStringLiteral("imagens/faixapageetiq100x30.png")));
    ASSERT_NE(FRelEtiquetaGondula, nullptr);
    EXPECT_TRUE(FRelEtiquetaGondula->isVisible());
    EXPECT_EQ(FRelEtiquetaGondula->rgTipoEtq->itemIndex(), 0);
    EXPECT_EQ(LayoutEtiqueta, 4); // set before the picture is looked for

    clicar(w, "Image32");
    // Messages accumulate over the test, so the wholesale window's own is the second, at index 1.
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[1].text, QStringLiteral("Imagem não encontrada: ") +
                                             app.file(QStringLiteral("imagens/faixapageetiq.atac100x30.png")));
    ASSERT_NE(FSelecionaProdutos, nullptr);
    EXPECT_TRUE(FSelecionaProdutos->isVisible());
    EXPECT_EQ(LayoutEtiqueta, 6);
    // Nothing else reached the error box.
    for (const auto &m : services.messages)
        EXPECT_NE(m.icon, platform::ui::MessageIcon::Error);
}

TEST_F(TilesTest, ThePosterMenuOpensANewPosterWindowEachTimeWithoutWaiting)
{
    TTelaInicial &w = iniciar();
    w.Cartazes1->trigger();
    QPointer<TFRelCartaz> primeira = FRelCartaz;
    ASSERT_FALSE(primeira.isNull());
    EXPECT_TRUE(primeira->isVisible());
    w.Cartazes1->trigger();
    // The first window is still open, so a differing pointer means a second window and not the
    // first one reused.
    EXPECT_NE(FRelCartaz, primeira.data());
    EXPECT_FALSE(primeira.isNull());
    EXPECT_TRUE(services.dialogs.isEmpty());
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
}

TEST_F(TilesTest, TheProgramsEndClosesTheWindowsTheTilesOpened)
{
    TTelaInicial &w = iniciar();
    clicar(w, "Image7");
    clicar(w, "Image32");
    w.Cartazes1->trigger();
    // Taken before the end, because the globals are null afterwards and could no longer show
    // whether the windows themselves were destroyed. The settings window is included although no
    // tile opened it: it comes with the program's start.
    QPointer<QWidget> abertas[] = {FRelEtiquetaGondula, FSelecionaProdutos, FRelCartaz, FConfiguracao};
    // No posted events are delivered afterwards, so the windows must be gone by the time this
    // returns. TearDown calls it again, so it has to bear a second call with nothing open.
    encerrarBrisvane();
    for (const auto &janela : abertas)
        EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(FRelEtiquetaGondula, nullptr);
    EXPECT_EQ(FSelecionaProdutos, nullptr);
    EXPECT_EQ(FRelCartaz, nullptr);
    EXPECT_EQ(FConfiguracao, nullptr);
}
