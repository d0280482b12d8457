#pragma once
// The lines of one scale file while a writer builds them.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class AtomicFile;
}

// The lines of one file, as the bytes written (CR LF is added when the file is saved). Lines are gathered in
// one buffer; a list that streams to its file (streamTo) passes full buffers on to a temporary file beside
// the target, so memory stays bounded whatever the number of items. The last line is kept apart, so a
// writer can still complete it through last().
class ScaleLines
{
public:
    ScaleLines();
    ~ScaleLines();
    ScaleLines(const ScaleLines &) = delete;
    ScaleLines &operator=(const ScaleLines &) = delete;

    void add(std::string line);
    void add(std::string_view line);
    void add(const char *line) { add(std::string_view(line)); }
    // Appends the line unless the list already has an equal one, letter case aside (Windows-1252 letters,
    // accented ones included). Returns whether it was appended.
    bool addUnique(std::string line);
    bool addUnique(std::string_view line);
    bool addUnique(const char *line) { return addUnique(std::string_view(line)); }
    // Puts the lines of `front` before the lines already here.
    void prepend(const ScaleLines &front);
    // Room for about `bytes` bytes of lines (line breaks included) in memory.
    void reserve(std::size_t bytes);

    // A copy of the lines.
    std::vector<std::string> lines() const;
    std::size_t size() const { return m_starts.size() + (m_hasLast ? 1 : 0); }
    bool empty() const { return !m_hasLast; }
    std::string &last() { return m_last; }

    // From now on full buffers go to a temporary file that save() renames to `path`.
    void streamTo(const QString &path);
    // Writes the whole file (every line followed by CR LF, no byte-order mark) to `path` through a temporary
    // file renamed over it; the list is empty afterwards. Throws platform::FileError.
    void save(const QString &path);

private:
    // An indexed line: its hash, where it starts counted from the file start, its length.
    struct Kept
    {
        std::uint64_t hash;
        std::uint64_t start;
        std::uint32_t size;
    };

    void pushLast();
    void flush();
    void clearLines();
    std::string allBytes() const;
    std::string_view memoryLine(std::size_t index) const;
    void reserveIndex();
    void rebuildIndex();
    std::size_t find(std::string_view line, std::uint64_t hash) const;
    std::string_view keptLine(const Kept &k, std::string &scratch) const;
    void keep(std::uint64_t hash, std::uint32_t size, std::size_t slot);

    // Lines before the last not yet passed to the file, each followed by CR LF.
    std::string m_data;
    std::uint64_t m_flushed = 0;            // bytes already in the file
    std::vector<std::uint64_t> m_starts;    // where each line before the last starts, counted from the file start
    std::string m_last;
    bool m_hasLast = false;
    std::unique_ptr<platform::AtomicFile> m_file;

    // Index of the distinct lines by their case-folded bytes, built on the first addUnique. Each slot holds the
    // high half of a line's hash and its Kept entry plus one (0 = empty slot). Lines are compared where they
    // are: in the buffer, or read back from the temporary file (only when hashes agree).
    std::vector<std::uint64_t> m_slots;
    std::vector<Kept> m_kept;
    bool m_indexed = false;
};

// Whether two lines are equal without regard to letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);
// A hash of a line that equal lines share whatever their letter case.
std::uint64_t foldedHash(std::string_view line);
