/*
 * Exercises the login to the web ERP and the session it leaves behind, against the sample server
 * of the ErpTest fixture. Tests write Conexao.ini or script a server reply, call a method of
 * TCarregaDadosToken, and then look at three places: the requests the server recorded, the message
 * of the exception, and the global VariaveisSessao, whose token TokenSessao returns. That global
 * is shared state: the fixture resets it around each test, and a test that logs in several times
 * has to reset it or expire the token itself, since a valid token suppresses the next login.
 * Besides the login by CNPJ, the tests cover the login by user and password, the readers of its
 * replies, and the methods used on the server side.
 */
#include "erp_fixture.h"
#include "session/ApiVelmorController.h"
#include "session/CarregaDadosToken.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <chrono>

using erptest::ErpTest;
using sampleerp::RouteScript;

namespace {
// Used both to check where the login went and to script the reply to it.
const std::string LoginPath = "/auth/LoginService/LoginCnpj";
// The complete message when no CNPJ is found, and also the beginning of the longer one given when
// two spellings of the file lie side by side.
const QString SemCnpj =
    QStringLiteral("Abra o arquivo Conexao.ini e coloque o CNPJ para o processo de login no servidor Velmor.");
} // namespace

// Starts from an empty session, so VerificaToken has to log in and exactly one request is
// expected.
TEST_F(ErpTest, LoginPorCnpjEnviaARequisicaoExata)
{
    TCarregaDadosToken::VerificaToken();
    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const auto &r = reqs[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, LoginPath);
    // These are the decoded pairs, in the order sent. The CNPJ has lost the mask that the fixture
    // wrote into Conexao.ini.
    const std::vector<std::pair<std::string, std::string>> query{{"Cnpj", "12345678000195"}, {"sKey", sampleerp::ChaveApi}};
    EXPECT_EQ(r.query, query);
    // The key travels percent-encoded, so its "&" and "#" cannot cut the query.
    EXPECT_EQ(r.target, LoginPath + "?Cnpj=12345678000195&sKey=Qm7pLwZc2%26Tr%40Vk8%2AHn%23Ys4gBxe%21Dj");
    // No token exists before the login, so there is nothing to authorize with yet.
    EXPECT_FALSE(r.hasHeader("Authorization"));
    EXPECT_EQ(r.header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(r.header("Accept-Charset"), "utf-8, *;q=0.8");
    EXPECT_FALSE(r.hasHeader("Accept-Encoding"));
}

TEST_F(ErpTest, LoginPreencheASessao)
{
    // Taken before the call to bound the validity from below. TDateTime counts days, so the + 1.0
    // further down is one day, and the expected validity lies between this moment plus a day and
    // the moment of the check plus a day.
    const TDateTime antes = platform::now();
    TCarregaDadosToken::VerificaToken();
    const TToken *t = TokenSessao();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Id, 77);
    EXPECT_EQ(t->IdPapel, 2);
    EXPECT_EQ(t->Acesso, "Total");
    EXPECT_EQ(t->IdEmpresa, 3);
    EXPECT_EQ(t->IdHolding, 9);
    EXPECT_EQ(t->IdClienteDalvix, 501);
    EXPECT_EQ(t->usr, "loja.teste");
    EXPECT_EQ(t->NomeBanco, "lojateste");
    EXPECT_EQ(t->Uri, "https://lojateste.velmor.com.br");
    EXPECT_EQ(t->Dominio, QString::fromUtf8("Mercado São Jorge"));
    // The login reply has no Fantasia of its own; it takes the value of Dominio.
    EXPECT_EQ(t->Fantasia, t->Dominio);
    EXPECT_EQ(t->IdContador, 12);
    EXPECT_EQ(t->IdDivulgador, "40");
    EXPECT_EQ(t->Empresa, QString::fromUtf8("São Jorge Comércio de Alimentos Ltda"));
    // The token object keeps the complete header value with "Bearer " in front, while
    // VariaveisSessao.TokenAcesso below keeps the bare token.
    EXPECT_EQ(t->authorization, "Bearer tok-abc.123");
    // The login by CNPJ leaves the user id at 0. The login by user and password fills it, as
    // LoginPorUsuarioESenha shows with 77.
    EXPECT_EQ(t->Idusr, 0);
    EXPECT_EQ(VariaveisSessao.TokenAcesso, "tok-abc.123");
    EXPECT_EQ(VariaveisSessao.CnpjConexao, "12345678000195");
    EXPECT_GE(VariaveisSessao.ValidadeToken, antes + 1.0);
    EXPECT_LE(VariaveisSessao.ValidadeToken, platform::now() + 1.0);
    EXPECT_EQ(VariaveisSessao.IniConexao, nullptr);
}

