// Field-formatting rules and code tables of the scale files.
#include "platform/codepage.h"
#include "scale/BrsCargaBalFormato.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Checks the text rules that give scale records their fixed layout, from padding, integers and
// amounts to code tables and conversion to Windows-1252. Plain functions are compared with literal
// results, while ScaleRecord fields are checked as finished bytes, since width is counted after
// conversion. Amounts start as doubles in money() or as raw ten-thousandths, and the two
// directions differ: building an amount rounds, while writing it truncates. The last test takes
// platform::toCodePage() as its reference instead of literals.
Currency money(double v) { return Currency::fromDouble(v); }

TEST(ScaleFormat, PaddingRules)
{
    // A width of zero or less means no fixed width: the text is neither padded nor cut. Text that
    // is too long keeps its left part on both sides of padding, so "1234567" at width 6 becomes
    // "123456".
    struct Case { std::string got, want; };
    const Case cases[] = {
        {PreencherDireita("ABC", 0, ' '), "ABC"},
        {PreencherDireita("ABC", 5, ' '), "ABC  "},
        {PreencherDireita("ABCDEF", 4, ' '), "ABCD"},
        {PreencherDireita("ABC", 3, ' '), "ABC"},
        {PreencherDireita("ABC", -2, ' '), "ABC"},
        {PreencherDireita("", 3, '0'), "000"},
        {PreencherEsquerda("1234567", 6, '0'), "123456"},
        {PreencherEsquerda("42", 5, '0'), "00042"},
        {PreencherEsquerda("42", 5, ' '), "   42"},
        {PreencherEsquerda("42", 0, '0'), "42"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(ScaleFormat, Integers)
{
    // The sign is part of the text being padded, so the zero lands in front of it.
    EXPECT_EQ(FormatarInteiro(-7, 3, '0'), "0-7");
    EXPECT_EQ(FormatarInteiro(123, 6, '0'), "000123");
    EXPECT_EQ(FormatarInteiro(1234567, 6, '0'), "123456");
    // A number too wide for its field loses its last digits, not its first, and raises no error.
    EXPECT_EQ(FormatarInteiro(1000, 3, '0'), "100");
    EXPECT_EQ(FormatarInteiro(0, 2, '0'), "00");
    // The smallest 32-bit integer has no positive counterpart in 32 bits, so formatting that
    // negates the value first would overflow.
    EXPECT_EQ(FormatarInteiro(INT32_MIN, 0, '0'), "-2147483648");
}

TEST(ScaleFormat, AmountsTruncateWithImpliedDecimals)
{
    // The field holds raw times ten to the power of decimals, divided by 10000 and cut toward
    // zero. For 123490 with two decimals that is 1234.9, so 1234, padded to "001234".
    struct Case { std::int64_t raw; int width, decimals; std::string want; };
    const Case cases[] = {
        {123490, 6, 2, "001234"},     // 12.349
        {-15000, 6, 2, "00-150"},     // -1.5
        {159990, 6, 2, "001599"},     // 15.999: dropped, not rounded
        {100000000, 6, 2, "100000"},  // 10,000.00 keeps its leading digits
        {50000, 6, 3, "005000"},      // 5.000 kg with three decimals
        {500, 3, 1, "000"},           // 0.05 with one decimal
        {9999, 3, 1, "009"},          // 0.9999 is 9.999 tenths
        {-9999, 3, 1, "0-9"},         // toward zero, not down
        {10000, 1, 0, "1"},
        // 2^32 + 5 units: only the low 32 bits of the result are kept
        {(std::int64_t(1) << 32) * 10000 + 50000, 0, 0, "5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatarValor(Currency::fromRaw(c.raw), c.width, c.decimals, '0'), c.want) << c.raw;
}

TEST(ScaleFormat, DoublesBecomeAmountsRoundedToTenThousandths)
{
    // 120.35 has no exact binary form, so the product with 10000 may fall just below 1203500.
    // Truncating here could lose a unit.
    EXPECT_EQ(money(120.35).raw(), 1203500);
    EXPECT_EQ(money(0.05).raw(), 500);
    EXPECT_EQ(money(99.95).raw(), 999500);
    EXPECT_EQ(money(-1.5).raw(), -15000);
    // 0.4 of a raw unit goes down to 0, and 0.6 in the next line goes up to 1.
    EXPECT_EQ(money(0.00004).raw(), 0);
    EXPECT_EQ(money(0.00006).raw(), 1);
    // Neither NaN nor 1e300 has a raw integer value, so both must raise an error before any
    // conversion to an integer.
    EXPECT_THROW(money(std::nan("")), EBrsCargaBal);
    EXPECT_THROW(money(1e300), EBrsCargaBal);
}

TEST(ScaleFormat, WordsAndSums)
{
    // words end at positions 6 and 12 of 20 characters
    EXPECT_EQ(CortarNaPalavra("ABCDEF GHIJK LMNOPQR", 15), "ABCDEF GHIJK");
    // With no blank inside the width, the word itself is cut there, so the field is not left
    // empty.
    EXPECT_EQ(CortarNaPalavra("ABCDEFGHIJ", 4), "ABCD");
    EXPECT_EQ(CortarNaPalavra("ABC", 10), "ABC");
    EXPECT_EQ(CortarNaPalavra("ABC", 3), "ABC");
    EXPECT_EQ(CortarNaPalavra("AB CD", 0), "");
    EXPECT_EQ(PrimeiraPalavra("Maria da Silva"), "Maria");
    EXPECT_EQ(PrimeiraPalavra("Maria"), "Maria");
    EXPECT_EQ(PrimeiraPalavra(""), "");
    EXPECT_EQ(SomaCaracteres(""), 0);
    EXPECT_EQ(SomaCaracteres("AB"), 65 + 66);
    EXPECT_EQ(SomaCaracteres("\xE7"), 0xE7); // bytes count unsigned
    EXPECT_EQ(FormatarBooleano(true), "1");
    EXPECT_EQ(FormatarBooleano(false), "0");
}

TEST(ScaleFormat, CodeTables)
{
    EXPECT_EQ(CodigoTipoVenda(tpvPeso), "0");
    EXPECT_EQ(CodigoTipoVenda(tpvUnidade), "1");
    EXPECT_EQ(CodigoTipoVenda(tpvEAN13), "2");
    EXPECT_EQ(CodigoTipoVenda(tpvEAN13Und), "5");
    EXPECT_EQ(TipoVendaFilizola(tpvPeso), 'P');
    // The same sale type has a different character for each family: 'U' here, '1' for Ramuza and
    // '6' for URF32. The functions cannot stand in for one another.
    EXPECT_EQ(TipoVendaUrano(tpvUnidade), 'U');
    EXPECT_EQ(TipoVendaRamuza(tpvUnidade), '1');
    EXPECT_EQ(TipoVendaURF32(tpvUnidade), '6');
    // An empty optional marks a type the model cannot express. The caller has to handle it, as
    // ScaleLoadContext::tipoVenda() does by raising an error.
    EXPECT_FALSE(TipoVendaFilizola(tpvEAN13).has_value());
    EXPECT_FALSE(TipoVendaURF32(tpvEAN13Und).has_value());
    EXPECT_EQ(LetraTipoValidade(tpvDias), "D");
    EXPECT_EQ(LetraTipoValidade(tpvMeses), "M");
    EXPECT_EQ(CodigoUnidadePorcao(tpUnidades), "2");
    EXPECT_EQ(CodigoUnidadePorcao429(tpMililitros429), "1");
    EXPECT_EQ(CodigoParteDecimal(tpPara34), "5");
    EXPECT_EQ(CodigoParteDecimal429(tpPara12_429), "3");
    EXPECT_EQ(CodigoMedidaCaseira(tpColherSopa), "00");
    EXPECT_EQ(CodigoMedidaCaseira(tpLata), "26");
    EXPECT_EQ(CodigoMedidaCaseira429(tpLata429), "26");
    EXPECT_EQ(CodigoMedidaCaseira429(tpPratoRaso429), "28");
}

TEST(ScaleFormat, TextsAreFittedToTheCodePageBeforePadding)
{
    // "Ç" and "€" are one byte each in Windows-1252; a character the page lacks becomes one '?'.
    EXPECT_EQ(ScaleRecord().text(u"AÇÃO", 6).str(), "A\xC7\xC3O  ");
    // The literal is split because a hex escape takes all the hex digits that follow: "\x801"
    // would be read as one escape.
    EXPECT_EQ(ScaleRecord().text(u"€1", 3).str(), "\x80" "1 ");
    EXPECT_EQ(ScaleRecord().text(u"a\u4E2Db", 4).str(), "a?b ");
    // This character takes two UTF-16 units but must give a single '?', leaving room for one blank
    // in the field of 4.
    EXPECT_EQ(ScaleRecord().text(QString::fromUtf8("x\xF0\x9F\x98\x80y"), 4).str(), "x?y "); // outside the BMP
    EXPECT_EQ(ComprimentoTexto(QString::fromUtf8("\xF0\x9F\x98\x80")), 1);
    EXPECT_EQ(ScaleRecord().text(u"ÁÉÍÓÚ", 3).str(), "\xC1\xC9\xCD");
    // A null character still fills its one byte, so the fields after it keep their positions.
    EXPECT_EQ(ScaleRecord().character(QChar()).str(), std::string(1, '\0'));
}

TEST(ScaleFormat, LineBreaksInTextsBecomeBlanks)
{
    // A name typed over two lines must not split its record: short texts, texts long enough for the
    // eight-at-a-time path, and the recipe-sized texts cut to their field.
    EXPECT_EQ(ScaleRecord().text(u"PAO\r\nDOCE", 10).str(), "PAO  DOCE ");
    // The text has 23 characters with the line break in the second group of eight, so the padding
    // to 24 adds one blank.
    EXPECT_EQ(ScaleRecord().text(u"QUEIJO MINAS\nFRESCAL KG", 24).str(), "QUEIJO MINAS FRESCAL KG ");
    EXPECT_EQ(ScaleRecord().text(u"A\rÇ\nB", 5).str(), "A \xC7 B");
    EXPECT_EQ(TextoArquivo(u"modo de preparo:\r\nasse por 40 min"), "modo de preparo:  asse por 40 min");
}

TEST(ScaleFormat, RecordTextsMatchThePlatformConversion)
{
    // Every code unit up to U+02FF and some beyond, at every alignment, as the platform converts them.
    QString all;
    // Stops before U+0300, where the combining accents begin; those would join the letter before
    // them and break the match of one character to one byte.
    for (char16_t c = 1; c < 0x300; ++c)
        all += QChar(c);
    all += QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ中\uFFFD");
    // Shifts of 0 to 7 place each character at each offset within a group of eight.
    for (int shift = 0; shift < 8; ++shift) {
        const QString text = QString(shift, u'x') + all;
        std::string expected = platform::toCodePage(text, platform::AnsiCodePage);
        // The platform conversion keeps line breaks, so the expected bytes need the blanks that
        // the record writer puts in their place.
        std::replace(expected.begin(), expected.end(), '\r', ' ');
        std::replace(expected.begin(), expected.end(), '\n', ' ');
        // The width is the exact length, so nothing is padded or cut. This works because each
        // character here is one UTF-16 unit and becomes one byte.
        EXPECT_EQ(ScaleRecord().text(text, int(text.size())).str(), expected) << shift;
    }
}

} // namespace
