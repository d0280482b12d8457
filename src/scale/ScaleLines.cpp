#include "scale/ScaleLines.h"

#include "scale/ScaleTempFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Windows-1252 bytes folded to lower case: ASCII letters, the accented Latin-1 letters and the four
// letters of the 0x80-0x9F block that have a case partner.
struct FoldTable
{
    unsigned char map[256];
    constexpr FoldTable() : map()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            map[c] = static_cast<unsigned char>(c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                map[c] = static_cast<unsigned char>(c + 32);
        map[0x8A] = 0x9A; // Š
        map[0x8C] = 0x9C; // Œ
        map[0x8E] = 0x9E; // Ž
        map[0x9F] = 0xFF; // Ÿ
    }
};
constexpr FoldTable foldTable;

inline unsigned char fold(char c)
{
    return foldTable.map[static_cast<unsigned char>(c)];
}

} // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0)
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::uint64_t foldedHash(std::string_view line)
{
    // The standard hash of the bytes mapped so that the two letters of a case pair always agree: in
    // Windows-1252 they differ only in bit 0x20 (ASCII and the accented Latin letters), 0x10 (the pairs of the
    // 0x80-0x9F block) or 0x60 (Ÿ and ÿ), so every byte gets 0x20 and every byte above 0x7F also 0x50. Lines
    // that the mapping confuses are told apart by the comparison that follows a hash match. Records are
    // mostly blank padding, so trailing blanks count only through the length.
    static constexpr char eightBlanks[] = "        ";
    std::size_t end = line.size();
    while (end >= 8 && std::memcmp(line.data() + end - 8, eightBlanks, 8) == 0)
        end -= 8;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    thread_local std::string folded;
    folded.resize(end);
    char *out = folded.data();
    const char *in = line.data();
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        out[i] = char(c | 0x20 | ((c >> 7) * 0x50));
    }
    return std::hash<std::string_view>{}(folded) ^ line.size();
}

namespace {
// Full buffers of a streamed list go to its file at this size; the buffer is then reused.
constexpr std::size_t flushSize = std::size_t(256) << 10;
} // namespace

ScaleLines::ScaleLines() = default;
ScaleLines::~ScaleLines() = default;

void ScaleLines::streamTo(const QString &path)
{
    m_file = std::make_unique<ScaleTempFile>(path);
    m_data.reserve(2 * flushSize);
    if (m_data.size() >= flushSize)
        flush();
}

void ScaleLines::reserve(std::size_t lines)
{
    m_starts.reserve(lines);
    m_expected = lines;
}

void ScaleLines::flush()
{
    m_file->write(m_data);
    m_flushed += m_data.size();
    m_data.clear();
}

std::string_view ScaleLines::line(std::size_t index, std::string &scratch) const
{
    if (index == m_starts.size())
        return m_last;
    const std::uint64_t start = m_starts[index];
    const std::uint64_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_flushed + m_data.size();
    const std::size_t length = std::size_t(end - start - 2);
    if (start >= m_flushed)
        return std::string_view(m_data).substr(std::size_t(start - m_flushed), length);
    scratch = m_file->readAt(start, length);
    return scratch;
}

void ScaleLines::pushLast()
{
    if (!m_hasLast)
        return;
    m_starts.push_back(m_flushed + m_data.size());
    m_data.append(m_last).append("\r\n", 2);
    if (m_file && m_data.size() >= flushSize)
        flush();
}

bool ScaleLines::insertIfNew(std::size_t number, std::string_view text)
{
    const std::uint64_t h = foldedHash(text);
    const auto [it, inserted] = m_distinct.try_emplace(h, number);
    if (inserted)
        return true;
    std::string scratch;
    if (equalIgnoringCase(line(it->second, scratch), text))
        return false;
    // Two different lines with one hash: rare enough for a plain list of its own.
    const auto [first, last] = m_collisions.equal_range(h);
    for (auto c = first; c != last; ++c)
        if (equalIgnoringCase(line(c->second, scratch), text))
            return false;
    m_collisions.emplace(h, number);
    return true;
}

void ScaleLines::add(std::string text)
{
    pushLast();
    m_last = std::move(text);
    m_hasLast = true;
    if (m_indexed)
        insertIfNew(m_starts.size(), m_last);
}

bool ScaleLines::addUnique(std::string text)
{
    if (!m_indexed) {
        m_indexed = true;
        m_distinct.reserve(std::max(m_expected, size()));
        std::string scratch;
        for (std::size_t i = 0; i < size(); ++i)
            insertIfNew(i, line(i, scratch));
    }
    // The new line gets the number after the last one; when it is a duplicate, nothing was added.
    if (!insertIfNew(size(), text))
        return false;
    pushLast();
    m_last = std::move(text);
    m_hasLast = true;
    return true;
}

std::string &ScaleLines::last()
{
    // The line may change, so the index is built again when it is next needed.
    m_indexed = false;
    m_distinct.clear();
    m_collisions.clear();
    return m_last;
}

std::string ScaleLines::bytes() const
{
    std::string out = m_flushed > 0 ? m_file->readAll() : std::string();
    out += m_data;
    if (m_hasLast)
        out.append(m_last).append("\r\n", 2);
    return out;
}

std::vector<std::string> ScaleLines::lines() const
{
    const std::string all = bytes();
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        const std::uint64_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_flushed + m_data.size();
        out.emplace_back(all, std::size_t(m_starts[i]), std::size_t(end - m_starts[i] - 2));
    }
    if (m_hasLast)
        out.push_back(m_last);
    return out;
}

void ScaleLines::clear()
{
    m_flushed = 0;
    m_data.clear();
    m_starts.clear();
    m_last.clear();
    m_hasLast = false;
    m_distinct.clear();
    m_collisions.clear();
    m_indexed = false;
}

void ScaleLines::prepend(const ScaleLines &front)
{
    if (front.empty())
        return;
    std::vector<std::string> all = front.lines();
    std::vector<std::string> mine = lines();
    all.insert(all.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    if (m_file)
        m_file->truncate();
    clear();
    for (std::string &text : all)
        add(std::move(text));
}

void ScaleLines::save(const QString &path)
{
    std::unique_ptr<ScaleTempFile> file;
    if (m_file && m_file->target() == path) {
        file = std::move(m_file);
    } else {
        file = std::make_unique<ScaleTempFile>(path);
        if (m_flushed > 0)
            file->write(m_file->readAll());
    }
    file->write(m_data);
    if (m_hasLast) {
        file->write(m_last);
        file->write("\r\n");
    }
    file->commit();
    m_file.reset();
    clear();
}
