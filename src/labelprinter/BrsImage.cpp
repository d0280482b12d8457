/*
 * Recognises PCX, BMP and PNG pictures by their header bytes and turns a one-bit BMP into top-down
 * rows of packed pixels. The PNG check goes through LerCabecalhoPNG, which walks the chunks with
 * LerBlocoPNG until it meets IHDR. BMPMonoParaRaster starts with VerificarBMP and checks the sizes
 * in 64-bit arithmetic before it copies a row. PCX and BMP fields are read by absolute offset,
 * which leaves the stream's position alone, while PNG chunks are read from the current position
 * onwards.
 */
#include "labelprinter/BrsImage.h"

#include <limits>

namespace {

// Puts the stream back where it was, whatever happens.
class PositionGuard
{
public:
    explicit PositionGuard(MemoryStream &s) : m_stream(s), m_pos(s.position()) {}
    ~PositionGuard() { m_stream.seek(m_pos); }

private:
    MemoryStream &m_stream;
    std::int64_t m_pos;
};

// The byte at an offset, or -1 beyond the end.
int byteAt(const MemoryStream &s, std::int64_t offset)
{
    if (offset < 0 || offset >= s.size())
        return -1;
    return static_cast<unsigned char>(s.bytes()[size_t(offset)]);
}

bool hasBytes(const MemoryStream &s, std::int64_t offset, std::int64_t count) { return offset >= 0 && offset + count <= s.size(); }

// Low byte first, so 3E 00 00 00 gives 62. There is no bounds check here: callers establish with
// hasBytes that all four bytes exist.
std::uint32_t le32(const MemoryStream &s, std::int64_t offset)
{
    const auto &b = s.bytes();
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[size_t(offset + i)]);
    return v;
}

std::uint16_t le16(const MemoryStream &s, std::int64_t offset)
{
    const auto &b = s.bytes();
    return std::uint16_t(static_cast<unsigned char>(b[size_t(offset)]) | (static_cast<unsigned char>(b[size_t(offset + 1)]) << 8));
}

std::uint32_t be32(const std::string &b, size_t offset)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
    return v;
}

const QString kNaoBmpMono = QStringLiteral("Imagem não é BMP Monocromática");

} // namespace

bool VerificarPCX(MemoryStream &aStream, bool Monocromatico)
{
    if (byteAt(aStream, 0) != 10)
        return false;
    // Monochrome means one bit per pixel (byte 3) in one colour plane (byte 65). A stream too
    // short for either gives -1 and fails the comparison.
    return !Monocromatico || (byteAt(aStream, 3) == 1 && byteAt(aStream, 65) == 1);
}

bool VerificarBMP(MemoryStream &aStream, bool Monocromatico)
{
    if (byteAt(aStream, 0) != 'B' || byteAt(aStream, 1) != 'M')
        return false;
    if (!Monocromatico)
        return true;
    // One plane and one bit per pixel; hasBytes covers both 16-bit fields at once.
    return hasBytes(aStream, 26, 4) && le16(aStream, 26) == 1 && le16(aStream, 28) == 1;
}

bool VerificarPNG(MemoryStream &aStream, bool Monocromatico)
{
    int width = 0, height = 0;
    std::uint8_t depth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
    try {
        LerCabecalhoPNG(aStream, width, height, depth, colorType, compression, filter, interlace);
    } catch (const std::exception &) {
        return false;
    }
    // The depth stays 0 when no 13-byte IHDR was found, so such a stream fails the monochrome
    // test.
    return depth == 1 || !Monocromatico;
}

void LerBlocoPNG(MemoryStream &aStream, std::int64_t &aLength, std::string &aType, std::string &aData)
{
    aLength = be32(aStream.read(4), 0);
    aType = aStream.read(4);
    aData.clear();
    if (aLength > 0)
        aData = aStream.read(aLength); // refuses a length beyond the stream before allocating
    // The four bytes must still be consumed, because the next call expects to start at the
    // following chunk's length.
    aStream.read(4);                   // CRC, not checked
}