// The number of recorded requests tells whether a login took place: it stays at 1 while the token
// is valid, goes to 2 once it has expired, and stays there because the renewal also renewed the
// validity.
TEST_F(ErpTest, SegundaVerificacaoNaoFazNovoLogin)
{
    TCarregaDadosToken::VerificaToken();
    TCarregaDadosToken::VerificaToken();
    EXPECT_EQ(erp.requests().size(), 1u);
    // Past its validity the token is renewed: the session lasts as long as the program.
    VariaveisSessao.ValidadeToken = platform::now() - 2;
    TCarregaDadosToken::VerificaToken();
    EXPECT_EQ(erp.requests().size(), 2u);
    TCarregaDadosToken::VerificaToken();
    EXPECT_EQ(erp.requests().size(), 2u);
}

TEST_F(ErpTest, CnpjMascaradoOuSoDigitosDaoOMesmoLogin)
{
    for (const char *cnpj : {"12345678000195", "12.345.678/0001-95", " 12 345 678 0001 95 "}) {
        // Without this reset the token from the previous round would still be valid and no request
        // would be sent to look at.
        VariaveisSessao = TVariaveisSessao{};
        erp.clearRequests();
        setConexao(QString::fromLatin1(cnpj));
        TCarregaDadosToken::VerificaToken();
        ASSERT_EQ(erp.requests().size(), 1u) << cnpj;
        EXPECT_EQ(erp.requests()[0].queryValue("Cnpj"), "12345678000195") << cnpj;
    }
}

// A Conexao.ini saved as "Unicode" by a Windows editor logs in as its UTF-8 twin; one in an encoding the
// programs do not read stops the login with a message naming the file, and nothing is sent.
TEST_F(ErpTest, ConexaoIniEmUnicodeFazOLoginEIlegivelODiz)
{
    const QString arquivo = app.file(QStringLiteral("Conexao.ini"));
    const std::string texto = "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nUrlApiVelmor=" + erp.baseUrl() + "\r\n";
    for (const bool bigEndian : {false, true}) {
        VariaveisSessao = TVariaveisSessao{};
        erp.clearRequests();
        // Replaces the file the fixture wrote, in turn with little-endian and big-endian UTF-16,
        // so the login can succeed only if the new bytes are understood.
        testsupport::writeFile(arquivo, testsupport::utf16File(texto, bigEndian));
        TCarregaDadosToken::VerificaToken();
        ASSERT_EQ(erp.requests().size(), 1u) << bigEndian;
        EXPECT_EQ(erp.requests()[0].queryValue("Cnpj"), "12345678000195");
    }
    VariaveisSessao = TVariaveisSessao{};
    erp.clearRequests();
    // The length is given because the text contains zero bytes and would otherwise end at the
    // first one. The bytes are the big-endian UTF-32 byte order mark, 00 00 FE FF, followed by "["
    // as one four-byte unit.
    const std::string utf32("\0\0\xFE\xFF\0\0\0[", 8);
    testsupport::writeFile(arquivo, utf32);
    EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }),
              QString::fromUtf8("O arquivo \"%1\" não pôde ser lido (está em UTF-32, codificação que o programa não lê) "
                                "e não foi alterado. Salve-o como texto UTF-8, ANSI ou Unicode (UTF-16) e tente de novo.")
                  .arg(arquivo));
    EXPECT_TRUE(erp.requests().empty());
    // Holds the message to its word: the unreadable file must still have the same bytes after the
    // failed login.
    EXPECT_EQ(testsupport::readFile(arquivo), utf32);
}

