/*
 * Exercises platform::IniFile against real files in temporary folders, checking both the values
 * read back and the exact bytes and file names left on disk. A table of cases covers parsing, line
 * endings and encodings; each row prepares a file, runs its writes and then reads through a newly
 * opened IniFile. The later tests turn to the surroundings of a save: the letter case of file
 * names, permissions, links, refused encodings and a disk that fills up. The last one forks child
 * processes that stop halfway through a save, so that it can tell the temporaries of live
 * processes from those of killed ones.
 */
#include "platform/atomicfile.h"
#include "platform/error.h"
#include "platform/ini.h"
#include "testsupport.h"

#include <QFileDevice>
#include <csignal>
#include <functional>
#include <latch>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::IniFile;
using testsupport::messageOf;
using testsupport::readFile;
using testsupport::TempAppDir;
using testsupport::utf16File;
using testsupport::writeFile;

namespace {

// One readString call and its result. The default is chosen to tell apart outcomes that look
// alike: {"VELMOR", "Vazio", "d", ""} passes only if the key was found with an empty value, since
// an absent key would give "d".
struct Read
{
    QString section, key, defaultValue, expected;
};

struct IniCase
{
    const char *name;
    std::optional<std::string> before;         // the file's bytes; no file when empty
    std::function<void(const QString &)> act;  // the writes, given the file's path; none when empty
    std::vector<Read> reads;                   // through a fresh IniFile afterwards
    // When this is empty, the bytes are still compared with `before` if the row has no writes,
    // because reading must not alter the file.
    std::optional<std::string> after;          // the file's bytes afterwards, when they are checked
};

// Two writers that start together, each with its own IniFile, each writing `count` keys of its own to the
// same section, key by key, as two programs saving options at the same moment would.
void twoWritersAtOnce(const QString &path, int count)
{
    // Both threads open their IniFile before they wait here, so each holds a reading taken before
    // the other's first write. A writer that saved from that old reading would wipe out the
    // other's keys.
    std::latch start(2);
    auto writer = [&](QString prefix) {
        IniFile ini(path);
        start.arrive_and_wait();
        // An exception that left a thread's function would end the whole test process. Caught
        // here, it becomes a failure of this test and the other writer carries on.
        try {
            for (int i = 0; i < count; ++i)
                ini.writeString(QStringLiteral("Gerais"), prefix + QString::number(i), QString::number(i));
        } catch (const platform::Exception &e) {
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(writer, QStringLiteral("A"));
    std::thread b(writer, QStringLiteral("B"));
    // The threads use the latch, the path and the count by reference, so both must finish before
    // this function returns.
    a.join();
    b.join();
}

// What must be readable after twoWritersAtOnce: the key that stood in the file beforehand and
// `count` keys from each writer, 121 reads for a count of 60. A lost key shows up as "perdida" in
// the failure message.
std::vector<Read> everyKeyOfBothWriters(int count)
{
    std::vector<Read> reads{{"VELMOR", "CNPJ", "", "1"}};
    for (const char *prefix : {"A", "B"})
        for (int i = 0; i < count; ++i)
            reads.push_back({"gerais", prefix + QString::number(i), "perdida", QString::number(i)});
    return reads;
}

// The writers and the expected reads must use the same count, otherwise keys would be missed or
// looked for in vain.
constexpr int WritesPerWriter = 60;

} // namespace

// The rows share one loop at the end. Names and values are compared after trimming and without
// regard to the case of names, while `after` is compared byte for byte, so a change in spacing or
// line endings that reads the same still fails.
TEST(IniFile, Behaviour)
{
    // Just one matching pair of quotes comes off a value: D="""" reads as two quotes, C="x' keeps
    // both marks because they differ, and E=" keeps its single quote because there is no second
    // one to pair it with. Only the first equals sign divides a line, so F=a = b reads as "a = b".
    const IniCase cases[] = {
        {"arquivo inexistente dá o padrão e não é criado pela leitura", std::nullopt, {},
         {{"VELMOR", "CNPJ", "x", "x"}, {"VELMOR", "CNPJ", "", ""}}, std::nullopt},
        {"seção ou chave ausente dá o padrão; Chave= dá vazio", "[VELMOR]\r\nCNPJ=1\r\nVazio=\r\nBrancos=   \r\n", {},
         {{"Outra", "CNPJ", "d", "d"}, {"VELMOR", "Senha", "d", "d"}, {"VELMOR", "Vazio", "d", ""},
          {"VELMOR", "Brancos", "d", ""}},
         std::nullopt},
        {"nomes de seção e chave sem diferença de maiúsculas",
         "[velmor]\r\ncnpj=12\r\n[GERAIS]\r\nImprimirPreco=T\r\n", {},
         {{"VELMOR", "CNPJ", "", "12"}, {"Velmor", "Cnpj", "", "12"}, {"gerais", "IMPRIMIRPRECO", "", "T"}}, std::nullopt},
        {"valor aparado e um par de aspas retirado",
         "; comentário\r\n [velmor] \r\n  cnpj  =  12.345  \r\nA=\"  entre aspas \"\r\nB='x'\r\nC=\"x'\r\n"
         "D=\"\"\"\"\r\nE=\"\r\nF=a = b\r\n\tG\t=\tt\t\r\n",
         {},
         {{"VELMOR", "CNPJ", "", "12.345"}, {"Velmor", "a", "", "  entre aspas "}, {"VELMOR", "B", "", "x"},
          {"VELMOR", "C", "", "\"x'"}, {"VELMOR", "D", "", "\"\""}, {"VELMOR", "E", "", "\""},
          {"VELMOR", "F", "", "a = b"}, {"VELMOR", "G", "", "t"}},
         std::nullopt},
        {"comentários e linhas sem igual não são chaves; a primeira de duas chaves iguais vale",
         "[S]\r\n;K=comentario\r\nK\r\nK=1\r\nk=2\r\n", {}, {{"S", "K", "d", "1"}}, std::nullopt},
        {"atualização no lugar guarda todos os outros bytes",
         "; topo\n[VELMOR]\r\ncnpj = 1\r\nSenha=abc\n\n[Gerais]\r\nImprimirPreco=T",
         [](const QString &p) { IniFile(p).writeString("velmor", "CNPJ", "12.345.678/0001-95"); },
         {{"VELMOR", "CNPJ", "", "12.345.678/0001-95"}, {"Gerais", "ImprimirPreco", "", "T"}},
         "; topo\n[VELMOR]\r\ncnpj=12.345.678/0001-95\r\nSenha=abc\n\n[Gerais]\r\nImprimirPreco=T"},
        {"última linha sem fim de linha recebe CR LF quando muda",
         "[Gerais]\r\nAlturaEtq=30",
         [](const QString &p) { IniFile(p).writeString("Gerais", "AlturaEtq", "40"); },
         {{"Gerais", "AlturaEtq", "", "40"}}, "[Gerais]\r\nAlturaEtq=40\r\n"},
        {"nova chave após a última chave da seção; nova seção no fim",
         "; topo\n[VELMOR]\r\ncnpj=1\r\nSenha=abc\n\n[Gerais]\r\nImprimirPreco=T",
         [](const QString &p) {
             // One object makes three writes, each building on the file the previous one left.
             IniFile ini(p);
             // The section's last key is Senha, so the new line goes in before the blank line that
             // separates the sections, not after it.
             ini.writeString("VELMOR", "Novo", "v");
             // ImprimirPreco=T ends the file without a line ending. It must receive CR LF first,
             // or the new key would run on as part of its value.
             ini.writeString("Gerais", "AlturaEtq", "30");
             ini.writeString("Nova", "K", "1");
         },
         {{"nova", "k", "", "1"}, {"velmor", "novo", "", "v"}},
         "; topo\n[VELMOR]\r\ncnpj=1\r\nSenha=abc\nNovo=v\r\n\n[Gerais]\r\nImprimirPreco=T\r\nAlturaEtq=30\r\n"
         "[Nova]\r\nK=1\r\n"},
        {"nova chave em seção vazia vem logo após o cabeçalho",
         "[Vazia]\r\n\r\n[Outra]\r\nX=1\r\n",
         [](const QString &p) { IniFile(p).writeString("VAZIA", "K", "1"); },
         {{"Vazia", "K", "", "1"}, {"Outra", "X", "", "1"}}, "[Vazia]\r\nK=1\r\n\r\n[Outra]\r\nX=1\r\n"},
        {"primeira gravação cria o arquivo com CR LF; CR e LF do valor são retirados", std::nullopt,
         [](const QString &p) { IniFile(p).writeString("VELMOR", "CNPJ", "linha1\r\nlinha2\n"); },
         {{"VELMOR", "CNPJ", "", "linha1linha2"}}, "[VELMOR]\r\nCNPJ=linha1linha2\r\n"},
        {"arquivo UTF-8 (com marca de ordem) lido e gravado em UTF-8",
         "\xEF\xBB\xBF[S]\r\nNome=Pão de Açúcar\r\n",
         [](const QString &p) { IniFile(p).writeString("s", "Outro", QString::fromUtf8("Maçã")); },
         {{"S", "Nome", "", QString::fromUtf8("Pão de Açúcar")}, {"S", "Outro", "", QString::fromUtf8("Maçã")}},
         "\xEF\xBB\xBF[S]\r\nNome=Pão de Açúcar\r\nOutro=Maçã\r\n"},
        {"arquivo Windows-1252 lido e gravado na mesma página", "[S]\r\nNome=P\xe3o\r\n",
         [](const QString &p) { IniFile(p).writeString("S", "Outro", QString::fromUtf8("Maçã €")); },
         {{"S", "Nome", "", QString::fromUtf8("Pão")}, {"S", "Outro", "", QString::fromUtf8("Maçã €")}},
         "[S]\r\nNome=P\xe3o\r\nOutro=Ma\xe7\xe3 \x80\r\n"},
        {"CR sozinho encerra a linha: a gravação não junta duas linhas e o deixa como está",
         "[VELMOR]\r\nUrlApiVelmor=http://127.0.0.1:18204/\r",
         [](const QString &p) { IniFile(p).writeString("VELMOR", "CNPJ", "v123"); },
         {{"VELMOR", "UrlApiVelmor", "", "http://127.0.0.1:18204/"}, {"VELMOR", "CNPJ", "", "v123"}},
         "[VELMOR]\r\nUrlApiVelmor=http://127.0.0.1:18204/\rCNPJ=v123\r\n"},
        {"CR sozinho no meio e no fim do arquivo; a linha reescrita guarda o seu",
         "[ETQ]\rPorta=TCP:impressora\r\r\n[Outra]\nX=1\r",
         [](const QString &p) {
             // Porta's line ends at the first CR; the CR LF after it is a blank line of its own.
             // The new key therefore goes between the two, with CR LF as its own ending.
             IniFile(p).writeString("ETQ", "Modelo", "3");
             // Unlike the added line, a rewritten one keeps the ending it had, here the lone CR
             // after X=1.
             IniFile(p).writeString("Outra", "X", "2");
         },
         {{"ETQ", "Porta", "", "TCP:impressora"}, {"ETQ", "Modelo", "", "3"}, {"Outra", "X", "", "2"}},
         "[ETQ]\rPorta=TCP:impressora\rModelo=3\r\n\r\n[Outra]\nX=2\r"},
        {"nova seção após última linha terminada em CR sozinho", "[ETQ]\r\nModelo=3\r",
         [](const QString &p) { IniFile(p).writeString("Gerais", "K", "1"); },
         {{"ETQ", "Modelo", "", "3"}, {"Gerais", "K", "", "1"}}, "[ETQ]\r\nModelo=3\r[Gerais]\r\nK=1\r\n"},
        {"linha reescrita guarda o próprio fim de linha, LF, CR ou CR LF", "[S]\rA=1\rB=2\nC=3\r\n",
         [](const QString &p) { IniFile(p).writeStrings("s", {{"a", "9"}, {"B", "8"}, {"C", "7"}}); },
         {{"S", "A", "", "9"}, {"S", "B", "", "8"}, {"S", "C", "", "7"}}, "[S]\rA=9\rB=8\nC=7\r\n"},
        {"valor que a chave já tem deixa a linha byte a byte: brancos, aspas, maiúsculas da chave, fim de linha",
         "[S]\n  Porta = x \r\nmodelo=\"3\"\rA='q'\nb=\t\n",
         [](const QString &p) {
             // The first four values equal what the keys already read as once blanks and quotes
             // are stripped. Adding C forces a real save, which shows that the four lines survive
             // as they were even when the file is rewritten.
             IniFile(p).writeStrings("S", {{"Porta", "x"}, {"Modelo", "3"}, {"A", "q"}, {"B", ""}, {"C", "novo"}});
             // The given value is trimmed and unquoted before it is compared, so it counts as x
             // and Porta's line keeps its spacing.
             IniFile(p).writeString("S", "porta", " \"x\" ");
         },
         {{"S", "Porta", "", "x"}, {"S", "Modelo", "", "3"}, {"S", "C", "", "novo"}},
         "[S]\n  Porta = x \r\nmodelo=\"3\"\rA='q'\nb=\t\nC=novo\r\n"},
        {"Windows-1252 cujo único byte inválido em UTF-8 estava no valor trocado continua lido como antes",
         "[S]\r\nNome=\xC3\xA7\xC3\xA3o\r\nK=\xE9\r\n",
         [](const QString &p) { IniFile(p).writeString("S", "K", "x"); },
         {{"S", "Nome", "", QString::fromUtf8("Ã§Ã£o")}, {"S", "K", "", "x"}}, std::nullopt},
        {"marca de ordem de bytes num arquivo Windows-1252 não muda o cabeçalho",
         "\xEF\xBB\xBF[VELMOR]\r\nCNPJ=1\r\nNome=P\xe3o\r\n",
         [](const QString &p) {
             // The byte E3 in Nome is not valid UTF-8, so the file is read as Windows-1252
             // although it starts with a UTF-8 mark. The mark must not become part of the first
             // line, or [VELMOR] would not be found.
             const IniFile before(p);
             EXPECT_EQ(before.readString("VELMOR", "CNPJ"), "1");
             // This removes the only byte that was invalid in UTF-8. The mark has to stay and the
             // header must still be found on the next reading.
             IniFile(p).writeString("VELMOR", "Nome", "Pao");
         },
         {{"VELMOR", "CNPJ", "", "1"}, {"VELMOR", "Nome", "", "Pao"}},
         "\xEF\xBB\xBF[VELMOR]\r\nCNPJ=1\r\nNome=Pao\r\n"},
        {"marca de ordem de bytes antes de uma chave", "[S]\r\n\xEF\xBB\xBFK=1\r\nNome=P\xe3o\r\n",
         [](const QString &p) { IniFile(p).writeString("S", "K", "2"); },
         {{"S", "K", "", "2"}, {"S", "Nome", "", QString::fromUtf8("Pão")}},
         "[S]\r\n\xEF\xBB\xBFK=2\r\nNome=P\xe3o\r\n"},
        {"gravador com leitura antiga guarda o que outro gravou depois", "[S]\r\n",
         [](const QString &p) {
             // Both objects read the file while it holds only the header.
             IniFile first(p);
             IniFile second(p);
             first.writeString("S", "A", "1");
             // This object has never seen A=1. Its write must start from what the file holds now,
             // not from what it read when it was opened.
             second.writeString("S", "B", "2");
         },
         {{"S", "A", "", "1"}, {"S", "B", "", "2"}}, "[S]\r\nA=1\r\nB=2\r\n"},
        {"arquivo UTF-16 com marca (little endian) lido e gravado em UTF-16, as outras linhas como estavam",
         utf16File("; Bloco de notas\r\n[ETQ]\r\nPorta=TCP:impressora\r\nModelo=3\nNome=Pão 😀\r\n[Gerais]\r\nX=1"),
         [](const QString &p) {
             // The emoji in Nome takes two UTF-16 units, so the untouched line also shows that
             // such pairs come through a rewrite whole.
             IniFile ini(p);
             EXPECT_EQ(ini.readString("etq", "porta"), "TCP:impressora");
             // One call both changes a key and adds another. Modelo keeps its LF, Temperatura is
             // placed ahead of [Gerais] with CR LF, and the unterminated X=1 gains no ending
             // because its line is not touched.
             ini.writeStrings("ETQ", {{"Modelo", "4"}, {"Temperatura", "12"}});
         },
         {{"ETQ", "Modelo", "", "4"}, {"ETQ", "Nome", "", QString::fromUtf8("Pão 😀")}, {"ETQ", "Temperatura", "", "12"},
          {"Gerais", "X", "", "1"}},
         utf16File("; Bloco de notas\r\n[ETQ]\r\nPorta=TCP:impressora\r\nModelo=4\nNome=Pão 😀\r\nTemperatura=12\r\n"
                   "[Gerais]\r\nX=1")},
        {"arquivo UTF-16 com marca (big endian) lido e gravado em UTF-16 big endian",
         utf16File("[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nSenha=ç\r\n", true),
         [](const QString &p) { IniFile(p).writeString("Gerais", "ImprimirPreco", "T"); },
         {{"VELMOR", "CNPJ", "", "12.345.678/0001-95"}, {"Gerais", "ImprimirPreco", "", "T"}},
         utf16File("[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nSenha=ç\r\n[Gerais]\r\nImprimirPreco=T\r\n", true)},
        {"dois gravadores ao mesmo tempo não perdem nada", "[VELMOR]\r\nCNPJ=1\r\n",
         [](const QString &p) { twoWritersAtOnce(p, WritesPerWriter); }, everyKeyOfBothWriters(WritesPerWriter),
         std::nullopt},
    };
    // Each row gets a folder of its own, so any extra file found at the end was left by that row.
    for (const IniCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempAppDir dir;
        const QString path = dir.file("Conexao.ini");
        if (c.before)
            writeFile(path, *c.before);
        if (c.act)
            c.act(path);
        // Opened after the writes, so the values come from the disk and not from what a writing
        // object remembers.
        const IniFile ini(path);
        for (const Read &r : c.reads)
            EXPECT_EQ(ini.readString(r.section, r.key, r.defaultValue), r.expected) << r.section.toStdString() << "/"
                                                                                   << r.key.toStdString();
        // A row with writes but no `after` is judged by its reads alone. The one with K=\xE9 is
        // such a row: once K is x, the remaining bytes would also pass as UTF-8, yet Nome must not
        // turn into "ção".
        if (c.after) {
            EXPECT_EQ(readFile(path), *c.after);
        } else if (!c.act) {
            // A missing file becomes nullopt, so this also checks that reading an absent file did
            // not create it.
            EXPECT_EQ(QFile::exists(path) ? std::optional(readFile(path)) : std::nullopt, c.before);
        }
        // Nothing is left behind but the file itself.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), c.before || c.act ? QStringList{"Conexao.ini"} : QStringList{});
    }
}

// A settings file copied from Windows under another letter case ("CONEXAO.INI", "conexao.ini") is the file
// asked for: read, and written in place, never a second file beside it. Where several spellings stand side by
// side, the one spelled as asked counts, otherwise the first by character code (capitals first). A write with
// none there creates the file as asked; a file holding every value written is left as it is.
TEST(IniFile, FoundWhateverTheLetterCaseOfItsName)
{
    const struct
    {
        QStringList presentes;
        // The file that must be read and written. Character codes put "CONEXAO.INI" ahead of
        // "Conexao.INI", since O (0x4F) comes before o (0x6F) at the second letter. Several
        // spellings side by side need a file system that tells letter case apart.
        const char *usado;
    } casos[] = {
        {{"CONEXAO.INI"}, "CONEXAO.INI"},
        {{"conexao.ini"}, "conexao.ini"},
        {{"conexao.ini", "CONEXAO.INI"}, "CONEXAO.INI"},
        {{"conexao.ini", "CONEXAO.INI", "Conexao.INI"}, "CONEXAO.INI"},
        {{"CONEXAO.INI", "Conexao.ini"}, "Conexao.ini"},
        {{}, "Conexao.ini"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.presentes.join(' ').toStdString());
        TempAppDir dir;
        // Each file holds its own name as the value, so the value read tells which of them was
        // opened.
        for (const QString &nome : c.presentes)
            writeFile(dir.file(nome), "[VELMOR]\r\nCNPJ=" + nome.toStdString() + "\r\n");
        const QString usado = dir.file(QString::fromLatin1(c.usado));
        IniFile ini(dir.file("Conexao.ini"));
        // The path reported is that of the file found, not the spelling passed to the constructor.
        EXPECT_EQ(ini.path(), usado);
        EXPECT_EQ(ini.readString("velmor", "cnpj"), c.presentes.isEmpty() ? QString() : QString::fromLatin1(c.usado));
        ini.writeString("VELMOR", "CNPJ", "12");
        EXPECT_EQ(readFile(usado), "[VELMOR]\r\nCNPJ=12\r\n");
        QStringList depois = c.presentes.isEmpty() ? QStringList{"Conexao.ini"} : c.presentes;
        QStringList arquivos = QDir(dir.path()).entryList(QDir::Files);
        // A folder listing need not follow the order of the table, so both lists are sorted the
        // same way before they are compared.
        depois.sort();
        arquivos.sort();
        EXPECT_EQ(arquivos, depois);
        for (const QString &nome : c.presentes) {
            // The spellings that were passed over must still hold their own names.
            if (dir.file(nome) != usado) {
                EXPECT_EQ(readFile(dir.file(nome)), "[VELMOR]\r\nCNPJ=" + nome.toStdString() + "\r\n");
            }
        }

        // The same value again: the file is not replaced.
        struct stat antes {};
        ASSERT_EQ(::stat(QFile::encodeName(usado).constData(), &antes), 0);
        IniFile(dir.file("Conexao.ini")).writeString("Velmor", "Cnpj", "12");
        struct stat agora {};
        ASSERT_EQ(::stat(QFile::encodeName(usado).constData(), &agora), 0);
        // Replacing a file by a new one changes its inode number. The same number shows that the
        // write, equal but for the case of the names, did not replace it.
        EXPECT_EQ(agora.st_ino, antes.st_ino);
    }
}

// Listings give names in file order and as the file spells them, although the lookup ignores case.
// A key with an empty value (A=) and a section with no keys ([Gerais]) are both listed.
TEST(IniFile, SectionListings)
{
    TempAppDir dir;
    writeFile(dir.file("a.ini"), "[velmor]\r\ncnpj=1\r\n;X=2\r\nA=\r\n[Gerais]\r\n");
    const IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readSection("VELMOR"), (QStringList{"cnpj", "A"}));
    EXPECT_EQ(ini.sections(), (QStringList{"velmor", "Gerais"}));
    EXPECT_TRUE(ini.sectionExists("gerais"));
    EXPECT_TRUE(ini.valueExists("Velmor", "a"));
    // X stands only in a comment line, so it is no key.
    EXPECT_FALSE(ini.valueExists("Velmor", "X"));
}

TEST(IniFile, FilesThatCannotBeWrittenRaiseAndStayAsTheyWere)
{
    TempAppDir dir;
    const QString path = dir.file("a.ini");
    writeFile(path, "[S]\r\nA=1\r\n");

    // Opening a path whose folder is missing raises nothing; the error comes with the write.
    IniFile noFolder(dir.file("sem-pasta/a.ini"));
    EXPECT_EQ(messageOf([&] { noFolder.writeString("S", "A", "2"); }),
              QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": a pasta não existe.").arg(dir.file("sem-pasta/a.ini")));

