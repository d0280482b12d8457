// Monochrome picture checks and the bitmap-to-raster conversion, on small fixtures under tests/data/images.
#include "labelprinter/BrsImage.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Each call reads the fixture again into its own stream, so a position moved by one check cannot
// affect another.
MemoryStream image(const char *name)
{
    return MemoryStream(testsupport::readFile(testsupport::dataPath(QStringLiteral("images/") + QLatin1String(name))));
}

// Returns the refusal's message, or a marker that matches none of the expected texts when the
// conversion succeeds. An exception unrelated to EBrsImage leaves the helper and fails the calling
// test.
QString rasterError(const char *name)
{
    MemoryStream s = image(name);
    int bits = 0, height = 0;
    std::string raster;
    try {
        BMPMonoParaRaster(s, false, bits, height, raster);
    } catch (const EBrsImage &e) {
        return e.message();
    }
    return QStringLiteral("<nenhum erro>");
}

} // namespace

TEST(BrsImageTest, FixturesAreThere)
{
    // 14 bytes of file header, 40 of info header, 8 of palette and 2 rows of 4: ten pixels need 2
    // bytes, and BMP pads each row to a multiple of 4.
    EXPECT_EQ(image("mono_10x2.bmp").size(), 70);
}

TEST(BrsImageTest, ChecksByFormat)
{
    // Whatever passes the strict check of a format also passes its loose one. header_only.bmp and
    // first_chunk_empty.png pass the loose check alone, so that answer does not promise a usable
    // picture.
    struct Case { const char *file; bool pcxMono, pcxAny, bmpMono, bmpAny, pngMono, pngAny; } cases[] = {
        {"mono.pcx", true, true, false, false, false, false},
        {"color.pcx", false, true, false, false, false, false},
        {"short.pcx", false, true, false, false, false, false},
        {"mono_10x2.bmp", false, false, true, true, false, false},
        {"color_24bit.bmp", false, false, false, true, false, false},
        {"header_only.bmp", false, false, false, true, false, false},
        {"mono_1bit.png", false, false, false, false, true, true},
        {"palette_1bit.png", false, false, false, false, true, true},
        {"color_8bit.png", false, false, false, false, false, true},
        {"first_chunk_empty.png", false, false, false, false, false, true},
        {"truncated.png", false, false, false, false, false, false},
        {"hostile_length.png", false, false, false, false, false, false},
        {"short.png", false, false, false, false, false, false},
    };
    for (const auto &c : cases) {
        MemoryStream s = image(c.file);
        // From the middle, a check has to find the start of the picture by itself and put the
        // position back. From 0, one that merely rewound would pass too.
        s.seek(s.size() / 2);
        const auto pos = s.position();
        EXPECT_EQ(VerificarPCX(s, true), c.pcxMono) << c.file;
        EXPECT_EQ(VerificarPCX(s, false), c.pcxAny) << c.file;
        EXPECT_EQ(VerificarBMP(s, true), c.bmpMono) << c.file;
        EXPECT_EQ(VerificarBMP(s, false), c.bmpAny) << c.file;
        EXPECT_EQ(VerificarPNG(s, true), c.pngMono) << c.file;
        EXPECT_EQ(VerificarPNG(s, false), c.pngAny) << c.file;
        EXPECT_EQ(s.position(), pos) << c.file;
    }
    MemoryStream empty;
    EXPECT_FALSE(VerificarPCX(empty, false));
    EXPECT_FALSE(VerificarBMP(empty, false));
    EXPECT_FALSE(VerificarPNG(empty, false));
}