// A Conexao.ini copied from Windows as CONEXAO.INI (or any other letter case) is the program's Conexao.ini: the
// login sends its CNPJ, and the URL of the ERP comes from it too. Where two such files stand side by side, the
// one spelled "Conexao.ini" counts, and a login it cannot make says which file it read and which it did not.
TEST_F(ErpTest, ConexaoIniEmMaiusculasFazOLoginEDuasGrafiasODizem)
{
    // The second half of the test puts both names in one folder, so it needs a file system that
    // tells upper and lower case apart.
    const QString minusculas = app.file(QStringLiteral("Conexao.ini"));
    const QString maiusculas = app.file(QStringLiteral("CONEXAO.INI"));
    const std::string texto = "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nUrlApiVelmor=" + erp.baseUrl() + "\r\n";
    for (const char *nome : {"CONEXAO.INI", "conexao.ini", "Conexao.INI"}) {
        SCOPED_TRACE(nome);
        VariaveisSessao = TVariaveisSessao{};
        erp.clearRequests();
        // The fixture has already written Conexao.ini, and that spelling would win over the one
        // under test.
        QFile::remove(minusculas);
        testsupport::writeFile(app.file(QString::fromLatin1(nome)), texto);
        TCarregaDadosToken::VerificaToken();
        ASSERT_EQ(erp.requests().size(), 1u);
        EXPECT_EQ(erp.requests()[0].queryValue("Cnpj"), "12345678000195");
        // The folder must hold just the file as it was named: the login neither renames it nor
        // creates a Conexao.ini beside it.
        EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(nome)});
        QFile::remove(app.file(QString::fromLatin1(nome)));
    }

    // Conexao.ini without a CNPJ beside CONEXAO.INI with one: Conexao.ini is read, and the message says so.
    VariaveisSessao = TVariaveisSessao{};
    erp.clearRequests();
    // The file with the usable CNPJ is the one to be ignored. If it were read after all, the login
    // would succeed and the message compared below would not appear.
    testsupport::writeFile(maiusculas, texto);
    testsupport::writeFile(minusculas, "[VELMOR]\r\nUrlApiVelmor=" + erp.baseUrl() + "\r\n");
    EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }),
              SemCnpj + QString::fromUtf8(" Na pasta \"%1\" há arquivos cujos nomes diferem só nas maiúsculas e "
                                          "minúsculas: \"Conexao.ini\", \"CONEXAO.INI\". Os programas usam "
                                          "\"Conexao.ini\" e não leem \"CONEXAO.INI\". Apague ou renomeie o que não "
                                          "deve valer.")
                            .arg(app.path()));
    EXPECT_TRUE(erp.requests().empty());
}

// Three ways to have no CNPJ lead to the same message: a value without a single digit, an empty
// value and a missing file. The requests are counted once at the end, for all three attempts
// together.
TEST_F(ErpTest, SemCnpjNaoEnviaNada)
{
    setConexao(QStringLiteral("sem dígitos"));
    EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }), SemCnpj);
    setConexao(QString());
    EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }), SemCnpj);
    QFile::remove(app.file(QStringLiteral("Conexao.ini")));
    EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }), SemCnpj);
    EXPECT_TRUE(erp.requests().empty());
    EXPECT_EQ(TokenSessao(), nullptr);
    EXPECT_EQ(VariaveisSessao.IniConexao, nullptr);
}