    // A read-only file is refused, even for the superuser, as Windows refuses it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(messageOf([&] { IniFile(path).writeString("S", "A", "2"); }),
              QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": o arquivo é somente leitura.").arg(path));
    // Writing is allowed again so that the next refusal comes from the folder and not from the
    // file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    if (::geteuid() != 0) { // the superuser writes in any folder
        // The file itself is writable here, but without write permission on the folder no new file
        // can be created beside it.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(messageOf([&] { IniFile(path).writeString("S", "A", "2"); }),
                  QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": permissão negada.").arg(path));
        // The entries of a folder that cannot be written cannot be removed either, so the
        // permission is put back.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // One check covers every attempt above: each tried to store 2, and the file must still say 1.
    EXPECT_EQ(readFile(path), "[S]\r\nA=1\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.ini"});
}

// A file in an encoding the reader does not know is neither guessed at nor written into: each read and each
// write raises an error naming the file, and the file stays as it was, byte for byte, with nothing beside it.
TEST(IniFile, AFileThatCannotBeReadIsRefusedAndNeverWritten)
{
    // The lengths are given because a string built from a plain literal would end at the first
    // null byte. This mark, FF FE 00 00, begins with the UTF-16 little endian mark FF FE, so two
    // bytes are not enough to tell the encodings apart.
    const std::string utf32Le("\xFF\xFE\0\0[\0\0\0E\0\0\0]\0\0\0", 16);
    const std::string utf32Be("\0\0\xFE\xFF\0\0\0[\0\0\0E\0\0\0]", 16);
    // The digit 3 is written as \x33 because \0 followed by 3 would be read as the single octal
    // escape \03.
    const std::string utf16SemMarca("[\0E\0T\0Q\0]\0\r\0\n\0M\0=\0\x33\0", 20);
    // UTF-16 units take two bytes, so an odd extra byte leaves the last unit incomplete.
    const std::string utf16Impar = utf16File("[ETQ]\r\nModelo=3") + std::string(1, '\0');
    // In little endian these two bytes are D800, the first half of a surrogate pair, and no second
    // half follows.
    const std::string surrogateSozinho = utf16File("[ETQ]\r\nNome=") + std::string("\x00\xD8", 2);
    const struct
    {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"UTF-32 little endian", utf32Le, "está em UTF-32, codificação que o programa não lê"},
        {"UTF-32 big endian", utf32Be, "está em UTF-32, codificação que o programa não lê"},
        {"UTF-16 sem marca", utf16SemMarca, "tem bytes nulos e nenhuma marca de codificação"},
        {"UTF-16 com um byte a mais", utf16Impar, "o texto UTF-16 está incompleto ou danificado"},
        {"UTF-16 com metade de um par", surrogateSozinho, "o texto UTF-16 está incompleto ou danificado"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempAppDir dir;
        const QString path = dir.file("Brisvane.ini");
        writeFile(path, c.bytes);
        // Both texts go in through one arg call, so a percent sign followed by a digit in the path
        // would not be taken for a place to fill.
        const QString expected = QString::fromUtf8("O arquivo \"%1\" não pôde ser lido (%2) e não foi alterado. Salve-o "
                                                   "como texto UTF-8, ANSI ou Unicode (UTF-16) e tente de novo.")
                                     .arg(path, QString::fromUtf8(c.why));
        // Construction does not raise. The object keeps the error, and readError returns the same
        // text that each later call raises.
        IniFile ini(path);
        EXPECT_TRUE(ini.existed());
        EXPECT_FALSE(ini.readable());
        EXPECT_EQ(ini.readError(), expected);
        // The default is not returned in place of the error; a caller could not tell it from a
        // real setting.
        EXPECT_EQ(messageOf([&] { (void)ini.readString("ETQ", "Modelo", "3"); }), expected);
        EXPECT_EQ(messageOf([&] { (void)ini.valueExists("ETQ", "Modelo"); }), expected);
        EXPECT_EQ(messageOf([&] { (void)ini.sectionExists("ETQ"); }), expected);
        EXPECT_EQ(messageOf([&] { (void)ini.readSection("ETQ"); }), expected);
        EXPECT_EQ(messageOf([&] { (void)ini.sections(); }), expected);
        EXPECT_EQ(messageOf([&] { ini.writeString("ETQ", "Modelo", "3"); }), expected);
        // A new object, another section and the call that writes several values are refused just
        // the same.
        EXPECT_EQ(messageOf([&] { IniFile(path).writeStrings("Gerais", {{"A", "1"}}); }), expected);
        EXPECT_EQ(readFile(path), c.bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Brisvane.ini"});
    }
}

TEST(IniFile, RewriteKeepsPermissionsAndLinks)
{
    TempAppDir dir;
    // A file only its owner may read (it may hold a password) stays that way.
    const QString path = dir.file("Conexao.ini");
    writeFile(path, "[VELMOR]\r\n");
    // The mode is set explicitly because that of a newly created file depends on the process's
    // umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    IniFile(path).writeString("VELMOR", "Senha", "x");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits along with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Through a symbolic link, the file it points at changes and the link stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    writeFile(dir.file("real/Brisvane.ini"), "[ETQ]\r\nPorta=LPT1\r\n");
    ASSERT_TRUE(QFile::link(dir.file("real/Brisvane.ini"), dir.file("Brisvane.ini")));
    IniFile(dir.file("Brisvane.ini")).writeString("ETQ", "Porta", "COM1");
    // A save that put its new file at the link's own path would leave a regular file here and the
    // old LPT1 in the real one.
    EXPECT_TRUE(QFileInfo(dir.file("Brisvane.ini")).isSymLink());
    EXPECT_EQ(readFile(dir.file("real/Brisvane.ini")), "[ETQ]\r\nPorta=COM1\r\n");
}

// Both settings files on a disk that fills up during the save: an error naming the file, the file as it was
// byte for byte, no temporary left.
TEST(IniFile, AFullDiskKeepsTheSettingsFileAsItWas)
{
    for (const char *nome : {"Conexao.ini", "Brisvane.ini"}) {
        // The file built below takes 4728 bytes and the new CNPJ is as long as the old one, so
        // every limit falls short: 0 before the first byte, 10 right after the [VELMOR] line, and
        // 4096 near the end.
        for (const rlim_t cheio : {rlim_t(0), rlim_t(10), rlim_t(4096)}) {
            TempAppDir dir;
            const QString path = dir.file(nome);
            std::string antes = "[VELMOR]\r\nCNPJ=12345678000199\r\n[ETQ]\r\n";
            for (int i = 0; i < 300; ++i)
                antes += "Chave" + std::to_string(i) + "=Valor\r\n";
            writeFile(path, antes);
            IniFile ini(path);
            const QString erro = messageOf([&] {
                // The limit lives only inside the lambda. The exception destroys it on its way
                // out, so the checks below run without it.
                const testsupport::DiskFullAfter disco(cheio);
                ini.writeString("VELMOR", "CNPJ", "98765432000188");
            });
            EXPECT_EQ(erro.toStdString(), QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": o arquivo passou "
                                                            "do tamanho máximo permitido.")
                                              .arg(path)
                                              .toStdString())
                << nome << ' ' << cheio;
            EXPECT_EQ(readFile(path), antes) << nome << ' ' << cheio;
            // entriesOf also shows hidden names, so a temporary whose name begins with a dot would
            // be noticed.
            EXPECT_EQ(testsupport::entriesOf(dir.path()), QStringList{nome}) << nome << ' ' << cheio;
        }
    }
}

