#include "scale/ScaleLines.h"

#include "platform/atomicfile.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

namespace {

// Eight bytes mapped so that the two letters of a case pair always agree: in Windows-1252 the upper and
// lower case of a letter differ only in bits 0x20 (ASCII and the accented Latin letters), 0x10 (the pairs of
// the 0x80-0x9F block) or 0x60 (Ÿ and ÿ). Setting 0x20 in every byte, and 0x70 in every byte above 0x7F,
// gives equal words for lines equal letter case aside; lines the mapping confuses (a rare few) are told apart
// by the byte comparison that follows every hash match.
inline std::uint64_t foldWord(std::uint64_t w)
{
    const std::uint64_t high = w & 0x8080808080808080ull;
    return w | 0x2020202020202020ull | ((high >> 7) * 0x50);
}

inline std::uint64_t mix(std::uint64_t h, std::uint64_t w)
{
    h ^= w;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

inline std::uint64_t load(const char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The length of a line without its trailing blanks (records are mostly blank padding).
std::size_t keptLength(std::string_view line)
{
    std::size_t end = line.size();
#ifdef __SSE2__
    const __m128i blanks = _mm_set1_epi8(' ');
    while (end >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line.data() + end - 16));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks)));
        if (mask != 0xFFFF)
            return end - 16 + std::size_t(32 - __builtin_clz(~mask & 0xFFFF));
        end -= 16;
    }
#endif
    while (end > 0 && line[end - 1] == ' ')
        --end;
    return end;
}

} // namespace

std::uint64_t foldedHash(std::string_view line)
{
    // The trailing blanks only count through the length.
    const std::size_t end = keptLength(line);
    const char *p = line.data();
    // Four independent lanes, so the multiplications overlap.
    std::uint64_t h0 = 0x243F6A8885A308D3ull ^ line.size(), h1 = 0x13198A2E03707344ull, h2 = 0xA4093822299F31D0ull,
                  h3 = 0x082EFA98EC4E6C89ull;
    std::size_t i = 0;
    for (; i + 32 <= end; i += 32) {
        h0 = mix(h0, foldWord(load(p + i)));
        h1 = mix(h1, foldWord(load(p + i + 8)));
        h2 = mix(h2, foldWord(load(p + i + 16)));
        h3 = mix(h3, foldWord(load(p + i + 24)));
    }
    for (; i + 8 <= end; i += 8)
        h0 = mix(h0, foldWord(load(p + i)));
    if (i < end) {
        std::uint64_t w = 0x2020202020202020ull;
        std::memcpy(&w, p + i, end - i);
        h1 = mix(h1, foldWord(w));
    }
    return mix(mix(mix(mix(h0, end), h1), h2), h3);
}

namespace {

// Full buffers of a streamed list go to its file at this size; the buffer is then reused.
constexpr std::size_t flushSize = std::size_t(256) << 10;

constexpr std::uint64_t tagMask = 0xFFFFFFFF00000000ull;

} // namespace

ScaleLines::ScaleLines() = default;
ScaleLines::~ScaleLines() = default;

void ScaleLines::reserve(std::size_t bytes)
{
    if (bytes <= m_data.capacity())
        return;
    m_data.reserve(bytes);
}

void ScaleLines::streamTo(const QString &path)
{
    m_file = std::make_unique<platform::AtomicFile>(path);
    if (m_data.size() >= flushSize)
        flush();
}

void ScaleLines::flush()
{
    m_file->write(std::string_view(m_data.data(), m_data.size()));
    m_flushed += m_data.size();
    m_data.clear();
}

void ScaleLines::pushLast()
{
    if (m_hasLast) {
        const std::size_t needed = m_data.size() + m_last.size() + 2;
        if (needed > m_data.capacity())
            reserve(std::max(needed, m_file ? 2 * flushSize : 2 * m_data.capacity()));
        m_starts.push_back(m_flushed + m_data.size());
        m_data.append(m_last).append("\r\n", 2);
        if (m_file && m_data.size() >= flushSize)
            flush();
    }
    m_hasLast = true;
}

void ScaleLines::add(std::string line)
{
    pushLast();
    m_last = std::move(line);
    if (m_indexed) {
        reserveIndex();
        const std::uint64_t h = foldedHash(m_last);
        const std::size_t s = find(m_last, h);
        if (m_slots[s] == 0)
            keep(h, std::uint32_t(m_last.size()), s);
    }
}

void ScaleLines::add(std::string_view line)
{
    add(std::string(line));
}

bool ScaleLines::addUnique(std::string line)
{
    if (!m_indexed)
        rebuildIndex();
    reserveIndex();
    const std::uint64_t h = foldedHash(line);
    const std::size_t s = find(line, h);
    if (m_slots[s] != 0)
        return false;
    pushLast();
    m_last = std::move(line);
    keep(h, std::uint32_t(m_last.size()), s);
    return true;
}