void LerCabecalhoPNG(MemoryStream &aStream, int &aWidth, int &aHeight, std::uint8_t &aBitDepth,
                     std::uint8_t &aColorType, std::uint8_t &aCompressionMethod, std::uint8_t &aFilterMethod,
                     std::uint8_t &aInterlaceMethod)
{
    aWidth = aHeight = 0;
    aBitDepth = aColorType = aCompressionMethod = aFilterMethod = aInterlaceMethod = 0;
    PositionGuard guard(aStream);
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    aStream.seek(0);
    if (aStream.readSome(8) != signature)
        throw EBrsImage(QStringLiteral("Imagem não é PNG"));
    std::int64_t length = 0;
    std::string type, data;
    // An empty chunk also ends the walk, as do IHDR and IEND.
    do {
        LerBlocoPNG(aStream, length, type, data);
    } while (type != "IHDR" && type != "IEND" && length > 0);
    if (type != "IHDR" || length != 13)
        return;
    // A value above 2147483647 comes out negative through the signed cast.
    aWidth = static_cast<std::int32_t>(be32(data, 0));
    aHeight = static_cast<std::int32_t>(be32(data, 4));
    aBitDepth = static_cast<std::uint8_t>(data[8]);
    aColorType = static_cast<std::uint8_t>(data[9]);
    aCompressionMethod = static_cast<std::uint8_t>(data[10]);
    aFilterMethod = static_cast<std::uint8_t>(data[11]);
    aInterlaceMethod = static_cast<std::uint8_t>(data[12]);
}

void BMPMonoParaRaster(MemoryStream &aStream, bool Inverter, int &aBitsPerRow, int &aHeight, std::string &aRaster)
{
    aRaster.clear();
    aBitsPerRow = 0;
    aHeight = 0;
    // The 38 bytes cover every header field read below, so le32 stays inside the stream.
    if (!VerificarBMP(aStream, true) || !hasBytes(aStream, 0, 38))
        throw EBrsImage(kNaoBmpMono);
    const std::int64_t dataOffset = le32(aStream, 10);
    const std::int32_t width = static_cast<std::int32_t>(le32(aStream, 18));
    const std::int32_t height = static_cast<std::int32_t>(le32(aStream, 22));
    // Set before the checks, so the caller still sees the refused height after an exception. A
    // negative height, which BMP uses for rows stored top first, is refused too.
    aHeight = height;
    if (height < 1)
        throw EBrsImage(QStringLiteral("Altura do Bitmap [%1] inválida").arg(height));
    if (width < 1)
        throw EBrsImage(QStringLiteral("Largura do Bitmap [%1] inválida").arg(width));

    if (width > std::numeric_limits<int>::max() - 7) // bits per row must still be an int
        throw EBrsImage(kNaoBmpMono);
    const std::int64_t bytesPerRow = (std::int64_t(width) + 7) / 8;
    aBitsPerRow = static_cast<int>(bytesPerRow * 8);
    const int unusedBits = static_cast<int>(bytesPerRow * 8 - width);
    // A width of 12 takes 2 bytes per row, leaving 4 unused bits and a mask of 0x0F; a width of 8
    // leaves none and the mask is 0.
    const std::uint8_t mask = static_cast<std::uint8_t>((1u << unusedBits) - 1u);

    // Rows are stored 4-byte aligned; the stride comes from the width, never from the size fields, so a
    // forged size cannot move the rows, and every row must lie inside the stream.
    const std::int64_t stride = (std::int64_t(width) + 31) / 32 * 4;
    // The smallest offset is the 14-byte file header. With a width of 33 a row holds 5 bytes of
    // pixels but occupies 8 in the file, and the last row's padding must be present as well.
    if (dataOffset < 14 || stride * height > aStream.size() - dataOffset)
        throw EBrsImage(kNaoBmpMono);

    const std::string &bytes = aStream.bytes();
    aRaster.reserve(size_t(bytesPerRow * height));
    const std::uint8_t flip = Inverter ? 0xFF : 0x00;
    // The file keeps the bottom row first, so counting down yields the top row first.
    for (std::int64_t row = height - 1; row >= 0; --row) {
        const std::int64_t start = dataOffset + row * stride;
        for (std::int64_t i = 0; i < bytesPerRow; ++i) {
            auto b = static_cast<std::uint8_t>(bytes[size_t(start + i)]);
            if (i == bytesPerRow - 1)
                b |= mask;
            // Inversion comes after the mask, so the unused bits end as 0 when inverted: with 4
            // unused bits, 0xA0 becomes 0xAF, then 0x50.
            aRaster.push_back(static_cast<char>(b ^ flip));
        }
        // Row 0 is copied last; the stream is left just behind its pixels, before any padding.
        if (row == 0)
            aStream.seek(start + bytesPerRow);
    }
}