// A child process that begins a save and stays in the middle of it until it is killed. `begin` runs in the
// child; the parent returns once it has run.
pid_t startSave(const std::function<void()> &begin)
{
    // The child sends one byte through this pipe once `begin` has returned, so the parent never
    // lists the folder before the temporary exists.
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        begin();
        const char ready = '1';
        if (::write(fds[1], &ready, 1) != 1)
            ::_exit(2);
        // The child never returns from here, so no destructor or exit handler can finish the save
        // or tidy up after it.
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so a child that dies early ends the pipe and the
    // read gets nothing. Otherwise the wait lasts at most 20 seconds. In both cases `ready` stays
    // 0 and the check below fails.
    pollfd p{fds[0], POLLIN, 0};
    char ready = 0;
    if (::poll(&p, 1, 20000) == 1 && ::read(fds[0], &ready, 1) != 1)
        ready = 0;
    ::close(fds[0]);
    EXPECT_EQ(ready, '1');
    return pid;
}

// SIGKILL cannot be caught, so the child removes nothing. Waiting for it matters as well: until it
// is collected its process number remains taken, and its temporary could still pass for that of a
// live process.
void killSave(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Saves that were killed with `kill -9` leave temporaries; the next save of the same file removes them: those
// of the writer and those that earlier versions named "NAME.tmp-<process>". Never a temporary a live process
// is writing, another file's, or any other file: a user's "NAME.tmp-<digits>" whose digits no process number
// is written as (0, a leading zero, a date, the system's ceiling or more) stays.
// One more than the largest process number of this system.
static long pidMax()
{
    bool ok = false;
    const long limite = QString::fromStdString(readFile(QStringLiteral("/proc/sys/kernel/pid_max"))).trimmed().toLong(&ok);
    // Process numbers stay below pid_max, so this value itself is never given to a process. When
    // the text is no number, the fallback is the highest pid_max that 64-bit Linux accepts.
    return ok ? limite : 4194304;
}

TEST(IniFile, ASaveRemovesTheTemporariesOfKilledSavesOnly)
{
    TempAppDir dir;
    const QString path = dir.file("Brisvane.ini");
    writeFile(path, "[ETQ]\r\nPorta=LPT1\r\n");
    auto writerSave = [&] {
        // Never freed: the process dies in the middle.
        auto *file = new platform::AtomicFile(path);
        // The save is begun but never completed, so the temporary stays beside the untouched
        // target.
        file->write("[ETQ]\r\nPorta=");
    };
    auto oldSave = [&](const char *nome) {
        // The inner lambda runs in the child, so getpid there yields the number startSave returns
        // to the parent. The parent can therefore work out the temporary's name later.
        return [&dir, nome] {
            QFile f(dir.file(QStringLiteral("%1.tmp-%2").arg(nome).arg(::getpid())));
            // "[ETQ]\r\n" is 7 bytes. If the write falls short, the child exits without sending
            // its byte and startSave reports the failure.
            if (!f.open(QIODevice::WriteOnly) || f.write("[ETQ]\r\n") != 7)
                ::_exit(3);
        };
    };
    // The six question marks match exactly six characters, and Hidden is needed because the name
    // starts with a dot.
    auto hiddenTemporaries = [&] {
        return QDir(dir.path()).entryList({QStringLiteral(".Brisvane.ini.brisvane-??????")}, QDir::Files | QDir::Hidden);
    };

    // Near misses that every save must leave alone. For example, "brisvane-a1B2c" has five
    // characters after the dash instead of six, ".Ab12Cd" has six but lacks the "brisvane-" part,
    // "tmp-12a" is not a number, and 20240115 is above any process number.
    const QStringList outros{"Brisvane.ini.bak", "Brisvane.ini.tmp-", "Brisvane.ini.tmp-12a", "xBrisvane.ini.tmp-1",
                             ".Brisvane.ini.a1B2c", "brisvane.ini.tmp-1", ".Brisvane.ini.backup",
                             ".Brisvane.ini.Ab12Cd", ".Brisvane.ini.brisvane-a1B2c", "Brisvane.ini.tmp-20240115",
                             "Brisvane.ini.tmp-0", "Brisvane.ini.tmp-00", "Brisvane.ini.tmp-01",
                             "Brisvane.ini.tmp-+1", "Brisvane.ini.tmp-4194304", "Brisvane.ini.tmp-999999999",
                             QStringLiteral("Brisvane.ini.tmp-%1").arg(pidMax())};
    for (const QString &nome : outros)
        writeFile(dir.file(nome), "outro");
    // A folder with a similar name must stay too.
    ASSERT_TRUE(QDir(dir.path()).mkdir(".Brisvane.ini.pasta1"));

    // The live saves begin first: a writer clears the stale temporaries of its file when it begins.
    const pid_t vivoNovo = startSave(writerSave);
    const pid_t vivoAntigo = startSave(oldSave("Brisvane.ini"));
    // Taken while only one writer has begun, so the single name found belongs to the live one.
    const QStringList emUso = hiddenTemporaries();
    ASSERT_EQ(emUso.size(), 1);
    // Beginning this save already clears stale temporaries, so it is also a first test that those
    // of the two live processes are spared.
    const pid_t mortoNovo = startSave(writerSave);
    killSave(mortoNovo);
    QStringList restoNovo = hiddenTemporaries();
    restoNovo.removeOne(emUso[0]);
    ASSERT_EQ(restoNovo.size(), 1);
    // Started after the last writerSave, because a writer beginning later would remove this
    // leftover before the save under test.
    const pid_t mortoAntigo = startSave(oldSave("Brisvane.ini"));
    killSave(mortoAntigo);
    const pid_t mortoConexao = startSave(oldSave("Conexao.ini"));
    killSave(mortoConexao);
    // A leftover in the newer naming that belongs to the other settings file, which a save of
    // Brisvane.ini must not touch.
    writeFile(dir.file(".Conexao.ini.brisvane-a1B2c3"), "resto de Conexao.ini");

    const QString restoAntigo = QStringLiteral("Brisvane.ini.tmp-%1").arg(mortoAntigo);
    const QString restoConexao = QStringLiteral("Conexao.ini.tmp-%1").arg(mortoConexao);
    const QString antigoEmUso = QStringLiteral("Brisvane.ini.tmp-%1").arg(vivoAntigo);
    QStringList antes = testsupport::entriesOf(dir.path());
    // The leftovers must be there now, or their absence after the save would prove nothing.
    EXPECT_TRUE(antes.contains(restoNovo[0]) && antes.contains(restoAntigo) && antes.contains(restoConexao));

    IniFile(path).writeString("ETQ", "Porta", "COM1");
    // The temporary of the killed writer and the old-style one of the killed process are missing
    // from this list on purpose: they are what the save must have removed.
    QStringList esperados = outros;
    esperados << ".Brisvane.ini.pasta1" << "Brisvane.ini" << restoConexao << ".Conexao.ini.brisvane-a1B2c3" << emUso[0]
              << antigoEmUso;
    esperados.sort();
    EXPECT_EQ(testsupport::entriesOf(dir.path()), esperados);
    EXPECT_EQ(readFile(path), "[ETQ]\r\nPorta=COM1\r\n");

    // Once those saves are killed too, the next save removes theirs; Conexao.ini's goes with its own save.
    killSave(vivoNovo);
    killSave(vivoAntigo);
    IniFile(path).writeString("ETQ", "Porta", "COM2");
    IniFile(dir.file("Conexao.ini")).writeString("VELMOR", "CNPJ", "1");
    // The near misses have to outlast this second round as well, while both kinds of Conexao.ini
    // leftovers disappear with that file's first save.
    esperados = outros;
    esperados << ".Brisvane.ini.pasta1" << "Brisvane.ini" << "Conexao.ini";
    esperados.sort();
    EXPECT_EQ(testsupport::entriesOf(dir.path()), esperados);
}
