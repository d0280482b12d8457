#include "platform/ini.h"

#include "platform/atomicfile.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <string_view>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimBytes(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool validUtf8(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        size_t len;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Holds an exclusive advisory lock on a folder for the lifetime of the object.
class FolderLock
{
public:
    explicit FolderLock(const QString &dir)
    {
        m_fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

std::string readAll(const QString &path, bool &exists)
{
    exists = false;
    std::string bytes;
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return bytes;
    exists = true;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// Replaces the file at `path` with `bytes` through a temporary file in its folder, so a reader sees the old
// file or the new one, never a torn one. The file keeps its permissions; a read-only file is refused, as
// Windows refuses it, instead of being silently replaced.
void writeWhole(const QString &path, const std::string &bytes)
{
    // Through a symbolic link the file it points at is rewritten, not the link.
    const QFileInfo info(path);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st {};
    if (::stat(targetName.constData(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(targetName.constData(), W_OK) != 0))
        throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo é somente leitura.").arg(path));
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

// One more than the largest process number the system hands out (the kernel's own ceiling, 2^22, when it
// cannot be read).
long processNumberLimit()
{
    long limit = 4194304;
    if (FILE *f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        long read = 0;
        if (std::fscanf(f, "%ld", &read) == 1 && read > 1)
            limit = read;
        std::fclose(f);
    }
    return limit;
}

// Whether `entry` is "NAME.tmp-<process number>", the temporary that earlier versions wrote a settings file
// through, of a process that is gone. Only a name those versions could have made counts: the number as the
// process number is written (no sign, no leading zero), above 0 and below the system's ceiling, so a user's
// "NAME.tmp-20240115" or "NAME.tmp-0" is never taken for one. Those versions held the folder lock while it
// existed, and the caller holds it now, so the process number is only a second guard.
bool isOldTemporaryOf(std::string_view entry, std::string_view name, long pidLimit)
{
    constexpr std::string_view marker = ".tmp-";
    if (entry.size() <= name.size() + marker.size() || entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), marker.size()) != marker)
        return false;
    const std::string_view digits = entry.substr(name.size() + marker.size());
    if (digits.size() > 9 || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long number = std::stol(std::string(digits));
    if (number >= pidLimit)
        return false;
    const pid_t pid = pid_t(number);
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

QString stripValue(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(QString path) : m_asked(std::move(path))
{
    // Found as Windows finds it: a file copied from there as "CONEXAO.INI" is "Conexao.ini".
    m_path = findCaseInsensitive(m_asked);
    load();
}

void IniFile::load()
{
    m_bytes = readAll(m_path, m_exists);
    parse(m_bytes);
}

namespace {

// The text of UTF-16 code units after the byte-order mark as UTF-8, or nothing when the units do not make
// text (an odd byte left over, a surrogate without its pair): such a file could not be written back as read.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        units[i] = char16_t(hi << 8 | lo);
    }
    for (size_t i = 0; i < units.size(); ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < units.size() && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (QChar::isSurrogate(units[i]))
            return std::nullopt;
    }
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toStdString();
}

std::string utf8ToUtf16(const std::string &text, bool bigEndian)
{
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    std::string out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    out.reserve(2 + 2 * size_t(s.size()));
    for (const QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

} // namespace

void IniFile::requireReadable() const
{
    if (!m_readError.isEmpty())
        throw FileError(m_readError);
}

void IniFile::parse(const std::string &fileBytes)
{
    m_lines.clear();
    m_readError.clear();
    m_encoding = Encoding::Utf8;
    auto refuse = [this](const QString &why) {
        m_readError = QStringLiteral("O arquivo \"%1\" não pôde ser lido (%2) e não foi alterado. Salve-o como "
                                     "texto UTF-8, ANSI ou Unicode (UTF-16) e tente de novo.")
                          .arg(m_path, why);
    };
    std::optional<std::string> utf16;
    const std::string_view all(fileBytes);
    // A UTF-32 mark starts with a UTF-16 one: it is looked for first.
    if (startsWith(all, std::string_view("\xFF\xFE\0\0", 4)) || startsWith(all, std::string_view("\0\0\xFE\xFF", 4))) {
        refuse(QStringLiteral("está em UTF-32, codificação que o programa não lê"));
        return;
    }
    if (startsWith(all, "\xFF\xFE") || startsWith(all, "\xFE\xFF")) {
        const bool bigEndian = all[0] == '\xFE';
        utf16 = utf16ToUtf8(all.substr(2), bigEndian);
        if (!utf16) {
            refuse(QStringLiteral("o texto UTF-16 está incompleto ou danificado"));
            return;
        }
        m_encoding = bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
    } else if (all.find('\0') != std::string_view::npos) {
        // Text in a wider encoding without its mark: read as 8-bit text, every key would be lost.
        refuse(QStringLiteral("tem bytes nulos e nenhuma marca de codificação"));
        return;
    } else {
        m_encoding = validUtf8(fileBytes) ? Encoding::Utf8 : Encoding::Windows1252;
    }
    const std::string &bytes = utf16 ? *utf16 : fileBytes;
    // CR LF, LF and a lone CR all end a line: files edited on old Macs, or cut short after a CR, still have
    // every key on a line of its own.
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string::npos) {
            line.raw = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.raw = bytes.substr(pos, end - pos);
            const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            line.ending = crlf ? "\r\n" : std::string(1, bytes[end]);
            pos = end + line.ending.size();
        }
        m_lines.push_back(std::move(line));
    }
}

namespace {
const std::string kUtf8Bom = "\xEF\xBB\xBF";

// The bytes of a line after a byte-order mark at its start. The mark is kept in the file but never read as
// part of a name, whichever page the file is decoded in.
std::string_view withoutBom(const std::string &raw)
{
    std::string_view v(raw);
    if (v.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        v.remove_prefix(kUtf8Bom.size());
    return v;
}

bool hasNonAscii(const std::string &bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A line without a line end (the file's last) gets one before another line is put after it, so no write joins
// two lines. A line end it has, a lone CR included, is its own and stays.
void endLine(std::string &ending)
{
    if (ending.empty())
        ending = "\r\n";
}
} // namespace

QString IniFile::text(size_t index) const
{
    const std::string_view bytes = withoutBom(m_lines[index].raw);
    if (m_encoding == Encoding::Windows1252)
        return fromCodePage(bytes, CodePage::CP1252);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::string IniFile::encode(const QString &text) const
{
    if (m_encoding == Encoding::Windows1252)
        return toCodePage(text, CodePage::CP1252);
    return text.toStdString();
}

namespace {
// The section name of a header line "[Name]", or a null string.
QString headerName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return {};
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return {};
    return t.mid(1, close - 1).trimmed();
}
} // namespace

int IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const QString name = headerName(text(i));
        if (!name.isNull() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    size_t i = size_t(sectionLine) + 1;
    while (i < m_lines.size() && headerName(text(i)).isNull())
        ++i;
    return int(i);
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    const QString wanted = key.trimmed();
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const QString line = text(size_t(i));
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || line.trimmed().startsWith(u';'))
            continue;
        if (line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    requireReadable();
    const int s = findSection(section);
    if (s < 0)
        return defaultValue;
    const int k = findKey(s, key);
    if (k < 0)
        return defaultValue;
    const QString line = text(size_t(k));
    return stripValue(line.mid(line.indexOf(u'=') + 1));
}

bool IniFile::sectionExists(const QString &section) const
{
    requireReadable();
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    requireReadable();
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    requireReadable();
    QStringList keys;
    const int s = findSection(section);
    if (s < 0)
        return keys;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const QString line = text(size_t(i));
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && !line.trimmed().startsWith(u';'))
            keys << line.left(eq).trimmed();
    }
    return keys;
}

QStringList IniFile::sections() const
{
    requireReadable();
    QStringList names;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const QString name = headerName(text(i));
        if (!name.isNull())
            names << name;
    }
    return names;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &rawValue)
{
    QString value = rawValue;
    value.remove(u'\r');
    value.remove(u'\n');
    const std::string crlf = "\r\n";
    int s = findSection(section);
    if (s < 0) {
        if (!m_lines.empty())
            endLine(m_lines.back().ending);
        m_lines.push_back({encode(u'[' + section.trimmed() + u']'), crlf});
        m_lines.push_back({encode(key.trimmed() + u'=' + value), crlf});
        return true;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        const QString old = text(size_t(k));
        // A value the key already holds leaves its line as it is: its spacing, quotes, the letter case of its
        // key and its line end.
        if (stripValue(old.mid(old.indexOf(u'=') + 1)) == stripValue(value))
            return false;
        const QString keyText = old.left(old.indexOf(u'=')).trimmed();
        Line &line = m_lines[size_t(k)];
        const std::string bom = line.raw.substr(0, line.raw.size() - withoutBom(line.raw).size());
        line.raw = bom + encode(keyText + u'=' + value);
        endLine(line.ending);
        return true;
    }
    // After the last key (or the header) of the section, before any blank lines that close it.
    int insertAt = s + 1;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (!trimBytes(m_lines[size_t(i)].raw).empty())
            insertAt = i + 1;
    endLine(m_lines[size_t(insertAt - 1)].ending);
    m_lines.insert(m_lines.begin() + insertAt, Line{encode(key.trimmed() + u'=' + value), crlf});
    return true;
}

std::string IniFile::serialize() const
{
    std::string out;
    for (const Line &l : m_lines)
        out.append(l.raw).append(l.ending);
    if (m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be)
        return utf8ToUtf16(out, m_encoding == Encoding::Utf16Be);
    if (m_encoding == Encoding::Utf8 || !hasNonAscii(out) || !validUtf8(out))
        return out;
    // A Windows-1252 file whose other non-ASCII bytes happen to form valid UTF-8 would be read as UTF-8 once
    // the value that made it invalid is gone, and every accented value in it would change. It is written in
    // UTF-8 instead, each line carrying the text this reader found in it.
    out.clear();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string &raw = m_lines[i].raw;
        out.append(raw, 0, raw.size() - withoutBom(raw).size());
        out.append(text(i).toStdString()).append(m_lines[i].ending);
    }
    return out;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString &section, const std::vector<std::pair<QString, QString>> &values)
{
    const QString dir = QFileInfo(m_asked).absolutePath();
    if (!QFileInfo(dir).isDir())
        throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta não existe.").arg(m_path));
    FolderLock lock(dir);
    // Found again under the lock: the write goes to the file there is now, never to a second one beside it.
    m_path = findCaseInsensitive(m_asked);
    const QFileInfo info(m_path);
    // The temporaries that killed saves of earlier versions left behind go too (the writer removes those of
    // its own kind).
    const std::string name = QFile::encodeName(info.fileName()).toStdString();
    const long pidLimit = processNumberLimit();
    AtomicFile::removeStale(dir, [&](std::string_view entry) { return isOldTemporaryOf(entry, name, pidLimit); });
    load(); // what another program wrote since this object read the file is kept
    // A file that could not be read is left exactly as it is: anything written into it would be in an
    // encoding other than its own, or would drop the keys it holds.
    requireReadable();
    bool changed = !m_exists;
    for (const auto &[key, value] : values)
        changed = setValue(section, key, value) || changed;
    // A file that already holds every value is left as it is, not rewritten (and flushed) for nothing.
    if (!changed)
        return;
    std::string bytes = serialize();
    writeWhole(info.absoluteFilePath(), bytes);
    m_bytes = std::move(bytes);
    m_exists = true;
}

} // namespace platform