TEST_F(ErpTest, RespostasDeLoginInvalidasFalham)
{
    struct Case { const char *name; RouteScript script; };
    // The cases fail at different stages: valid JSON that is no object, bodies that are no JSON,
    // objects with a missing or unusable member, and HTTP error statuses. Here it matters only
    // that each gives some error; the next test looks at the wording.
    const Case cases[] = {
        {"array", RouteScript::withBody("[1,2]")},
        {"html", RouteScript::html()},
        {"vazia", RouteScript::withBody("")},
        {"malformada", RouteScript::malformed()},
        {"sem Authorization", RouteScript::withBody(R"({"Id": 1})")},
        {"Id nao inteiro", RouteScript::withBody(R"({"Id": "x1"})")},
        {"erro 500", RouteScript::withStatus(500, R"({"error":{"message":"falhou"}})")},
        {"erro 401 do servidor", RouteScript::withStatus(401, R"({"error":{"message":"CNPJ não cadastrado."}})")},
    };
    for (const auto &c : cases) {
        VariaveisSessao = TVariaveisSessao{};
        erp.script(LoginPath, c.script);
        EXPECT_NE(mensagem([] { TCarregaDadosToken::VerificaToken(); }), QStringLiteral("sem erro")) << c.name;
        // A failed login must leave neither token nor validity behind, or the next check would
        // take the session for a valid one.
        EXPECT_TRUE(VariaveisSessao.TokenAcesso.isEmpty()) << c.name;
        EXPECT_EQ(VariaveisSessao.ValidadeToken, 0) << c.name;
    }
    // After a failure the next check logs in again.
    erp.clearScripts();
    // The session is not reset by hand here. What the last failed case left in it must itself
    // allow a new login, now answered from the catalogue again.
    TCarregaDadosToken::VerificaToken();
    EXPECT_EQ(VariaveisSessao.TokenAcesso, "tok-abc.123");
}

// Distinguishes a reply of the wrong kind from no reply body at all, since the two have different
// messages for the user.
TEST_F(ErpTest, RespostaDeLoginHtmlEUmErroClaro)
{
    erp.script(LoginPath, RouteScript::html());
    EXPECT_TRUE(mensagem([] { TCarregaDadosToken::VerificaToken(); }).startsWith(QStringLiteral("Resposta inesperada do servidor Velmor ao login")));
    EXPECT_EQ(TokenSessao(), nullptr);
    erp.script(LoginPath, RouteScript::withBody(""));
    EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }), QString::fromUtf8("O servidor Velmor não enviou resposta ao login."));
}

TEST_F(ErpTest, LeituraDoLogin)
{
    // Integers other than "Id" become 0 when they are not integers; a JSON null text becomes "".
    erp.script(LoginPath, RouteScript::withBody(R"({"Id": "15", "IdPapel": null, "Acesso": null, "IdEmpresa": "três",
        "IdHolding": 4.5, "IdClienteDalvix": 8, "Usr": "u", "NomeBanco": "b", "Uri": null, "Dominio": null,
        "IdContador": "", "IdDivulgador": 33, "Empresa": "E", "Authorization": "xyz"})"));
    // This reply differs from the catalogue in the kinds of its values, yet the login succeeds.
    // The text "15" is accepted as an integer, 4.5 becomes 0 and is not cut to 4, and the number
    // 33 turns into the text "33" for IdDivulgador.
    TCarregaDadosToken::VerificaToken();
    const TToken &t = *TokenSessao();
    EXPECT_EQ(t.Id, 15);
    EXPECT_EQ(t.IdPapel, 0);
    EXPECT_EQ(t.Acesso, "");
    EXPECT_EQ(t.IdEmpresa, 0);
    EXPECT_EQ(t.IdHolding, 0);
    EXPECT_EQ(t.IdClienteDalvix, 8);
    EXPECT_EQ(t.Uri, "");
    EXPECT_EQ(t.Dominio, "");
    EXPECT_EQ(t.Fantasia, "");
    EXPECT_EQ(t.IdContador, 0);
    EXPECT_EQ(t.IdDivulgador, "33");
    EXPECT_EQ(t.authorization, "Bearer xyz");
}

