#pragma once
// Windows profile (INI) files, as the programs and the files in the field expect them: the file found whatever
// the letter case of its name; section and key names matched without regard to letter case; a missing file,
// section or key reads as the caller's default and "Key=" as ""; values trimmed, one pair of enclosing quotes
// removed. A write changes the one line in place and keeps every other byte: a value the key already holds (as
// it reads) leaves its line byte for byte (spacing, quotes, the key's letter case, line end), and a rewritten
// line keeps its own line end; a new key goes after the last key of its section, a new section at the end; new
// lines end in CR LF; CR LF, LF and a lone CR all end a line when reading. Files are read as UTF-8, or as
// Windows-1252 when they are not valid UTF-8, or as UTF-16 (little or big endian) when they start with its
// byte-order mark, as Windows editors save "Unicode" text; a write keeps the file's encoding (and its mark) and
// what every other line reads as. A file in an encoding this reader does not know (UTF-32, NUL bytes without a
// mark, broken UTF-16) is never guessed at: every read of it and every write to it raises FileError naming the
// file, and the file is never written. Every write re-reads the file under a lock on its folder and replaces it
// through a temporary file (platform/atomicfile.h), so no writer loses another's keys, no reader sees a torn
// file, and a full disk leaves the file as it was.
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class IniFile
{
public:
    // Reads the file now; a missing file is an empty one. The file is found as Windows finds it: `path` itself,
    // or else a file of its folder whose name differs only in letter case (platform::caseVariants() says which
    // of several); a first write creates `path`.
    explicit IniFile(QString path);

    // The file read and written: `path`, or the file of another letter case found in its place.
    const QString &path() const { return m_path; }
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSection(const QString &section) const; // key names, in file order
    QStringList sections() const;
    // Whether the file could be read; when not, why, as the message the reads and writes raise.
    bool readable() const { return m_readError.isEmpty(); }
    const QString &readError() const { return m_readError; }
    // Whether the file was there, and its bytes, as this object last read or wrote it: a caller that keeps them
    // can tell later whether anyone changed the file since.
    bool existed() const { return m_exists; }
    const std::string &bytes() const { return m_bytes; }

    // Writes one key to disk at once (CR and LF are dropped from the value). Throws FileError.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Writes several keys of one section in one replacement of the file.
    void writeStrings(const QString &section, const std::vector<std::pair<QString, QString>> &values);

private:
    struct Line
    {
        std::string raw;    // bytes of the line as read, without its line end
        std::string ending; // "\r\n", "\n", a lone "\r", or "" for a last line without one
    };
    // UTF-16 files are held as UTF-8 lines and turned back into UTF-16, mark included, when written.
    enum class Encoding { Utf8, Windows1252, Utf16Le, Utf16Be };

    void load();
    void parse(const std::string &bytes);
    // Throws the read error of a file that could not be read.
    void requireReadable() const;
    // The text of a line, decoded in the file's encoding, without a byte-order mark at its start.
    QString text(size_t index) const;
    std::string encode(const QString &text) const;
    // Index of the section header line, or -1.
    int findSection(const QString &section) const;
    // Index of the key's line within the section starting at header `sectionLine`, or -1.
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;
    // Whether the line changed: a value the key already holds (as it reads) leaves the file as it is.
    bool setValue(const QString &section, const QString &key, const QString &value);
    std::string serialize() const;

    QString m_asked; // the path as the caller gave it
    QString m_path;  // the file it names (see the constructor)
    bool m_exists = false;
    std::string m_bytes;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    QString m_readError;
};

} // namespace platform