TEST(BrsImageTest, PngHeader)
{
    MemoryStream s = image("palette_1bit.png");
    s.seek(5);
    int w = -1, h = -1;
    // Starting values that differ from every expected result, so an output left unwritten is
    // noticed.
    std::uint8_t depth = 9, type = 9, comp = 9, filter = 9, interlace = 9;
    LerCabecalhoPNG(s, w, h, depth, type, comp, filter, interlace);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(comp + filter + interlace, 0);
    EXPECT_EQ(s.position(), 5);

    MemoryStream first = image("first_chunk_empty.png");
    LerCabecalhoPNG(first, w, h, depth, type, comp, filter, interlace);
    // Width and depth still held 3 and 1 from the palette picture, so the zeros were written by
    // this call: an empty first chunk yields zeros, not an error.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(depth, 0);

    MemoryStream bmp = image("mono_8x2.bmp");
    try {
        LerCabecalhoPNG(bmp, w, h, depth, type, comp, filter, interlace);
        FAIL();
    } catch (const EBrsImage &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Imagem não é PNG"));
    }
    EXPECT_EQ(bmp.position(), 0);

    // A chunk length beyond the stream raises the read error before anything is allocated.
    MemoryStream hostile = image("hostile_length.png");
    EXPECT_THROW(LerCabecalhoPNG(hostile, w, h, depth, type, comp, filter, interlace), EStreamRead);
    EXPECT_EQ(hostile.position(), 0);
}

TEST(BrsImageTest, PngChunk)
{
    MemoryStream s = image("mono_1bit.png");
    // Skips the 8-byte PNG signature. Unlike the header reader, the chunk reader starts at the
    // current position and stays behind the chunk, here at 33.
    s.seek(8);
    std::int64_t len = 0;
    std::string type, data;
    LerBlocoPNG(s, len, type, data);
    EXPECT_EQ(len, 13);
    EXPECT_EQ(type, "IHDR");
    EXPECT_EQ(data.size(), 13u);
    EXPECT_EQ(s.position(), 8 + 4 + 4 + 13 + 4);
    // Keeps 31 of the 33 bytes. Length, type and data are complete, so the error shows that the
    // closing checksum must be readable although it is not returned.
    MemoryStream cut(image("mono_1bit.png").bytes().substr(0, 8 + 4 + 4 + 13 + 2));
    cut.seek(8);
    EXPECT_THROW(LerBlocoPNG(cut, len, type, data), EStreamRead);
}

TEST(BrsImageTest, RasterOfTenPixelWideBitmap)
{
    MemoryStream s = image("mono_10x2.bmp");
    int bits = 0, height = 0;
    std::string raster;
    BMPMonoParaRaster(s, false, bits, height, raster);
    // The width is reported rounded up to whole bytes, 10 to 16, not as the picture's own.
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(raster, std::string("\x0F\xFF\xAA\xBF", 4)); // top row first, 6 unused bits set
    s.seek(0);
    BMPMonoParaRaster(s, true, bits, height, raster);
    // Inverting flips the filler bits as well: 0xBF becomes 0x40. The explicit length is needed
    // because the second byte is zero and would end a plain literal.
    EXPECT_EQ(raster, std::string("\xF0\x00\x55\x40", 4));
}

TEST(BrsImageTest, RasterWithoutMaskAndWithSizeZero)
{
    int bits = 0, height = 0;
    std::string a, b;
    MemoryStream filled = image("mono_8x2.bmp");
    MemoryStream zero = image("mono_8x2_size0.bmp");
    BMPMonoParaRaster(filled, false, bits, height, a);
    EXPECT_EQ(bits, 8);
    BMPMonoParaRaster(zero, false, bits, height, b);
    EXPECT_EQ(a, std::string("\x3C\x81", 2));
    EXPECT_EQ(a, b);
}

TEST(BrsImageTest, RasterRefusals)
{
    EXPECT_EQ(rasterError("mono_height_minus5.bmp"), QStringLiteral("Altura do Bitmap [-5] inválida"));
    // All of these share one message, including the two that are BMP files by the loose check but
    // cannot supply monochrome rows.
    for (const char *f : {"color_24bit.bmp", "mono.pcx", "mono_truncated.bmp", "mono_hostile_sizes.bmp",
                          "header_only.bmp", "mono_1bit.png"})
        EXPECT_EQ(rasterError(f), QStringLiteral("Imagem não é BMP Monocromática")) << f;
}
