#pragma once
// Checks of picture files before they are uploaded to a label printer, and the conversion of a monochrome
// Windows bitmap into raw printer rows. Every routine works on a MemoryStream and never changes its bytes;
// lengths and sizes read from a file are checked against the stream before anything is read or allocated.
#include "labelprinter/MemoryStream.h"

#include <cstdint>
#include <string>

class EBrsImage : public platform::Exception
{
public:
    using platform::Exception::Exception;
};

// The three checks leave the stream's position as it was and never raise for a wrong format.
bool VerificarPCX(MemoryStream &aStream, bool Monocromatico);
bool VerificarBMP(MemoryStream &aStream, bool Monocromatico);
bool VerificarPNG(MemoryStream &aStream, bool Monocromatico);

// One PNG chunk at the current position: length (big-endian), type, data, CRC (not checked). A length
// beyond the end of the stream raises EStreamRead before anything is allocated.
void LerBlocoPNG(MemoryStream &aStream, std::int64_t &aLength, std::string &aType, std::string &aData);

// The IHDR values of a PNG; all 0 when the chunks before IHDR or IEND do not lead to a 13-byte IHDR.
// Raises EBrsImage "Imagem não é PNG" without the signature; the stream's position is restored.
void LerCabecalhoPNG(MemoryStream &aStream, int &aWidth, int &aHeight, std::uint8_t &aBitDepth,
                     std::uint8_t &aColorType, std::uint8_t &aCompressionMethod, std::uint8_t &aFilterMethod,
                     std::uint8_t &aInterlaceMethod);

// The rows of a monochrome bitmap, top row first, each (width rounded up to whole bytes) long, the unused
// low bits of each row's last byte set, every byte inverted when asked.
void BMPMonoParaRaster(MemoryStream &aStream, bool Inverter, int &aBitsPerRow, int &aHeight, std::string &aRaster);
