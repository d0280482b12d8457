// Names that reach the component decomposed (a letter followed by a combining accent, as some ERP clients
// send them) print exactly as the same names typed with accented letters, in every language and code page.
#include "CapturedETQ.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

struct Nome
{
    QString composto;
    QString decomposto;
};

const Nome kNomes[] = {
    {QStringLiteral("CAFÉ PILÃO"), QStringLiteral("CAFE\u0301 PILA\u0303O")},
    {QStringLiteral("Açúcar cristal, pão e maçã"), QStringLiteral("Ac\u0327u\u0301car cristal, pa\u0303o e mac\u0327a\u0303")},
    // Two marks on one letter, and a mark at the very start with no letter before it.
    {QStringLiteral("\u0301Ễ ÇÃO"), QStringLiteral("\u0301E\u0302\u0303 C\u0327A\u0303O")},
};

} // namespace

TEST(ComposedText, DecomposedNamesPrintAsTheComposedOnes)
{
    for (TBrsETQModelo modelo : {etqZPLII, etqEscLabel, etqPpla, etqPplb, etqEpl2, etqTSPL}) {
        for (TBrsETQPaginaCodigo pagina : {pceNone, pce437, pce850, pce852, pce860, pce1250, pce1252}) {
            for (const Nome &nome : kNomes) {
                SCOPED_TRACE(std::string(enumName(modelo)) + " " + enumName(pagina) + " " + nome.composto.toStdString());
                const std::string composto =
                    elementsJob(modelo, pagina, nome.composto, QStringLiteral("123"), QStringLiteral("x"));
                EXPECT_EQ(elementsJob(modelo, pagina, nome.decomposto, QStringLiteral("123"), QStringLiteral("x")),
                          composto);
            }
        }
    }
}

// The first name on the pages that hold É and Ã: the accented letters themselves reach the printer (the ZPL II
// family announces and converts 850 and 1252 only), or without a page their base letters.
TEST(ComposedText, TheAccentedLettersReachThePrinter)
{
    const struct
    {
        TBrsETQPaginaCodigo pagina;
        const char *linhas;      // PPLA, PPLB, EPL 2, TSPL
        const char *familiaZpl;  // ZPL II, ESC/Label (hexadecimal escapes of the field data aside)
    } casos[] = {{pceNone, "CAFE PILAO", "CAFE PILAO"},
                 {pce850, "CAF\x90 PIL\xC7O", "CAF\\90 PIL\\C7O"},
                 {pce860, "CAF\x90 PIL\x8EO", "CAF\\90 PIL\\C7O"},
                 {pce1252, "CAF\xC9 PIL\xC3O", "CAF\\C9 PIL\\C3O"}};
    for (TBrsETQModelo modelo : {etqZPLII, etqEscLabel, etqPpla, etqPplb, etqEpl2, etqTSPL}) {
        const bool zpl = modelo == etqZPLII || modelo == etqEscLabel;
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(enumName(modelo)) + " " + enumName(c.pagina));
            const std::string job =
                elementsJob(modelo, c.pagina, kNomes[0].decomposto, QStringLiteral("123"), QStringLiteral("x"));
            const std::string esperado = zpl ? c.familiaZpl : c.linhas;
            EXPECT_NE(job.find(esperado), std::string::npos) << job;
            EXPECT_EQ(job.find('?'), std::string::npos) << job;
        }
    }
}

TEST(ComposedText, CodePageConversionComposesFirst)
{
    EXPECT_EQ(platform::toAnsi(kNomes[0].decomposto), platform::toAnsi(kNomes[0].composto));
    EXPECT_EQ(platform::toCodePage(kNomes[1].decomposto, platform::CodePage::CP850),
              platform::toCodePage(kNomes[1].composto, platform::CodePage::CP850));
    // A text without anything to compose is the text itself, not a copy.
    QString storage;
    const QString plain = QStringLiteral("PÃO FRANCÊS ŒUVRE");
    EXPECT_EQ(platform::composed(plain, storage).data(), plain.constData());
    EXPECT_TRUE(storage.isNull());
    EXPECT_EQ(platform::composed(kNomes[0].decomposto), kNomes[0].composto);
}
