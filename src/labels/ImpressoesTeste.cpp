/*
 * Draws fixed sample labels on the label printer component and runs them through the watched print
 * course. Each drawing function picks a design for the printer's dialect where the designs differ,
 * places its texts, boxes and bars, and ends by calling Imprimir. imprimirTeste takes such a
 * function and may run it several times, first to try the left margin and then to print. A drawing
 * function must therefore give the same result on every run and touch nothing but the component it
 * receives.
 */
#include "labels/ImpressoesTeste.h"

#include "labelprinter/BrsETQZplII.h"
#include "labels/ImpressaoVigiada.h"
#include "labels/MargemEsquerda.h"

namespace labels {
namespace {

const QString racao = QStringLiteral("RAÇÃO PARA CÃES ÁÉÍÓÚ 5KG");
const QString medioPorte = QStringLiteral("MÉDIO PORTE");
// A complete EAN-13 whose last digit is the check digit: the odd positions add up to 25 and the
// even ones to 30, 25 + 3 x 30 = 115, and 5 completes 120. Changing a digit means working out the
// last one again.
const QString ean = QStringLiteral("7896003701685");

// ZPL II and the dialects derived from it take the first design of the two-column and block prints.
bool familiaZpl(TBrsETQ &etq)
{
    // The cast also accepts classes derived from TBrsETQZplII, which comparing Modelo() with one
    // value would not. Casting the pointer gives null for other printers, where casting the
    // reference would throw.
    return dynamic_cast<TBrsETQZplII *>(&etq.ETQ()) != nullptr;
}

// The type of the font argument picks the overload: "0" in quotes is sent as a font name, a plain
// 2 as a font number. The ZPL and etqEscLabel designs use names, the others numbers.
void texto(TBrsETQ &etq, const char *fonte, int mh, int mv, int v, int h, const QString &t, bool reverso = false)
{
    etq.ImprimirTexto(orNormal, QString::fromLatin1(fonte), mh, mv, v, h, t, 0, reverso);
}

void texto(TBrsETQ &etq, int fonte, int mh, int mv, int v, int h, const QString &t, bool reverso = false)
{
    etq.ImprimirTexto(orNormal, fonte, mh, mv, v, h, t, 0, reverso);
}

// The test bars share orientation and becSIM, so only the type, widths, place, code and height
// vary between designs.
void barras(TBrsETQ &etq, TBrsTipoCodBarra tipo, int larga, int fina, int v, int h, const QString &codigo,
            int altura)
{
    etq.ImprimirBarras(orNormal, tipo, larga, fina, v, h, codigo, altura, becSIM);
}

} // namespace

void imprimirEtiquetaSimples(TBrsETQ &etq, int copias, int avanco)
{
    // The choice here is by exact model, unlike the familiaZpl test of the two-column and block
    // prints: a dialect derived from ZPL II that reports another model does not take the first
    // design.
    switch (etq.Modelo()) {
    case etqZPLII:
        // The box and the name start at the same point, 3, 3, and the name is drawn with `reverso`
        // on. They have to be moved together.
        etq.ImprimirCaixa(3, 3, 90, 5, 5, 0, 4);
        texto(etq, "T", 10, 10, 3, 3, racao, true);
        texto(etq, "S", 10, 10, 8, 3, medioPorte);
        barras(etq, barEAN13, 2, 2, 13, 5, ean, 10);
        etq.ImprimirCaixa(13, 32, 56, 17, 1, 1, 0);
        texto(etq, "G", 40, 80, 18, 35, QStringLiteral("R$"));
        texto(etq, "G", 55, 100, 15, 50, QStringLiteral("20,59"));
        break;
    case etqEscLabel:
        // Colour is a state of the component and applies to what is drawn after it, so the order
        // of these calls is part of the design. DefinirCorPadrao ends each coloured stretch before
        // the texts that follow.
        etq.DefinirCor(0, 0, 255, 255, 255, 255, 0, 200);
        etq.ImprimirCaixa(2, 1, 85, 7, 7, 0, 4);
        etq.DefinirCorPadrao();
        texto(etq, "T", 9, 9, 3, 3, racao, true);
        texto(etq, "S", 9, 7, 9, 3, medioPorte);
        etq.DefinirCor(255, 0, 0, 255, 255, 255, 255, 0);
        barras(etq, barEAN13, 2, 2, 15, 5, ean, 10);
        etq.DefinirCor(0, 0, 0, 255, 0, 128, 0, 150);
        etq.ImprimirCaixa(13, 32, 56, 17, 1, 1, 0);
        etq.DefinirCorPadrao();
        texto(etq, "G", 40, 80, 18, 35, QStringLiteral("R$"));
        texto(etq, "G", 55, 100, 15, 50, QStringLiteral("20,59"));
        break;
    default:
        etq.DefinirCor(0, 0, 255, 0, 0, 0, 0, 0);
        texto(etq, 2, 2, 2, 3, 3, racao, true);
        texto(etq, 2, 2, 1, 8, 3, medioPorte);
        barras(etq, barEAN13, 2, 2, 13, 5, ean, 10);
        etq.ImprimirCaixa(10, 32, 56, 13, 1, 1, 0);
        texto(etq, 3, 3, 2, 16, 35, QStringLiteral("R$"));
        texto(etq, 3, 4, 4, 12, 50, QStringLiteral("20,59"));
        break;
    }
    etq.Imprimir(copias, avanco);
}

void imprimirEtiqueta2Colunas(TBrsETQ &etq, int copias, int avanco)
{
    const QString alocasia = QStringLiteral("ALOCASIA CUPREA P15");
    const QString pulmao = QStringLiteral("PULMAO DE ACO");
    // Both columns belong to one label: the second repeats the drawing further along, from 32 in
    // this design and from 55 in the other.
    if (familiaZpl(etq)) {
        texto(etq, "0", 20, 30, 2, 3, alocasia);
        texto(etq, "0", 20, 20, 6, 3, pulmao);
        // Interleaved 2 of 5 encodes digits in pairs, so a code needs an even number of them;
        // "00000044" has eight and "0044" four.
        barras(etq, barINTERLEAVED, 2, 2, 9, 3, QStringLiteral("00000044"), 10);
        etq.ImprimirCaixa(22, 3, 25, 7, 1, 1, 0);
        texto(etq, "T", 15, 3, 23, 5, QStringLiteral("RS"));
        texto(etq, "T", 15, 6, 23, 10, QStringLiteral("140,59"));
        texto(etq, "0", 20, 30, 2, 32, alocasia);
        texto(etq, "0", 20, 20, 6, 32, pulmao);
        barras(etq, barINTERLEAVED, 2, 2, 9, 32, QStringLiteral("0044"), 10);
        texto(etq, "T", 15, 30, 23, 32, QStringLiteral("RS"));
        texto(etq, "T", 15, 20, 23, 38, QStringLiteral("140,59"));
    } else {
        texto(etq, 2, 1, 2, 2, 3, alocasia);
        texto(etq, 2, 1, 2, 6, 3, pulmao);
        barras(etq, barINTERLEAVED, 3, 2, 10, 3, QStringLiteral("0044"), 8);
        texto(etq, 2, 2, 2, 23, 3, QStringLiteral("R$"));
        texto(etq, 2, 2, 2, 23, 9, QStringLiteral("140,59"));
        // One text broken by hand over two lines, at 2 and at 6, because each call here draws a
        // single line.
        texto(etq, 2, 1, 2, 2, 55, QStringLiteral("ALOCASIA CUPREA P15 PULMAO DE"));
        texto(etq, 2, 1, 2, 6, 55, QStringLiteral("ACO"));
        barras(etq, barEAN13, 3, 2, 10, 55, ean, 10);
        texto(etq, 2, 2, 2, 24, 55, QStringLiteral("R$"));
        texto(etq, 2, 2, 2, 24, 58, QStringLiteral("140,59"));
    }
    // The label with its two columns is closed once, and the number of copies goes to Imprimir.
    // imprimirBlocoDeEtiquetas does it the other way round.
    etq.FinalizarEtiqueta(1, 0);
    etq.Imprimir(copias, avanco);
}

void imprimirBlocoDeEtiquetas(TBrsETQ &etq, int copias, int avanco)
{
    struct Produto
    {
        const char *nome, *segundaLinha, *codigo, *preco;
    };
    // Each code carries its own valid EAN-13 check digit; for the second, 37 + 3 x 27 = 118, which
    // 2 completes to 120.
    static const Produto produtos[] = {
        {"BISCOITO MARILAN RECH 335G", "CHOC BRANCO", "7896003701685", "20,59"},
        {"SABAO EM PO FLASH 1KG", "ADVANCED - UNIDADE", "7898903097042", "3,18"},
        {"AMACIANTE AMACIEX 5 LTS", "MACIO MATRIX FIX", "7898237690230", "8,60"},
    };
    const bool zpl = familiaZpl(etq);
    for (const Produto &p : produtos) {
        // fromLatin1 reads one character per byte, which is right for these plain ASCII texts. An
        // accented letter in a UTF-8 source would come out as two wrong characters.
        const QString nome = QString::fromLatin1(p.nome), segunda = QString::fromLatin1(p.segundaLinha),
                      codigo = QString::fromLatin1(p.codigo), preco = QString::fromLatin1(p.preco);
        etq.IniciarEtiqueta();
        if (zpl) {
            etq.ImprimirCaixa(3, 3, 90, 5, 5, 0, 0);
            texto(etq, "T", 10, 10, 3, 3, nome, true);
            texto(etq, "S", 10, 10, 8, 3, segunda);
            barras(etq, barEAN13, 2, 2, 13, 5, codigo, 10);
            texto(etq, "G", 40, 80, 18, 35, QStringLiteral("R$"));
            texto(etq, "G", 55, 100, 15, 50, preco);
        } else {
            texto(etq, 2, 2, 2, 3, 3, nome, true);
            texto(etq, 2, 2, 1, 8, 3, segunda);
            barras(etq, barEAN13, 2, 2, 13, 5, codigo, 10);
            texto(etq, 3, 3, 2, 18, 35, QStringLiteral("R$"));
            texto(etq, 3, 4, 4, 15, 50, preco);
        }
        // Each product's label is closed with its own number of copies, so the block itself is
        // printed once: with 2 copies, three labels are closed with 2 each and Imprimir receives
        // 1.
        etq.FinalizarEtiqueta(copias, avanco);
    }
    etq.Imprimir(1, avanco);
}

void imprimirTeste(ConfiguradorETQ &configuracao, const QString &nome,
                   const std::function<void(TBrsETQ &, int, int)> &imprimir, int copias,
                   platform::device::PrintMonitor *monitor)
{
    // Shared by the two steps through their reference captures: `verificar` sets it and `enviar`
    // reads it. This depends on imprimirVigiado running them in that order, and before this
    // function returns.
    int avanco = 0;
    EtapasImpressao etapas;
    etapas.verificar = [&](TBrsETQ &etq) {
        // Read once the settings are in: a hand edit of the settings file reaches the advance box there.
        avanco = textoParaInteiro(configuracao.textoAvanco(), 0);
        // Tries the drawing with a given margin and tells whether it works. With a margin of 0 no
        // trial is made. With any other, the drawing is tried at 0 first, and only when that
        // succeeds does verificarMargemEsquerda receive this function to examine the margin.
        const auto prova = [&](int margem) {
            return provarDesenho(etq, margem, [&](TBrsETQ &copia) { imprimir(copia, copias, avanco); });
        };
        // A print that fails without any margin is not the margin's fault: it fails below with its own message.
        if (etq.MargemEsquerda() != 0 && !prova(0))
            verificarMargemEsquerda(etq, QStringLiteral("a impressão de teste \"%1\"").arg(nome), prova);
    };
    // `etiquetas` keeps its -1, so the watcher is not given a label count for a test print.
    etapas.enviar = [&](TBrsETQ &etq) { imprimir(etq, copias, avanco); };
    imprimirVigiado(configuracao, monitor, etapas);
}

QString textoQRCodeTeste()
{
    return QStringLiteral("Brisvane - Etiqueta de Teste: https://www.velmor.com.br");
}

void imprimirQRCodeTeste(TBrsETQ &etq, int copias, int avanco)
{
    etq.ImprimirQRCode(10, 10, textoQRCodeTeste(), 4, 0, 2);
    // Closed as a single label; the copies are asked for in Imprimir, as in the two-column print.
    etq.FinalizarEtiqueta(1, 0);
    etq.Imprimir(copias, avanco);
}

void imprimirImagemTeste(TBrsETQ &etq, const QString &nomeImagem, int copias, int avanco)
{
    // Only the picture's name is passed on; this function loads no picture itself.
    etq.ImprimirImagem(1, 1, 10, nomeImagem);
    etq.Imprimir(copias, avanco);
}

} // namespace labels
