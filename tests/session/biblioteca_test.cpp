/*
 * Checks the session helpers for text, dates, passwords, CNPJ numbers, folders, versions, HTTP
 * settings and INI storage through their return values, exceptions and written bytes. Pure
 * conversions run against tables of inputs, and the failing row is streamed into the assertion
 * message. Tests that touch disk first create a TempAppDir, because the INI helpers receive a bare
 * file name and resolve it in the application folder which that object supplies. The INI tests
 * then write through GravaIni or ConexaoIni, read back through either, and compare the raw file,
 * so both interfaces must agree on one format.
 */
#include "platform/error.h"
#include "platform/version.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"
#include "testsupport.h"

using platform::encodeDate;
using platform::encodeTime;
using testsupport::readFile;
using testsupport::TempAppDir;

TEST(Biblioteca, SomenteNumerosEValidaNumero)
{
    EXPECT_EQ(SomenteNumeros(""), "");
    EXPECT_EQ(SomenteNumeros("12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(SomenteNumeros(QString::fromUtf8("a١2")), "2"); // other scripts' digits are not 0-9
    // Empty text passes because it holds no character that is not a digit; callers that need a
    // number must test for emptiness themselves.
    EXPECT_TRUE(ValidaNumero(""));
    EXPECT_TRUE(ValidaNumero("0123"));
    EXPECT_FALSE(ValidaNumero("12a"));
    EXPECT_FALSE(ValidaNumero(" 1"));
}

TEST(Biblioteca, TextoParaData)
{
    const double maio = encodeDate(2024, 5, 1);
    struct Case { const char *text; double date; };
    // Empty text, a zero date and null in any case mean "no date" and give 0 instead of an
    // exception. A time after the date is dropped, and a two-digit year is taken literally:
    // "01/05/24" is the year 24, not 2024.
    const Case cases[] = {
        {"", 0}, {"0000-00-00", 0}, {"null", 0}, {"NULL", 0}, {"Null", 0},
        {"2024-05-01", maio}, {"2024-05-01 08:30:00", maio}, {"2024-05-01T08:30:00.000Z", maio},
        {"01/05/2024", maio}, {"01/05/2024 10:00", maio}, {"01/05/24", encodeDate(24, 5, 1)},
        {"2024/05/01", maio}, // the separators are never looked at
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextoParaData(c.text), c.date) << c.text;
    // Fields are read at fixed positions, so "1/5/2024" fails for its missing leading zeros.
    // Values must also exist in the calendar: 2024-02-30 has valid digits but no such day.
    for (const char *bad : {"2024-13-01", "2024-02-30", "abcd-05-01", "31/02/2024", "1/5/2024", "01/05/2", "2024", "x",
                            "00/05/2024"})
        EXPECT_THROW(TextoParaData(bad), platform::ConversionError) << bad;
}

TEST(Biblioteca, VerificaStatusHttp)
{
    // Returning without an exception does not mean success: 401, 404 and 500 pass too, so the
    // caller still has to look at the status. In contrast, 202 and 204 below raise although they
    // are 2xx codes.
    for (int ok : {200, 201, 203, 401, 404, 500})
        EXPECT_NO_THROW(VerificaStatusHttp(ok)) << ok;
    // Returns "sem erro" when nothing is thrown, so a missing exception shows up as a text
    // mismatch.
    auto message = [](int status) {
        try {
            VerificaStatusHttp(status);
        } catch (const platform::Exception &e) {
            return e.message();
        }
        return QString("sem erro");
    };
    EXPECT_EQ(message(0), QString::fromUtf8("Tempo limite da conexão foi atingido."));
    EXPECT_EQ(message(503), QString::fromUtf8("Falha na conexão com Servidor."));
    EXPECT_EQ(message(202), QString::fromUtf8("Código de erro sem tratamento 202"));
    EXPECT_EQ(message(204), QString::fromUtf8("Código de erro sem tratamento 204"));
}

TEST(Biblioteca, ExtrairMensagemErro)
{
    // This exact text is accepted without being JSON. The match is case-sensitive, since "token
    // expired" is among the rejected inputs below.
    EXPECT_EQ(ExtrairMensagemErro("Token expired"), "Token expired");
    EXPECT_EQ(ExtrairMensagemErro(R"({"error":{"message":"Carga não gerada"}})"), QString::fromUtf8("Carga não gerada"));
    EXPECT_EQ(ExtrairMensagemErro(R"({"error":{"message":""}})"), QString::fromUtf8("Erro não detectado"));
    EXPECT_EQ(ExtrairMensagemErro(R"({"error":{"message":null}})"), QString::fromUtf8("Erro não detectado"));
    // A numeric message is turned into text, while an empty or null one gets the fallback wording.
    EXPECT_EQ(ExtrairMensagemErro(R"({"error":{"message":404,"code":1}})"), "404");
    // A message of megabytes is cut before a message box has to lay it out.
    const QString longa(3 * 1024 * 1024, QChar(u'É'));
    const QString cortada = ExtrairMensagemErro(QStringLiteral(R"({"error":{"message":"%1"}})").arg(longa));
    EXPECT_EQ(cortada.size(), MaxMensagemErro);
    // The ellipsis counts towards the limit: MaxMensagemErro - 1 characters are kept and the mark
    // takes the last place. A message of exactly the limit, tested next, is returned uncut.
    EXPECT_EQ(cortada, longa.left(MaxMensagemErro - 1) + QStringLiteral("…"));
    const QString exata(MaxMensagemErro, QChar(u'a'));
    EXPECT_EQ(ExtrairMensagemErro(QStringLiteral(R"({"error":{"message":"%1"}})").arg(exata)), exata);
    for (const char *bad : {"", "token expired", "<html>", "[]", R"({"error":"x"})", R"({"erro":{"message":"x"}})",
                            R"({"error":{"msg":"x"}})"})
        EXPECT_THROW(ExtrairMensagemErro(bad), platform::Exception) << bad;
}

TEST(Biblioteca, SenhaCodificadaEDecodificada)
{
    EXPECT_EQ(CodificaSenha(""), "");
    EXPECT_EQ(DecodificaSenha(""), "");
    // The text is reversed, then shifted by one with alternating signs starting at minus: cba
    // becomes c-1, b+1, a-1, which is b, c and the backquote.
    EXPECT_EQ(CodificaSenha("abc"), QString("bc`"));
    EXPECT_EQ(CodificaSenha("abcd"), QString("cdab")); // reversed dcba: d-1, c+1, b-1, a+1
    // Every length from 0 to 20, odd and even, with letters of both cases, digits, accents and symbols.
    const QString pool = QString::fromUtf8("aZ9 ~!çÃ€{}0x\\\"'=;[]ÿ");
    // Both parities matter because the signs line up differently on the way back. Encoding "cdab"
    // again happens to give "abcd", but encoding "bc`" again gives "_da", so odd lengths need the
    // opposite signs when decoding.
    for (int length = 0; length <= 20; ++length) {
        QString text;
        // The pool has 21 characters, so a step of 7 picks three different ones per text and the
        // length shifts which three. Length 2, for example, takes positions 2 and 9.
        for (int i = 0; i < length; ++i)
            text += pool[(i * 7 + length) % pool.size()];
        const QString encoded = CodificaSenha(text);
        EXPECT_EQ(encoded.size(), text.size()) << length;
        EXPECT_EQ(DecodificaSenha(encoded), text) << length;
    }
    for (const char *text : {"senha123", "Ação!", "  x  "}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(DecodificaSenha(CodificaSenha(t)), t) << text;
    }
    // Characters at the ends of the 16-bit range wrap and still come back.
    const QString edge = QString(QChar(0)) + QChar(0xFFFF) + QChar(u'z');
    EXPECT_EQ(DecodificaSenha(CodificaSenha(edge)), edge);
    // Stored text is decoded as stored: no upper-casing, no digit filtering.
    EXPECT_EQ(DecodificaSenha(CodificaSenha("AbC-12")), "AbC-12");
}

TEST(Biblioteca, DatasEmTexto)
{
    const double d = encodeDate(2024, 5, 1);
    const double h = encodeTime(8, 30, 0, 0);
    // The date comes from the first argument and the time from the second; the 23:00 carried by
    // the first is discarded.
    EXPECT_EQ(DataHoraTexto(d + encodeTime(23, 0, 0, 0), h), "2024-05-01 08:30:00");
    EXPECT_EQ(DataHoraIso(d + h), "2024-05-01T08:30:00");
    // Day number 0 is 1899-12-30, so a zero "no date" value is formatted as that day rather than
    // as empty text.
    EXPECT_EQ(DataHoraIso(0), "1899-12-30T00:00:00");
    // Each argument carries a part that must be ignored: 0.75 of a day in the first, the year 2000
    // date in the second. The comparison has a tolerance because the time is a binary fraction of
    // a day.
    EXPECT_NEAR(JuntaDataHora(d + 0.75, encodeDate(2000, 1, 1) + h), d + h, 1e-9);
}

TEST(Biblioteca, TextoParaBoolean)
{
    EXPECT_TRUE(TextoParaBoolean("true"));
    EXPECT_TRUE(TextoParaBoolean("TRUE"));
    EXPECT_FALSE(TextoParaBoolean("1"));
    EXPECT_FALSE(TextoParaBoolean(""));
}

TEST(Biblioteca, FormataValorPonto)
{
    // Point as decimal separator, no thousands separator, at least one integer digit, rounded half away
    // from zero at the asked places.
    struct Case { int decimais; long double valor; const char *texto; };
    // The double 0.285 lies slightly below the half and must still give 0.29, so rounding cannot
    // rely on the raw binary value. 99.95 carries into a new integer digit, and -1 places behaves
    // as 0: 7.5 gives 8, not 10.
    const Case cases[] = {
        {2, 12.5L, "12.50"}, {2, 0, "0.00"}, {2, 21.9, "21.90"}, {2, 1234.567L, "1234.57"},
        {2, 1234567.891L, "1234567.89"}, {2, 0.005L, "0.01"}, {2, 0.285, "0.29"}, {2, -3.456L, "-3.46"},
        {1, 99.95L, "100.0"}, {3, 1.0005L, "1.001"}, {4, 0.1L, "0.1000"}, {0, 2.5L, "3"}, {0, 0.4L, "0"},
        {-1, 7.5L, "8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormataValorPonto(c.decimais, c.valor), c.texto) << double(c.valor) << " " << c.decimais;
}

TEST(Biblioteca, ValidaCNPJ)
{
    struct Case { const char *cnpj; bool valid; };
    // For 12345678000195 the first twelve digits weighted 5,4,3,2,9,8,7,6,5,4,3,2 sum to 222; 222
    // mod 11 is 2, and 11 - 2 gives the check digit 9. All zeros satisfy the same arithmetic.
    // Texts of the wrong length, including one with a trailing space, return false without
    // raising.
    const Case cases[] = {
        {"12.345.678/0001-95", true}, {"12345678000195", true}, {"12.345.678/0001-96", false},
        {"00.000.000/0000-00", true}, {"11.222.333/0001-81", true}, {"11.222.333/0001-80", false},
        {"", false}, {"9", false}, {"12.345.678/0001-9", false}, {"12.345.678/0001-95 ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValidaCNPJ(c.cnpj), c.valid) << c.cnpj;
    // A masked entry with unfilled positions, or letters, is not a number.
    EXPECT_THROW(ValidaCNPJ("12.345.   /    -  "), platform::ConversionError);
    EXPECT_THROW(ValidaCNPJ("12.345.678/000A-95"), platform::ConversionError);
}

TEST(Biblioteca, CriaDiretorio)
{
    TempAppDir dir;
    // An existing folder counts as success, and missing parent levels are created along the way.
    EXPECT_TRUE(CriaDiretorio(dir.path()));
    EXPECT_TRUE(CriaDiretorio(dir.file("a/b/c")));
    EXPECT_TRUE(QFileInfo(dir.file("a/b/c")).isDir());
    testsupport::writeFile(dir.file("arquivo"), "x");
    // A regular file in the path blocks creation, which is reported as false and not as an
    // exception.
    EXPECT_FALSE(CriaDiretorio(dir.file("arquivo/sub")));
    EXPECT_FALSE(CriaDiretorio(""));
}

TEST(Biblioteca, VersaoArquivo)
{
    const QString proprio = platform::executablePath();
    const QString versao = QStringLiteral(BRISVANE_VERSION_TEXT);
    struct Case { const char *tipo; QString texto; };
    // The type letter is case-sensitive: V gives the dotted version, N the same without dots, and
    // other values give empty text.
    const Case cases[] = {
        {"V", versao}, {"N", QString(versao).remove(u'.')}, {"v", ""}, {"n", ""}, {"", ""}, {"VN", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VersaoArquivo(proprio, c.tipo), c.texto) << c.tipo;

    // Files without the version section: missing, not an executable, and an executable whose section was
    // renamed.
    TempAppDir dir;
    testsupport::writeFile(dir.file("texto.txt"), "BRISVANE-VERSION:1.2.3.4");
    std::string exe = readFile(proprio);
    // The terminating zero is part of the search, so a longer name that merely begins with this
    // text is left alone.
    const std::string secao = std::string(".brisvane_version") + '\0';
    // Changing the character after the dot stops the current position from matching, so searching
    // again from there moves on. Replacing one byte by another keeps the file size and every
    // offset in the executable intact.
    for (size_t at = exe.find(secao); at != std::string::npos; at = exe.find(secao, at))
        exe[at + 1] = 'x';
    testsupport::writeFile(dir.file("sem-secao"), exe);
    for (const QString &arquivo : {dir.file("inexistente"), dir.file("texto.txt"), dir.file("sem-secao")}) {
        EXPECT_EQ(VersaoArquivo(arquivo, "V"), "") << arquivo.toStdString();
        EXPECT_EQ(VersaoArquivo(arquivo, "N"), "") << arquivo.toStdString();
    }
}

TEST(Biblioteca, LeIniEGravaIniNaPastaDoExecutavel)
{
    TempAppDir dir;
    QString valor = "padrão";
    LeIni("CNPJ", valor, "VELMOR", "Conexao.ini");
    // With no file present the variable keeps its value, so callers set the default before the
    // call.
    EXPECT_EQ(valor, QString::fromUtf8("padrão"));
    GravaIni("CNPJ", "12.345.678/0001-95", "VELMOR", "Conexao.ini");
    valor.clear();
    // Section and key are found regardless of case; the value was cleared first so that it can
    // only come from the file.
    LeIni("cnpj", valor, "velmor", "Conexao.ini");
    EXPECT_EQ(valor, "12.345.678/0001-95");
    EXPECT_EQ(readFile(dir.file("Conexao.ini")), "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\n");
}

TEST(Biblioteca, CadaProgramaLeOIniDaSuaPropriaPasta)
{
    // ConfigBrisvane installed in one folder, Quelvar started from another.
    {
        // Not used by name: its lifetime sets the application folder for this block, and it must
        // end before the second folder is created.
        TempAppDir config;
        GravaIni("CNPJ", "12.345.678/0001-95", "VELMOR", "Conexao.ini");
        EXPECT_EQ(ConexaoIni::Le("VELMOR", "CNPJ"), "12.345.678/0001-95");
    }
    TempAppDir quelvar;
    EXPECT_EQ(ConexaoIni::Le("VELMOR", "CNPJ"), "");
}

TEST(ConexaoIni, OpcoesSoLigamComTMaiusculo)
{
    TempAppDir dir;
    EXPECT_FALSE(ConexaoIni::LeOpcao(ConexaoIni::ChaveImprimirPreco));
    ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, true);
    EXPECT_TRUE(ConexaoIni::LeOpcao(ConexaoIni::ChaveImprimirPreco));
    ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirLocalData, false);
    EXPECT_EQ(readFile(dir.file("Conexao.ini")), "[Gerais]\r\nImprimirPreco=T\r\nImprimirLocalData=F\r\n");
    ConexaoIni::Grava(ConexaoIni::SecaoGerais, ConexaoIni::ChaveImprimirPreco, "t");
    // Options compare with a capital T exactly, so a stored "t" reads as off, just like a missing
    // key.
    EXPECT_FALSE(ConexaoIni::LeOpcao(ConexaoIni::ChaveImprimirPreco));
    ConexaoIni::Grava(ConexaoIni::SecaoGerais, ConexaoIni::ChaveAlturaEtq, "linha\r\nquebrada");
    // Line breaks are removed on writing; kept, they would split the value over two lines of the
    // file.
    EXPECT_EQ(ConexaoIni::Le("GERAIS", "alturaetq"), "linhaquebrada");
}

// Conexao.ini saved as "Unicode" by a Windows editor is read, and each key written keeps the file in UTF-16 with
// its mark, every other line as it was. One in an encoding the programs do not read is refused by every read and
// every write, naming the file, and stays as it was.
TEST(ConexaoIni, ArquivoUnicodeLidoEGravadoNaSuaCodificacao)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        TempAppDir dir;
        const QString path = dir.file("Conexao.ini");
        testsupport::writeFile(path, testsupport::utf16File("[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\n; padaria São João\r\n"
                                                            "[Gerais]\r\nImprimirPreco=T\r\n",
                                                            bigEndian));
        EXPECT_EQ(ConexaoIni::Le("VELMOR", "CNPJ"), "12.345.678/0001-95");
        EXPECT_TRUE(ConexaoIni::LeOpcao(ConexaoIni::ChaveImprimirPreco));
        // An existing key is replaced in its place, while the new AlturaEtq below is added at the
        // end of its section.
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, false);
        GravaIni("AlturaEtq", "30", "Gerais", "Conexao.ini");
        EXPECT_EQ(readFile(path), testsupport::utf16File("[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\n; padaria São João\r\n"
                                                         "[Gerais]\r\nImprimirPreco=F\r\nAlturaEtq=30\r\n",
                                                         bigEndian));
    }

    TempAppDir dir;
    const QString path = dir.file("Conexao.ini");
    // The explicit length keeps the zero bytes. The first two bytes equal the UTF-16 little-endian
    // mark, so the two zeros after them must be examined too before choosing an encoding.
    const std::string utf32("\xFF\xFE\0\0[\0\0\0V\0\0\0]\0\0\0", 16);
    testsupport::writeFile(path, utf32);
    const QString mensagem = QString::fromUtf8("O arquivo \"%1\" não pôde ser lido (está em UTF-32, codificação que o "
                                               "programa não lê) e não foi alterado. Salve-o como texto UTF-8, ANSI ou "
                                               "Unicode (UTF-16) e tente de novo.")
                                 .arg(path);
    EXPECT_EQ(testsupport::messageOf([] { (void)ConexaoIni::Le("VELMOR", "CNPJ"); }), mensagem);
    EXPECT_EQ(testsupport::messageOf([] { ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, true); }), mensagem);
    EXPECT_EQ(testsupport::messageOf([] { GravaIni("CNPJ", "1", "VELMOR", "Conexao.ini"); }), mensagem);
    EXPECT_EQ(readFile(path), utf32);
}

TEST(Biblioteca, ConfiguraRest)
{
    platform::http::RestClient client;
    platform::http::RestRequest request;
    platform::http::RestResponse response;
    ConfiguraRest(client, request, response);
    // The request points at the caller's own client and response, so both must stay alive while it
    // uses them.
    EXPECT_EQ(request.client(), &client);
    EXPECT_EQ(request.response(), &response);
    EXPECT_EQ(request.timeout(), 300000);
    EXPECT_EQ(client.accept(), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(client.acceptCharset(), "utf-8, *;q=0.8");
    EXPECT_EQ(client.fallbackCharset(), "utf-8");
    EXPECT_TRUE(client.keepCookies());
    EXPECT_TRUE(client.handleRedirects());
    EXPECT_TRUE(client.raiseOnServerError());
    EXPECT_EQ(response.contentType(), "application/json");
    EXPECT_EQ(response.contentEncoding(), "utf-8");
}
