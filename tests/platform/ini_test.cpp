#include "platform/error.h"
#include "platform/ini.h"
#include "testsupport.h"

#include <QFileDevice>

using platform::IniFile;
using testsupport::readFile;
using testsupport::TempAppDir;
using testsupport::writeFile;

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault)
{
    TempAppDir dir;
    IniFile missing(dir.file("nada.ini"));
    EXPECT_EQ(missing.readString("VELMOR", "CNPJ", "x"), "x");
    writeFile(dir.file("a.ini"), "[VELMOR]\r\nCNPJ=1\r\nVazio=\r\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readString("Outra", "CNPJ", "d"), "d");
    EXPECT_EQ(ini.readString("VELMOR", "Senha", "d"), "d");
    EXPECT_EQ(ini.readString("VELMOR", "Vazio", "d"), "");
}

TEST(IniFile, NamesIgnoreCaseAndValuesAreTrimmedAndUnquoted)
{
    TempAppDir dir;
    writeFile(dir.file("a.ini"), "; comentário\r\n [velmor] \r\n  cnpj  =  12.345  \r\nA=\"  entre aspas \"\r\nB='x'\r\nC=\"x'\r\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readString("VELMOR", "CNPJ"), "12.345");
    EXPECT_EQ(ini.readString("Velmor", "a"), "  entre aspas ");
    EXPECT_EQ(ini.readString("VELMOR", "B"), "x");
    EXPECT_EQ(ini.readString("VELMOR", "C"), "\"x'");
    EXPECT_EQ(ini.readSection("velmor"), (QStringList{"cnpj", "A", "B", "C"}));
}

TEST(IniFile, WriteChangesOneLineInPlaceAndKeepsEveryOtherByte)
{
    TempAppDir dir;
    const std::string before = "; topo\n[VELMOR]\r\ncnpj = 1\r\nSenha=abc\n\n[Gerais]\r\nImprimirPreco=T";
    writeFile(dir.file("a.ini"), before);
    IniFile ini(dir.file("a.ini"));
    ini.writeString("velmor", "CNPJ", "12.345.678/0001-95");
    EXPECT_EQ(readFile(dir.file("a.ini")),
              "; topo\n[VELMOR]\r\ncnpj=12.345.678/0001-95\r\nSenha=abc\n\n[Gerais]\r\nImprimirPreco=T");
    ini.writeString("VELMOR", "Novo", "v");
    ini.writeString("Gerais", "AlturaEtq", "30");
    ini.writeString("Nova", "K", "1");
    EXPECT_EQ(readFile(dir.file("a.ini")),
              "; topo\n[VELMOR]\r\ncnpj=12.345.678/0001-95\r\nSenha=abc\nNovo=v\r\n\n[Gerais]\r\nImprimirPreco=T\r\n"
              "AlturaEtq=30\r\n[Nova]\r\nK=1\r\n");
    EXPECT_EQ(IniFile(dir.file("a.ini")).readString("nova", "k"), "1");
}

TEST(IniFile, FirstWriteCreatesTheFileWithCrLf)
{
    TempAppDir dir;
    IniFile ini(dir.file("Conexao.ini"));
    ini.writeString("VELMOR", "CNPJ", "linha1\r\nlinha2");
    EXPECT_EQ(readFile(dir.file("Conexao.ini")), "[VELMOR]\r\nCNPJ=linha1linha2\r\n");
}

TEST(IniFile, Utf8AndWindows1252Files)
{
    TempAppDir dir;
    writeFile(dir.file("u.ini"), "[S]\r\nNome=Pão de Açúcar\r\n");
    EXPECT_EQ(IniFile(dir.file("u.ini")).readString("S", "Nome"), QString::fromUtf8("Pão de Açúcar"));
    writeFile(dir.file("w.ini"), "[S]\r\nNome=P\xe3o\r\n");
    IniFile legacy(dir.file("w.ini"));
    EXPECT_EQ(legacy.readString("S", "Nome"), QString::fromUtf8("Pão"));
    legacy.writeString("S", "Outro", QString::fromUtf8("Maçã"));
    EXPECT_EQ(readFile(dir.file("w.ini")), "[S]\r\nNome=P\xe3o\r\nOutro=Ma\xe7\xe3\r\n");
}

TEST(IniFile, WriteKeepsWhatAnotherWriterStoredMeanwhile)
{
    TempAppDir dir;
    IniFile first(dir.file("a.ini"));
    IniFile second(dir.file("a.ini"));
    first.writeString("S", "A", "1");
    second.writeString("S", "B", "2");
    IniFile check(dir.file("a.ini"));
    EXPECT_EQ(check.readString("S", "A"), "1");
    EXPECT_EQ(check.readString("S", "B"), "2");
}

TEST(IniFile, UnwritableFolderRaisesAndLeavesTheFileAlone)
{
    TempAppDir dir;
    writeFile(dir.file("a.ini"), "[S]\r\nA=1\r\n");
    IniFile ini(dir.file("sem-pasta/a.ini"));
    EXPECT_THROW(ini.writeString("S", "A", "2"), platform::FileError);
    if (::geteuid() != 0) { // root writes anywhere
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        IniFile ro(dir.file("a.ini"));
        EXPECT_THROW(ro.writeString("S", "A", "2"), platform::FileError);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_EQ(readFile(dir.file("a.ini")), "[S]\r\nA=1\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.ini"});
}
