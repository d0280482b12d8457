/*
 * Finds a four-part version in a 64-bit ELF file by walking the section headers to one named
 * section and parsing the text behind a marker. The file's own numbers are untrusted input:
 * offsets and sizes are compared with the file size before the contents are read. A file that
 * fails a check has no version, and no error is raised.
 */
#include "platform/version.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <elf.h>

namespace platform {
namespace {

constexpr char SectionName[] = ".brisvane_version";
constexpr char Marker[] = "BRISVANE-VERSION:";

template <typename T>
bool readAt(QFile &f, qint64 offset, T &out)
{
    // The size is subtracted from the file size rather than added to the offset, which could
    // overflow. A file shorter than the structure gives a negative limit, so even offset 0 is
    // refused.
    if (offset < 0 || offset > f.size() - qint64(sizeof out) || !f.seek(offset))
        return false;
    return f.read(reinterpret_cast<char *>(&out), sizeof out) == static_cast<qint64>(sizeof out);
}

std::optional<QByteArray> sectionContents(QFile &f)
{
    Elf64_Ehdr eh;
    if (!readAt(f, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    const qint64 fileSize = f.size();
    auto header = [&](int i, Elf64_Shdr &sh) {
        return readAt(f, static_cast<qint64>(eh.e_shoff) + qint64(i) * qint64(sizeof(Elf64_Shdr)), sh);
    };
    Elf64_Shdr names;
    // Offset first, then size against what remains after it: the sum of the two could wrap around
    // in 64 bits.
    if (!header(eh.e_shstrndx, names) || names.sh_offset > quint64(fileSize) || names.sh_size > quint64(fileSize) - names.sh_offset)
        return std::nullopt;
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!header(i, sh) || sh.sh_name >= names.sh_size)
            continue;
        char name[sizeof SectionName] = {};
        if (!f.seek(static_cast<qint64>(names.sh_offset + sh.sh_name)))
            continue;
        // The read and the comparison include the terminating zero, so a longer name that merely
        // begins with this one does not match.
        const qint64 got = f.read(name, sizeof SectionName);
        if (got <= 0 || std::strncmp(name, SectionName, sizeof SectionName) != 0)
            continue;
        // A NOBITS section occupies no bytes in the file. The first section with the right name
        // decides; the search does not go on past a bad one.
        if (sh.sh_type == SHT_NOBITS || sh.sh_size > 256 || sh.sh_offset > quint64(fileSize) || sh.sh_size > quint64(fileSize) - sh.sh_offset)
            return std::nullopt;
        f.seek(static_cast<qint64>(sh.sh_offset));
        return f.read(static_cast<qint64>(sh.sh_size));
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> readFileVersion(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto contents = sectionContents(f);
    if (!contents || !contents->startsWith(Marker))
        return std::nullopt;
    // sizeof counts the marker's terminating zero, hence the - 1. The text ends at the first zero
    // byte, which drops any padding.
    const QString text = QString::fromLatin1(contents->mid(int(sizeof Marker) - 1)).section(QChar(0), 0, 0);
    // Five digits at most keep each part within an int; "1.2.3" has only three parts and gives no
    // version.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return FileVersion{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace platform
