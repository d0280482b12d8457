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
    // What a killed writer leaves carries the marker; a hidden file of a like shape (a user's backup, a
    // file-sync tool's temporary, what the scale writer of earlier versions named its temporaries) does not,
    // and is never taken for one.
    struct Case { const char *entry; bool temporary; };
    const Case cases[] = {
        {".Brisvane.ini.brisvane-a1B2c3", true},  {".Brisvane.ini.brisvane-000000", true},
        {".Brisvane.ini.brisvane-a1B2c", false},  {".Brisvane.ini.brisvane-a1B2c34", false},
        {".Brisvane.ini.brisvane-a1B2c!", false}, {"Brisvane.ini.brisvane-a1B2c3", false},
        {".brisvane.ini.brisvane-a1B2c3", false}, {".Brisvane.ini.Brisvane-a1B2c3", false},
        {".Brisvane.ini.a1B2c3", false},          {".Brisvane.ini.backup", false},
        {".Brisvane.ini.a1B2c34", false},         {"Brisvane.ini.tmp-123", false},
        {".Brisvane.ini.", false},                {".Conexao.ini.brisvane-a1B2c3", false},
        {".Brisvane.brisvane-a1B2c3", false},     {".Brisvane.ini~00000000.brisvane-a1B2c3", false},
        {".brisvane-a1B2c3", false},              {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AtomicFile::isTemporaryOf(c.entry, "Brisvane.ini"), c.temporary) << c.entry;
}

// A child process starts writing `target` and ends half-way, as a killed run does: no destructor, no
// clean-up, its temporary left behind. Returns whether it got as far as writing.
bool leftByAKilledRun(const QString &target)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            AtomicFile file(target);
            file.write("interrompido");
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A target name up to the folder's limit (255 bytes here) is written and read back, ASCII or accented, though
// its temporary's name would pass the limit: that one is shortened, on a whole character, and a killed run's
// temporary of the same target is still recognised and removed by the next write; the temporaries of another
// long name that begins alike, and a user's file that only looks like one, stay. A name past the limit is
// refused, naming the file and why, and leaves nothing.
TEST(AtomicFile, LongNamesAreWrittenAndTheirKilledTemporariesRemoved)
{
    auto repeat = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string nomes[] = {
        repeat("a", 235) + ".pdf",                    // 239 bytes
        repeat("b", 246) + ".TXT",                    // 250
        repeat("c", 251) + ".pdf",                    // 255
        "P" + repeat("ã", 117) + ".pdf",              // 239
        "Promoções " + repeat("é", 117) + ".pdf",     // 250
        "R" + repeat("ç", 125) + ".pdf",              // 255
        repeat("€", 84) + "x.p",                      // 255, three-byte characters
        "Pães " + repeat("\xF0\x9F\x8D\x9E", 60) + ".pdf", // 250, four-byte characters
    };
    for (const std::string &nome : nomes) {
        ASSERT_GE(nome.size(), 239u);
        ASSERT_LE(nome.size(), 255u);
        QTemporaryDir dir;
        const QString alvo = dir.filePath(QString::fromStdString(nome));
        // Another long name, equal to this one but for its last letter.
        std::string vizinho = nome;
        vizinho.back() = 'Z';
        const QString alvoVizinho = dir.filePath(QString::fromStdString(vizinho));
        std::size_t inicio = 200;
        while ((static_cast<unsigned char>(nome[inicio]) & 0xC0) == 0x80)
            --inicio;
        const std::string imitacao = "." + nome.substr(0, inicio) + ".brisvane-a1B2c3";
        writeFile(dir.filePath(QString::fromStdString(imitacao)), "do usuário");

        for (const QString &a : {alvo, alvoVizinho})
            ASSERT_TRUE(leftByAKilledRun(a)) << nome;
        std::string morto, mortoVizinho;
        for (const QString &entry : entriesOf(dir.path())) {
            const std::string e = QFile::encodeName(entry).toStdString();
            EXPECT_LE(e.size(), 255u) << e;
            EXPECT_EQ(QString::fromUtf8(e.data(), qsizetype(e.size())).toUtf8().toStdString(), e) << "whole characters";
            if (AtomicFile::isTemporaryOf(e, nome))
                morto = e;
            if (AtomicFile::isTemporaryOf(e, vizinho))
                mortoVizinho = e;
        }
        ASSERT_EQ(entriesOf(dir.path()).size(), 3) << nome;
        ASSERT_FALSE(morto.empty()) << nome;
        ASSERT_FALSE(mortoVizinho.empty()) << nome;
        EXPECT_NE(morto, mortoVizinho);
        EXPECT_TRUE(morto.find(".brisvane-") != std::string::npos) << morto;

        const std::string conteudo = "conteúdo de " + nome;
        {
            AtomicFile file(alvo);
            file.write(conteudo);
            file.commit();
        }
        EXPECT_EQ(readFile(alvo), conteudo) << nome;
        QStringList esperados{QString::fromStdString(nome), QString::fromStdString(imitacao),
                              QFile::decodeName(QByteArray::fromStdString(mortoVizinho))};
        esperados.sort();
        EXPECT_EQ(entriesOf(dir.path()), esperados) << nome;
        EXPECT_EQ(readFile(dir.filePath(QString::fromStdString(imitacao))), "do usuário");
    }

    // One byte more than the folder allows.
    for (const std::string &nome : {std::string(252, 'd') + ".pdf", "Ex" + repeat("õ", 125) + ".pdf"}) {
        ASSERT_EQ(nome.size(), 256u);
        QTemporaryDir dir;
        const QString alvo = dir.filePath(QString::fromStdString(nome));
        const QString erro = messageOf([&] {
            AtomicFile file(alvo);
            file.write("x");
            file.commit();
        });
        EXPECT_EQ(erro, QStringLiteral("Não foi possível gravar o arquivo \"%1\": nome longo demais.").arg(alvo));
        EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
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
