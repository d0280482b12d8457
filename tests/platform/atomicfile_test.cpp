#include "platform/atomicfile.h"
#include "platform/error.h"
#include "testsupport.h"

#include <optional>

#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::AtomicFile;
using testsupport::DiskFullAfter;
using testsupport::entriesOf;
using testsupport::messageOf;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The disk fills up at any point of the new content, the first byte and the last one included: the save is
// an error that names the file, the older file stays byte for byte, and no temporary stays behind.
TEST(AtomicFile, AFullDiskAtAnyPointKeepsTheOlderFile)
{
    const std::string antigo = std::string("conteúdo anterior\r\n\x00\xFF", 22), novo(100000, 'n');
    for (const rlim_t cheio : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(65536), rlim_t(novo.size() - 1)}) {
        QTemporaryDir dir;
        const QString alvo = dir.filePath(QStringLiteral("Objeto.pdf"));
        writeFile(alvo, antigo);
        const QString erro = messageOf([&] {
            AtomicFile file(alvo);
            const DiskFullAfter disco(cheio);
            file.write(novo.substr(0, 5000));
            file.write(novo.substr(5000));
            file.commit();
        });
        EXPECT_EQ(erro.toStdString(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo passou do "
                                                     "tamanho máximo permitido.")
                                          .arg(alvo)
                                          .toStdString())
            << cheio;
        EXPECT_EQ(readFile(alvo), antigo) << cheio;
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Objeto.pdf")}) << cheio;
    }
}

// Runs `body` in a child process in which `folder` is a file system of 64 KiB of its own (a private mount, as
// the superuser or in a user namespace where the system allows one), and returns what it wrote to `out`;
// nullopt when no such file system can be made here.
std::optional<std::string> inSmallFileSystem(const QString &folder, const std::function<std::string()> &body)
{
    return testsupport::inChildProcess(
        [&folder] {
            return testsupport::unshareAsAllowed(CLONE_NEWNS) &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
        },
        body);
}

// The same on a real file system that runs out of space.
TEST(AtomicFile, ARealFullDiskKeepsTheOlderFile)
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("Brisvane.ini"));
    const std::optional<std::string> visto = inSmallFileSystem(dir.path(), [&] {
        writeFile(alvo, "[ETQ]\r\nPorta=LPT1\r\n");
        const QString erro = messageOf([&] {
            AtomicFile file(alvo);
            file.write(std::string(1 << 20, 'n'));
            file.commit();
        });
        return (erro + u'|' + QString::fromStdString(readFile(alvo)) + u'|' + testsupport::entriesOf(dir.path()).join(u','))
            .toStdString();
    });
    if (!visto)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(*visto, QStringLiteral("Não foi possível gravar o arquivo \"%1\": não há espaço livre no disco.|"
                                     "[ETQ]\r\nPorta=LPT1\r\n|Brisvane.ini")
                          .arg(alvo)
                          .toStdString());
}

TEST(AtomicFile, AWholeWriteReplacesTheFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("Conexao.ini"));
    writeFile(alvo, "antigo");
    ASSERT_TRUE(QFile::setPermissions(alvo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    {
        AtomicFile file(alvo);
        file.write("no");
        file.write("vo");
        EXPECT_EQ(readFile(alvo), "antigo"); // nothing shows under the name before the commit
        file.commit();
    }
    EXPECT_EQ(readFile(alvo), "novo");
    EXPECT_EQ(QFile::permissions(alvo), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Conexao.ini")});

    // A file that is not committed leaves nothing.
    {
        AtomicFile file(alvo);
        file.write("abandonado");
    }
    EXPECT_EQ(readFile(alvo), "novo");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Conexao.ini")});
}

TEST(AtomicFile, TemporaryNames)
{
    // What a killed writer leaves is its own; a hidden file of a like shape (a user's backup, a file-sync
    // tool's temporary) is not, outside the scale folder where earlier versions named theirs so.
    struct Case { const char *entry; bool temporary; bool earlierScale; };
    const Case cases[] = {
        {".Brisvane.ini.brisvane-a1B2c3", true, false},  {".Brisvane.ini.brisvane-000000", true, false},
        {".Brisvane.ini.brisvane-a1B2c", false, false},  {".Brisvane.ini.brisvane-a1B2c34", false, false},
        {".Brisvane.ini.brisvane-a1B2c!", false, false}, {"Brisvane.ini.brisvane-a1B2c3", false, false},
        {".brisvane.ini.brisvane-a1B2c3", false, false}, {".Brisvane.ini.Brisvane-a1B2c3", false, false},
        {".Brisvane.ini.a1B2c3", false, true},           {".Brisvane.ini.backup", false, true},
        {".Brisvane.ini.a1B2c34", false, false},         {"Brisvane.ini.tmp-123", false, false},
        {".Brisvane.ini.", false, false},                {".Conexao.ini.brisvane-a1B2c3", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AtomicFile::isTemporaryOf(c.entry, "Brisvane.ini"), c.temporary) << c.entry;
        EXPECT_EQ(AtomicFile::isEarlierScaleTemporaryOf(c.entry, "Brisvane.ini"), c.earlierScale) << c.entry;
    }
}

// A new file gets the process's usual permissions: a shop that keeps its files private (umask 077) keeps
// Conexao.ini, with its encoded password, private too.
TEST(AtomicFile, ANewFileFollowsTheUmask)
{
    QTemporaryDir dir;
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(002)}) {
        const QString alvo = dir.filePath(QStringLiteral("novo-%1.ini").arg(mask, 3, 8, QLatin1Char('0')));
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The umask belongs to the process: a child's own, read afresh by the writer.
            ::umask(mask);
            try {
                AtomicFile file(alvo);
                file.write("x");
                file.commit();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << alvo.toStdString();
    }
}

// A target that is a link: the file it names gets the new content and the link stays a link.
TEST(AtomicFile, ALinkIsWrittenThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString real = dir.filePath(QStringLiteral("real/TXITENS.TXT"));
    const QString link = dir.filePath(QStringLiteral("TXITENS.TXT"));
    writeFile(real, "antigo");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/TXITENS.TXT"), link));
    AtomicFile file(link);
    file.write("novo");
    file.commit();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), "novo");
    EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("TXITENS.TXT")});
}

} // namespace