// The reply ends before IdHolding, and the message names that member. The values read up to there
// stay in the session token, so a non-null TokenSessao does not prove a login; the empty
// authorization and TokenAcesso show that it failed.
TEST_F(ErpTest, LoginParcialGuardaOQueLeu)
{
    erp.script(LoginPath, RouteScript::withBody(R"({"Id": 5, "IdPapel": 1, "Acesso": "A", "IdEmpresa": 2})"));
    EXPECT_TRUE(mensagem([] { TCarregaDadosToken::VerificaToken(); }).contains(QStringLiteral("\"IdHolding\"")));
    ASSERT_NE(TokenSessao(), nullptr);
    EXPECT_EQ(TokenSessao()->Id, 5);
    EXPECT_EQ(TokenSessao()->IdEmpresa, 2);
    EXPECT_TRUE(TokenSessao()->authorization.isEmpty());
    EXPECT_TRUE(VariaveisSessao.TokenAcesso.isEmpty());
}

TEST_F(ErpTest, LoginSemRespostaRespeitaOTempoLimite)
{
    // Replaces the fixture's 30000 with 300, because this test waits for the time-out to run out.
    platform::http::setTestSettings({300, {}, 0});
    // The lambda is there just to set one field of a RouteScript within the call.
    erp.script(LoginPath, [] { RouteScript s; s.neverReply = true; return s; }());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(mensagem([] { TCarregaDadosToken::VerificaToken(); }).startsWith(QStringLiteral("Tempo limite da conexão foi atingido")));
    // A wide margin for a busy machine, yet far below the fixture's own time-out, so it would show
    // if the shorter setting were ignored.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(TokenSessao(), nullptr);
}

TEST_F(ErpTest, LoginComServidorFora)
{
    const std::string base = erp.baseUrl();
    // Conexao.ini still holds the address of the stopped server, so the connection itself is
    // refused. This is a different failure, with a different message, from a server that accepts
    // and stays silent.
    erp.stop();
    EXPECT_TRUE(mensagem([] { TCarregaDadosToken::VerificaToken(); }).startsWith(QStringLiteral("Não foi possível conectar ao servidor http://127.0.0.1:")));
    EXPECT_EQ(TokenSessao(), nullptr);
    EXPECT_TRUE(VariaveisSessao.TokenAcesso.isEmpty());
}

// The address is looked up again at each call: the second call sees the value emptied in between.
// An empty entry falls back to the built-in https address, whose host name comes from a macro
// joined into the literal.
TEST_F(ErpTest, EnderecoBaseDaApi)
{
    EXPECT_EQ(UrlApiVelmor(), QString::fromStdString(erp.baseUrl()));
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString());
    EXPECT_EQ(UrlApiVelmor(), QStringLiteral("https://" BRISVANE_ERP_HOST ":2004/"));
}

