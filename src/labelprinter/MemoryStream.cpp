/*
 * Reads bytes held in memory through one shared position, checking each request before moving it.
 * The position stays within 0..size(), so the count of bytes left is never negative.
 */
#include "labelprinter/MemoryStream.h"

#include <QFile>

MemoryStream MemoryStream::fromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("Não foi possível ler o arquivo ") + fileName);
    const QByteArray data = f.readAll();
    return MemoryStream(std::string(data.constData(), size_t(data.size())));
}

void MemoryStream::seek(std::int64_t pos)
{
    // The end itself is a valid position: readSome gives nothing there and read(0) succeeds.
    if (pos < 0 || pos > size())
        throw EStreamRead(QStringLiteral("Posição inválida no fluxo de dados: %1").arg(pos));
    m_pos = pos;
}

std::string MemoryStream::read(std::int64_t count)
{
    // Comparing with the bytes left avoids the sum `m_pos + count`, which could overflow.
    if (count < 0 || count > size() - m_pos)
        throw EStreamRead(QStringLiteral("Erro de leitura do fluxo de dados: fim dos dados"));
    std::string out = m_bytes.substr(size_t(m_pos), size_t(count));
    m_pos += count;
    return out;
}

std::uint8_t MemoryStream::readByte()
{
    if (m_pos >= size())
        throw EStreamRead(QStringLiteral("Erro de leitura do fluxo de dados: fim dos dados"));
    return static_cast<std::uint8_t>(m_bytes[size_t(m_pos++)]);
}

std::string MemoryStream::readSome(std::int64_t count)
{
    if (count < 0)
        count = 0;
    // At position 8 of 10 bytes, a request for 5 gives 2.
    const std::int64_t n = std::min(count, size() - m_pos);
    std::string out = m_bytes.substr(size_t(m_pos), size_t(n));
    m_pos += n;
    return out;
}