bool ScaleLines::addUnique(std::string_view line)
{
    return addUnique(std::string(line));
}

// Indexes the last line, which starts where the lines before it end.
void ScaleLines::keep(std::uint64_t hash, std::uint32_t size, std::size_t slot)
{
    m_kept.push_back({hash, m_flushed + m_data.size(), size});
    m_slots[slot] = (hash & tagMask) | std::uint64_t(m_kept.size());
}

// Keeps the index at most half full, counting one more line.
void ScaleLines::reserveIndex()
{
    const std::size_t needed = (m_kept.size() + 2) * 2;
    if (needed <= m_slots.size())
        return;
    std::size_t capacity = 64;
    while (capacity < needed)
        capacity *= 2;
    m_slots.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        std::size_t s = std::size_t(m_kept[k].hash) & mask;
        while (m_slots[s] != 0)
            s = (s + 1) & mask;
        m_slots[s] = (m_kept[k].hash & tagMask) | std::uint64_t(k + 1);
    }
}

// Indexes the lines already in the list (added before the first addUnique or after a prepend).
void ScaleLines::rebuildIndex()
{
    m_indexed = true;
    m_slots.clear();
    m_kept.clear();
    const std::vector<std::string> existing = lines();
    for (std::size_t i = 0; i < existing.size(); ++i) {
        const std::string &line = existing[i];
        reserveIndex();
        const std::uint64_t h = foldedHash(line);
        const std::size_t s = find(line, h);
        if (m_slots[s] != 0)
            continue;
        const std::uint64_t start = i < m_starts.size() ? m_starts[i] : m_flushed + m_data.size();
        m_kept.push_back({h, start, std::uint32_t(line.size())});
        m_slots[s] = (h & tagMask) | std::uint64_t(m_kept.size());
    }
    reserveIndex();
}

// The bytes of the indexed line that starts at `start`: the last line, a line still in the buffer, or one
// read back from the temporary file into `scratch`.
std::string_view ScaleLines::keptLine(const Kept &k, std::string &scratch) const
{
    const std::uint64_t lastStart = m_flushed + m_data.size();
    if (k.start == lastStart)
        return m_last;
    if (k.start >= m_flushed)
        return std::string_view(m_data.data() + (k.start - m_flushed), k.size);
    scratch = m_file->readAt(k.start, k.size);
    return scratch;
}

// The slot of an equal line already indexed, or the empty slot where the line goes.
std::size_t ScaleLines::find(std::string_view line, std::uint64_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const std::uint64_t tag = hash & tagMask;
    std::string scratch;
    for (std::size_t s = std::size_t(hash) & mask;; s = (s + 1) & mask) {
        const std::uint64_t slot = m_slots[s];
        if (slot == 0)
            return s;
        if ((slot & tagMask) != tag)
            continue;
        const Kept &k = m_kept[std::size_t(slot & ~tagMask) - 1];
        if (k.hash == hash && k.size == line.size() && equalIgnoringCase(keptLine(k, scratch), line))
            return s;
    }
}

std::string ScaleLines::allBytes() const
{
    std::string out = m_flushed > 0 ? m_file->readAll() : std::string();
    out.append(m_data.data(), m_data.size());
    if (m_hasLast)
        out.append(m_last).append("\r\n", 2);
    return out;
}

std::string_view ScaleLines::memoryLine(std::size_t index) const
{
    if (index == m_starts.size())
        return m_last;
    const std::uint64_t start = m_starts[index];
    const std::uint64_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_flushed + m_data.size();
    return std::string_view(m_data.data(), m_data.size()).substr(std::size_t(start - m_flushed), std::size_t(end - start - 2));
}

std::vector<std::string> ScaleLines::lines() const
{
    std::vector<std::string> out;
    out.reserve(size());
    if (m_flushed == 0) {
        for (std::size_t i = 0; i < size(); ++i)
            out.emplace_back(memoryLine(i));
        return out;
    }
    const std::string bytes = allBytes();
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        const std::uint64_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_flushed + m_data.size();
        out.emplace_back(bytes, std::size_t(m_starts[i]), std::size_t(end - m_starts[i] - 2));
    }
    if (m_hasLast)
        out.push_back(m_last);
    return out;
}

void ScaleLines::clearLines()
{
    m_flushed = 0;
    m_data.clear();
    m_starts.clear();
    m_last.clear();
    m_hasLast = false;
    m_slots.clear();
    m_kept.clear();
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
    clearLines();
    for (std::string &line : all)
        add(std::move(line));
}

void ScaleLines::save(const QString &path)
{
    if (m_file && m_file->target() == path) {
        m_file->write(std::string_view(m_data.data(), m_data.size()));
        if (m_hasLast) {
            m_file->write(m_last);
            m_file->write("\r\n");
        }
        m_file->commit();
    } else {
        platform::AtomicFile whole(path);
        whole.write(allBytes());
        whole.commit();
    }
    m_file.reset();
    clearLines();
}