TEST_F(ErpTest, LoginPorUsuarioESenha)
{
    // The stored password is decoded as stored (no upper-casing or digit filtering on the way).
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveSenha, CodificaSenha(QStringLiteral("Ab#4321")));
    // GetTokenRest takes the CNPJ from the session. No VerificaToken has run in this test to put
    // it there, so it is set by hand.
    VariaveisSessao.CnpjConexao = QStringLiteral("12345678000195");
    // An empty return value means there is no error text to report.
    EXPECT_EQ(TCarregaDadosToken::GetTokenRest(), QString());

    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 4u);
    // The order of the four steps is part of the check: log in, fetch the user, list the
    // companies, then enter one company as that user.
    const char *paths[] = {"/auth/LoginService/Login/", "/security/SecurityUserService/LoginUser",
                           "/security/SecurityUserService/UsuarioEmpresas",
                           "/security/SecurityUserService/LoginUsuarioEmpresa"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reqs[i].method, "POST");
        EXPECT_EQ(reqs[i].path, paths[i]);
        EXPECT_EQ(reqs[i].header("Content-Type"), "application/json");
        // The first request has no token yet. The other three carry the one it returned, which is
        // not the final access token: that one comes at the end, without the "login-" in front.
        EXPECT_EQ(reqs[i].header("Authorization"), i == 0 ? "" : "Bearer login-tok-abc.123");
    }
    // Parses the body of one recorded request. Malformed JSON would give an empty object, and the
    // comparisons below would then fail on empty values.
    const auto body = [&](size_t i) { return QJsonDocument::fromJson(QByteArray::fromStdString(reqs[i].body)).object(); };
    EXPECT_EQ(body(0).value("User").toString(), "12345678000195");
    EXPECT_EQ(body(0).value("Password").toString(), "Ab#4321");
    // Values from earlier replies travel on into later requests: 77 is the Id of the account in
    // the catalogue, and 501 in the next line is its IdClienteDalvix.
    EXPECT_EQ(body(2).value("ID").toInt(), 77);
    EXPECT_EQ(body(3).value("IdCli").toInt(), 501);
    EXPECT_EQ(body(3).value("Usuario").toObject().value("CPF_CNPJ").toString(), "12345678000195");
    EXPECT_NE(reqs[3].body.find('\n'), std::string::npos); // indented

    // The session keeps both tokens, the one from the first step and the one for the chosen
    // company. The calls after the login use the second, as the authorization at the end of the
    // test shows.
    EXPECT_EQ(VariaveisSessao.TokenLogin, "login-tok-abc.123");
    EXPECT_EQ(VariaveisSessao.TokenAcesso, "tok-abc.123");
    ASSERT_NE(VariaveisSessao.UsuarioSessao, nullptr);
    EXPECT_EQ(VariaveisSessao.UsuarioSessao->NOME, "loja.teste");
    ASSERT_NE(VariaveisSessao.ClienteSessao, nullptr);
    EXPECT_EQ(VariaveisSessao.ClienteSessao->ID, 501);
    EXPECT_EQ(VariaveisSessao.EmpresaSessao->Cnpj.Value(), "12345678000195");
    const TToken &t = *TokenSessao();
    EXPECT_EQ(t.Idusr, 77);
    EXPECT_EQ(t.IdEmpresa, 3);
    EXPECT_EQ(t.IdHolding, 0); // the customer reader does not take ID_HOLDING
    EXPECT_EQ(t.NomeBanco, "lojateste");
    EXPECT_EQ(t.IdClienteDalvix, 501);
    EXPECT_EQ(t.usr, "loja.teste");
    EXPECT_EQ(t.authorization, "Bearer tok-abc.123");
}

// Calls the reader directly with replies of its own; CnpjConexao selects the entry. The ID "x" of
// the first entry does no harm because its CNPJ does not match, and of the two entries that match,
// the one with ID 5 wins over the one with ID 7.
TEST_F(ErpTest, LerEmpresasPegaOPrimeiroDoCnpj)
{
    VariaveisSessao.CnpjConexao = QStringLiteral("111");
    TCarregaDadosToken::LerEmpresas(R"({"value": [
        {"CPF_CNPJ": "222", "ID": "x"},
        {"CPF_CNPJ": "111", "ID": 5, "ID_EMPRESA": 6, "EMAIL": null, "RAZAO_SOCIAL": "R", "NOME_FANTASIA": "F",
         "NOME_BANCO": "nb", "URI": "u", "VERSAO_SISTEMA": "v", "ID_REVENDA": "abc"},
        {"CPF_CNPJ": "111", "ID": 7}]})");
    const TCLIENTE_DALVIX &c = *VariaveisSessao.ClienteSessao;
    EXPECT_EQ(c.ID, 5);
    EXPECT_EQ(c.ID_EMPRESA.Value(), 6);
    // A JSON null leaves the nullable member without a value, which is not the same as an empty
    // text.
    EXPECT_FALSE(c.EMAIL.HasValue());
    EXPECT_EQ(c.NOME_BANCO.Value(), "nb");
    // "abc" is not an integer, and this member then becomes 1, not 0.
    EXPECT_EQ(c.ID_REVENDA.Value(), 1);
    TCarregaDadosToken::LerEmpresas(R"({"value": [{"CPF_CNPJ": "999"}]})");
    // Without a match the customer has ID 0; the one with ID 5 from the previous call does not
    // remain in the session.
    EXPECT_EQ(VariaveisSessao.ClienteSessao->ID, 0);
    EXPECT_THROW(TCarregaDadosToken::LerEmpresas(R"({"value": {}})"), platform::Exception);
}

