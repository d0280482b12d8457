#pragma once
// A readable, seekable byte stream held in memory: what the image checks and the writers' image uploads
// read. Reading past the end raises instead of returning short data, so no reader can run off the bytes.
#include "platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>

// Reading past the end of a stream.
class EStreamRead : public platform::Exception
{
public:
    using platform::Exception::Exception;
};

class MemoryStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    // Loads a whole file; raises platform::FileError when it cannot be read.
    static MemoryStream fromFile(const QString &fileName);

    std::int64_t size() const { return std::int64_t(m_bytes.size()); }
    std::int64_t position() const { return m_pos; }
    // Any position from 0 to size() is allowed; others raise EStreamRead.
    void seek(std::int64_t pos);
    // Exactly `count` bytes from the position on, or EStreamRead (position unchanged then).
    std::string read(std::int64_t count);
    std::uint8_t readByte();
    // Up to `count` bytes; fewer at the end of the stream.
    std::string readSome(std::int64_t count);
    const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::int64_t m_pos = 0;
};
