#pragma once
// The lines of one scale file while a writer builds them.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ScaleTempFile;

// Whether two lines are equal without regard to letter case (Windows-1252 letters, accented ones included).
bool equalIgnoringCase(std::string_view a, std::string_view b);
// A hash of a line that equal lines share whatever their letter case.
std::uint64_t foldedHash(std::string_view line);

// The lines of one file, as the bytes written (CR LF is added when the file is saved). Lines are gathered in
// one buffer; a list that streams to its file (streamTo) passes full buffers on to a temporary file beside
// the target, so memory stays small whatever the number of items. The last line is kept apart, so a writer
// can still complete it through last().
class ScaleLines
{
public:
    ScaleLines();
    ~ScaleLines();
    ScaleLines(const ScaleLines &) = delete;
    ScaleLines &operator=(const ScaleLines &) = delete;

    void add(std::string line);
    void add(std::string_view line) { add(std::string(line)); }
    void add(const char *line) { add(std::string(line)); }
    // Appends the line unless the list already has an equal one, letter case aside (Windows-1252 letters,
    // accented ones included). Returns whether it was appended.
    bool addUnique(std::string line);
    bool addUnique(std::string_view line) { return addUnique(std::string(line)); }
    bool addUnique(const char *line) { return addUnique(std::string(line)); }
    // Puts the lines of `front` before the lines already here.
    void prepend(const ScaleLines &front);

    // A copy of the lines.
    std::vector<std::string> lines() const;
    std::size_t size() const { return m_starts.size() + (m_hasLast ? 1 : 0); }
    bool empty() const { return !m_hasLast; }
    // The last line, for a writer to complete.
    std::string &last();
    // The whole file: every line followed by CR LF, no byte-order mark.
    std::string bytes() const;

    // Room for about `lines` lines, so a long list does not grow step by step.
    void reserve(std::size_t lines);
    // From now on full buffers go to a temporary file that save() renames to `path`.
    void streamTo(const QString &path);
    // Writes the whole file to `path` through a temporary file renamed over it; the list is empty afterwards.
    // Throws platform::FileError.
    void save(const QString &path);

private:
    // The text of line `index`: from the buffer, or read back from the temporary file into `scratch`.
    std::string_view line(std::size_t index, std::string &scratch) const;
    void pushLast();
    void flush();
    // Records `text` as line `number` unless an equal line is recorded; returns whether it was new.
    bool insertIfNew(std::size_t number, std::string_view text);
    void clear();

    std::string m_data;                   // lines not yet passed to the file, each followed by CR LF
    std::uint64_t m_flushed = 0;          // bytes already in the file
    std::vector<std::uint64_t> m_starts;  // where each line before the last starts, counted from the file start
    std::string m_last;
    bool m_hasLast = false;
    std::unique_ptr<ScaleTempFile> m_file;
    // The distinct lines by the hash of their letter-case-folded bytes, built on the first addUnique (lists
    // that never ask for uniqueness pay nothing): hash to line number, and the lines whose hash another line
    // already had.
    std::unordered_map<std::uint64_t, std::size_t> m_distinct;
    std::unordered_multimap<std::uint64_t, std::size_t> m_collisions;
    bool m_indexed = false;
    std::size_t m_expected = 0; // lines the writer expects (reserve)
};