TEST_F(ErpTest, LerUsuario)
{
    // Text that is no JSON gives an empty user without an error, whereas the next call throws
    // because a member of a proper object has an unusable value.
    TCarregaDadosToken::LerUsuario("não é json");
    ASSERT_NE(VariaveisSessao.UsuarioSessao, nullptr);
    EXPECT_EQ(VariaveisSessao.UsuarioSessao->ID, 0);
    EXPECT_THROW(TCarregaDadosToken::LerUsuario(R"({"ID": 1, "ID_PAPEL": "a"})"), platform::Exception);
    TCarregaDadosToken::LerUsuario(R"({"ID": 4, "ID_PAPEL": 2, "EMAIL": "e@x", "NOME": null, "LOGIN": "l", "ACESSO": "a",
        "CELULAR": null, "ATIVO": "S", "CPF_CNPJ": "1", "CHAVE_ATIVACAO": "k", "DATA_CADASTRO": "2020-01-01", "SENHA": "s"})");
    const TUSUARIO_WEB &u = *VariaveisSessao.UsuarioSessao;
    EXPECT_EQ(u.ID, 4);
    EXPECT_EQ(u.ID_PAPEL.Value(), 2);
    // The same JSON null is read in two ways: NOME, a plain text, becomes "", while CELULAR, which
    // is nullable, has no value.
    EXPECT_EQ(u.NOME, "");
    EXPECT_FALSE(u.CELULAR.HasValue());
    EXPECT_EQ(u.SENHA.Value(), "s");
    EXPECT_TRUE(u.DATA_CADASTRO.HasValue());
}

// Tests the methods that work from the claims and headers of an incoming call. An in-memory SQLite
// table stands in for the company table, and ctx.query is the bridge through which the code under
// test reaches it.
TEST_F(ErpTest, MetodosDoLadoServidor)
{
    const QString conexao = QStringLiteral("servidor_teste");
    {
        // The inner block ends the lifetime of db and of the queries before removeDatabase is
        // called. Qt requires this: removing a connection while a QSqlDatabase object still refers
        // to it leaves that object unusable.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table EMPRESA (ID integer, id_holding integer, ID_CLIENTE_DALVIX integer)"));
        // Customer 501 has two companies, one of them without a holding, so both the choice of the
        // row and the reading of a null are tested. The row of customer 502 must not be picked.
        ASSERT_TRUE(q.exec("insert into EMPRESA values (10, 100, 501), (11, null, 501), (12, 120, 502)"));

        ServiceCallContext ctx;
        ctx.claims = {{"IdCli", 501}, {"user", "joao"}, {"IdUsr", 44}, {"Nome_Banco", "banco1"}, {"URI", "uri1"}};
        // The double space and the trailing one are deliberate. The authorization keeps the header
        // as it came, while the tokens in the session are trimmed to "abc.def".
        ctx.headers = {{"authorization", "Bearer  abc.def "}};
        // Holds db by reference, so ctx must not be used after this block. An SQL error is thrown
        // as platform::Exception, and so cannot pass for an empty result.
        ctx.query = [&db](const QString &sql) {
            QList<QVariantList> rows;
            QSqlQuery query(db);
            if (!query.exec(sql))
                throw platform::Exception(query.lastError().text());
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i);
                rows << row;
            }
            return rows;
        };

        // The order of the calls matters. Before EmpresaHolding has stored a company in the
        // session, the token falls back to company 1; the second CapToken, further down, gets
        // company 11.
        auto before = TCarregaDadosToken::CapToken(ctx);
        EXPECT_EQ(before->IdEmpresa, 1); // no company known yet
        EXPECT_EQ(VariaveisSessao.IdClienteSessao, 501);
        EXPECT_TRUE(TCarregaDadosToken::EmpresaHolding(ctx));
        EXPECT_EQ(VariaveisSessao.IdEmpresaSessao, 11); // the last row wins
        EXPECT_EQ(VariaveisSessao.IdHoldingSessao, 0);  // null holding

        auto t = TCarregaDadosToken::CapToken(ctx);
        EXPECT_EQ(t->IdClienteDalvix, 501);
        EXPECT_EQ(t->usr, "joao");
        EXPECT_EQ(t->Idusr, 44);
        EXPECT_EQ(t->NomeBanco, "banco1");
        EXPECT_EQ(t->Uri, "uri1");
        EXPECT_EQ(t->authorization, "Bearer  abc.def ");
        EXPECT_EQ(t->IdEmpresa, 11);
        EXPECT_EQ(VariaveisSessao.TokenAcesso, "abc.def");
        EXPECT_EQ(VariaveisSessao.TokenLogin, "abc.def");
        // TDateTime counts days of 86400 seconds, so this token is valid for 600 seconds, give or
        // take 5, and not for a day as after a login by CNPJ.
        EXPECT_NEAR(VariaveisSessao.ValidadeToken, platform::now() + 600.0 / 86400, 5.0 / 86400);
        EXPECT_EQ(VariaveisSessao.UrlBase, QString::fromStdString(erp.baseUrl()) + "Base/");
        EXPECT_EQ(VariaveisSessao.UrlMdfe, QString::fromStdString(erp.baseUrl()) + "MDfe/");
        // The margin of one day covers a midnight that falls between the two readings of the
        // clock.
        EXPECT_NEAR(TCarregaDadosToken::GetDate(), platform::dateOf(platform::now()), 1.0);
    }
    // Runs after the block above has destroyed the last objects that use the connection.
    QSqlDatabase::removeDatabase(conexao);
}

TEST_F(ErpTest, LoginPorTlsSoComACertificadoraConfiavel)
{
    // The web ERP is reached over https; a certificate that no trusted authority signed is refused.
    QTemporaryDir dir;
    const auto files = sampleerp::makeSelfSignedCertificate(dir.path().toStdString());
    // The server gets a new address with https, so Conexao.ini has to be written again before the
    // login.
    erp.startTls(files);
    setConexao(QStringLiteral("12.345.678/0001-95"));
    ASSERT_TRUE(UrlApiVelmor().startsWith(QStringLiteral("https://127.0.0.1:")));

    EXPECT_TRUE(mensagem([] { TCarregaDadosToken::VerificaToken(); }).startsWith(QStringLiteral("Falha na conexão segura (TLS)")));
    EXPECT_EQ(TokenSessao(), nullptr);
    // The connection fails during the TLS handshake, so no request, and with it no CNPJ or key,
    // has reached the server.
    EXPECT_TRUE(erp.requests().empty());

    // The second setting names the server's own certificate as trusted. Nothing else about the
    // server changes, so the login that now succeeds shows that trust was what the first one
    // lacked.
    platform::http::setTestSettings({2000, QString::fromStdString(files.certificate), 0});
    TCarregaDadosToken::VerificaToken();
    ASSERT_NE(TokenSessao(), nullptr);
    EXPECT_EQ(TokenSessao()->authorization, "Bearer tok-abc.123");
    TApiVelmorController api(TokenSessao());
    // Shows that calls after the login go over the same trusted connection. Promotion 15 has one
    // item in the catalogue.
    EXPECT_EQ(api.BuscarProdutosDaPromocao(QStringLiteral("15")).size(), 1u);
}
