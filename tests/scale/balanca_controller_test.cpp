// The scale controller against the sample ERP over loopback: the item file written from the scale
// products, and the download of the load file with each reply status, binary bodies, hostile file names and
// a folder that cannot be created.
#include "golden_files.h"
#include "produtos_balanca.h"
#include "scale/BalancaController.h"
#include "session/CarregaDadosToken.h"
#include "session/erp_fixture.h"

#include <QFile>

using erptest::ErpTest;
using sampleerp::RouteScript;
using testsupport::readFile;

namespace {

const char *const RotaCarga = "/cad/lojateste/Produtos/CargaBalancaTxt";
const char *const RotaView = "/cad/lojateste/ViewProdutoEssencialVO";

class BalancaTest : public ErpTest
{
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        // The download goes under the working folder, which is not the program's folder here.
        pastaAnterior = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
        TCarregaDadosToken::VerificaToken();
        erp.clearRequests();
        controller.OnMensagem = [this](const QString &texto, const QString &titulo) {
            mensagens << titulo + u'|' + texto;
        };
    }
    void TearDown() override
    {
        QDir::setCurrent(pastaAnterior);
        ErpTest::TearDown();
    }

    // Where CargaBalanca writes TXITENS.TXT: beside the executable.
    QString pastaLocal() const { return app.file(QStringLiteral("Balanca")); }
    // Where CargaBalancaTxt saves the download: under the working folder.
    QString pasta() const { return QDir(trabalho.path()).filePath(QStringLiteral("Balanca")); }
    QStringList arquivos() const { return QDir(pasta()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // "Balanca" as a plain file: the folder cannot be created.
    static void bloqueia(const QString &pasta) { testsupport::writeFile(pasta, "não é pasta"); }

    static RouteScript download(std::string body, std::string nome)
    {
        RouteScript s = RouteScript::withBody(std::move(body), "application/txt");
        s.headers = {{"file-name", std::move(nome)}};
        return s;
    }

    QTemporaryDir trabalho;
    QString pastaAnterior;
    TBalancaController controller;
    QStringList mensagens;
};

TEST_F(BalancaTest, CargaBalancaWritesTheToledoItemFile)
{
    erp.script(RotaView, RouteScript::withBody(scaletest::ProdutosBalanca.toStdString()));
    controller.CargaBalanca(platform::encodeDate(2026, 12, 1));

    const auto reqs = erp.requestsTo(RotaView);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].queryValue("$filter"),
              "( Dataalteracao ge 2026-12-01T00:00:00 and IdEmpresa eq 3 and CodigoBalanca gt 0 )");
    scaletest::expectGoldenFiles("controller_txitens", pastaLocal());
    EXPECT_TRUE(mensagens.isEmpty());
}

TEST_F(BalancaTest, CargaBalancaFromTheCatalogueAndAnOlderFileKeptWhenNothingMatches)
{
    controller.CargaBalanca(platform::encodeDate(2026, 1, 1));
    const std::string escrito = readFile(QDir(pastaLocal()).filePath(QStringLiteral("TXITENS.TXT")));
    ASSERT_EQ(escrito.size(), 322u);
    EXPECT_EQ(escrito.substr(0, 18), "010100000120049900");

    EXPECT_EQ(mensagem([&] { controller.CargaBalanca(platform::encodeDate(2026, 12, 2)); }),
              QStringLiteral("Não foram informados os produtos para a geração!"));
    EXPECT_EQ(readFile(QDir(pastaLocal()).filePath(QStringLiteral("TXITENS.TXT"))), escrito);
}

TEST_F(BalancaTest, CargaBalancaFailures)
{
    erp.script(RotaView, RouteScript::withStatus(401, R"({"error":{"message":"Token expired"}})"));
    EXPECT_NE(mensagem([&] { controller.CargaBalanca(1); }), QStringLiteral("sem erro"));
    EXPECT_FALSE(QFileInfo::exists(pastaLocal()));

    erp.clearScripts();
    bloqueia(pastaLocal());
    EXPECT_EQ(mensagem([&] { controller.CargaBalanca(1); }), QStringLiteral("Diretorio informado não existe!"));
}

TEST_F(BalancaTest, DownloadRequestAndSavedFile)
{
    controller.CargaBalancaTxt();
    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, RotaCarga);
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok-abc.123");
    EXPECT_EQ(reqs[0].header("Accept"), "application/txt");
    EXPECT_EQ(arquivos(), QStringList{QStringLiteral("ITENSMGV.TXT")});
    EXPECT_EQ(readFile(QDir(pasta()).filePath(QStringLiteral("ITENSMGV.TXT"))),
              "000012004990Queijo Prato kg          \r\n");
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Informação do Sistema|Arquivo gerado com sucesso!")});
    // The program's own Balanca folder is not where the download goes.
    EXPECT_FALSE(QFileInfo::exists(pastaLocal()));
}

// A token the ERP dropped since the login: both the item file and the download log in again once and go on.
TEST_F(BalancaTest, ARefusedTokenIsRenewedForBothLoads)
{
    erp.revokeTokens();
    controller.CargaBalanca(1);
    EXPECT_TRUE(QFileInfo::exists(QDir(pastaLocal()).filePath(QStringLiteral("TXITENS.TXT"))));
    erp.revokeTokens();
    controller.CargaBalancaTxt();
    EXPECT_EQ(arquivos(), QStringList{QStringLiteral("ITENSMGV.TXT")});
    std::vector<std::string> rotas;
    for (const auto &r : erp.requests())
        rotas.push_back(r.path + " " + r.header("Authorization"));
    EXPECT_EQ(rotas, (std::vector<std::string>{
                         std::string(RotaView) + " Bearer tok-abc.123", "/auth/LoginService/LoginCnpj ",
                         std::string(RotaView) + " Bearer tok-abc.123.2", std::string(RotaCarga) + " Bearer tok-abc.123.2",
                         "/auth/LoginService/LoginCnpj ", std::string(RotaCarga) + " Bearer tok-abc.123.3"}));
}

// The ERP refuses the token again right after the new login, with 401, 403 or its token error in a 200 reply
// (with a file name, as a load file comes): the lookups' message, and the older load file stays as it was.
TEST_F(BalancaTest, ATokenRefusedAfterTheNewLoginSavesNothing)
{
    erp.script(RotaCarga, download("carga anterior\r\n", "CARGA.TXT"));
    controller.CargaBalancaTxt();
    const QString arquivo = QDir(pasta()).filePath(QStringLiteral("CARGA.TXT"));
    const std::string recusa = R"({"error":{"message":"Token inválido ou expirado."}})";
    for (const int status : {401, 403, 200}) {
        mensagens.clear();
        erp.clearRequests();
        RouteScript s = download(recusa, "CARGA.TXT");
        s.status = status;
        erp.script(RotaCarga, s);
        EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }),
                  QStringLiteral("O servidor Velmor recusou o acesso mesmo depois de um novo login: Token inválido ou "
                                 "expirado."))
            << status;
        EXPECT_EQ(readFile(arquivo), "carga anterior\r\n") << status;
        EXPECT_EQ(arquivos(), QStringList{QStringLiteral("CARGA.TXT")}) << status;
        EXPECT_TRUE(mensagens.isEmpty()) << status;
        EXPECT_EQ(erp.requestsTo(RotaCarga).size(), 2u) << status;
        EXPECT_EQ(erp.requestsTo("/auth/LoginService/LoginCnpj").size(), 1u) << status;
    }
}

TEST_F(BalancaTest, DownloadHeaderNameInAnyLetterCase)
{
    RouteScript s = RouteScript::withBody("abc", "application/txt");
    s.headers = {{"File-Name", "Carga Balanca.txt"}};
    erp.script(RotaCarga, s);
    controller.CargaBalancaTxt();
    EXPECT_EQ(readFile(QDir(pasta()).filePath(QStringLiteral("Carga Balanca.txt"))), "abc");
}

// The ERP names the file, and a long name (250 bytes, ASCII or accented) is saved under it like any other;
// the next download under that name replaces it and leaves nothing beside it.
TEST_F(BalancaTest, DownloadUnderALongNameFromTheErp)
{
    std::string acentuado = "Carga balanças ";
    while (acentuado.size() < 246)
        acentuado += "ã";
    acentuado += ".TXT";
    for (const std::string &nome : {std::string(246, 'C') + ".TXT", acentuado}) {
        ASSERT_EQ(nome.size(), 250u);
        const QString arquivo = QDir(pasta()).filePath(QString::fromStdString(nome));
        for (const char *corpo : {"primeira carga\r\n", "segunda carga\r\n"}) {
            mensagens.clear();
            erp.script(RotaCarga, download(corpo, nome));
            controller.CargaBalancaTxt();
            EXPECT_EQ(readFile(arquivo), corpo) << nome;
            EXPECT_EQ(arquivos(), QStringList{QString::fromStdString(nome)});
            EXPECT_EQ(mensagens, QStringList{QStringLiteral("Informação do Sistema|Arquivo gerado com sucesso!")});
        }
        ASSERT_TRUE(QFile::remove(arquivo));
    }
}

TEST_F(BalancaTest, DownloadWithABlankTokenSendsNoAuthorization)
{
    TokenSessao()->authorization = QStringLiteral("   ");
    // The ERP refuses the request without a token; the new login it brings about gives the download one.
    EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("sem erro"));
    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_FALSE(reqs[0].hasHeader("Authorization"));
    EXPECT_EQ(reqs[1].path, "/auth/LoginService/LoginCnpj");
    EXPECT_EQ(reqs[2].header("Authorization"), "Bearer tok-abc.123");
    EXPECT_EQ(arquivos(), QStringList{QStringLiteral("ITENSMGV.TXT")});
}

TEST_F(BalancaTest, DownloadSavesBinaryBodiesByteForByteAndReplacesTheFile)
{
    std::string corpo;
    for (int i = 0; i < 4096; ++i)
        corpo += char((i * 7) & 0xFF);
    erp.script(RotaCarga, download(corpo, "CARGA.BIN"));
    controller.CargaBalancaTxt();
    EXPECT_EQ(readFile(QDir(pasta()).filePath(QStringLiteral("CARGA.BIN"))), corpo);

    // An empty body still makes an (empty) file, which replaces the older one.
    erp.script(RotaCarga, download("", "CARGA.BIN"));
    controller.CargaBalancaTxt();
    EXPECT_EQ(QFileInfo(QDir(pasta()).filePath(QStringLiteral("CARGA.BIN"))).size(), 0);
    EXPECT_EQ(arquivos(), QStringList{QStringLiteral("CARGA.BIN")});
    EXPECT_EQ(mensagens.size(), 2);
}

// The download saved on a disk that fills up: an error naming the file, the older load file byte for byte, no
// temporary beside it, and no success message.
TEST_F(BalancaTest, DownloadOnAFullDiskKeepsTheOlderFile)
{
    erp.script(RotaCarga, download("carga anterior\r\n", "CARGA.TXT"));
    controller.CargaBalancaTxt();
    const QString arquivo = QDir(pasta()).filePath(QStringLiteral("CARGA.TXT"));
    for (const rlim_t cheio : {rlim_t(0), rlim_t(1), rlim_t(8192)}) {
        mensagens.clear();
        erp.script(RotaCarga, download(std::string(20000, 'c'), "CARGA.TXT"));
        QString erro;
        {
            const testsupport::DiskFullAfter disco(cheio);
            erro = mensagem([&] { controller.CargaBalancaTxt(); });
        }
        EXPECT_EQ(erro.toStdString(), QStringLiteral("Erro ao Gravar arquivo!\nNão foi possível gravar o arquivo "
                                                     "\"%1\": o arquivo passou do tamanho máximo permitido.")
                                          .arg(arquivo)
                                          .toStdString())
            << cheio;
        EXPECT_EQ(readFile(arquivo), "carga anterior\r\n") << cheio;
        EXPECT_EQ(arquivos(), QStringList{QStringLiteral("CARGA.TXT")}) << cheio;
        EXPECT_TRUE(mensagens.isEmpty()) << cheio;
    }
}

TEST_F(BalancaTest, DownloadStatuses)
{
    const std::string erro = R"({"error":{"message":"Sem produtos para a balança"}})";
    struct Case { int status; std::string body; QString want; };
    const Case cases[] = {
        {201, {}, QStringLiteral("sem erro")},
        {203, {}, QStringLiteral("sem erro")},
        {202, {}, QStringLiteral("Código de erro sem tratamento 202")},
        {204, {}, QStringLiteral("Código de erro sem tratamento 204")},
        // 401 is a refused token whatever the body says: one new login, then the ERP's words.
        {401, erro, QStringLiteral("O servidor Velmor recusou o acesso mesmo depois de um novo login: Sem produtos para a "
                                   "balança")},
        {404, erro, QStringLiteral("Sem produtos para a balança")},
        {500, erro, QStringLiteral("Sem produtos para a balança")},
        {503, erro, QStringLiteral("Falha na conexão com Servidor.")},
        {302, {}, QStringLiteral("Código de erro sem tratamento 302")},
    };
    for (const Case &c : cases) {
        mensagens.clear();
        QDir(pasta()).removeRecursively();
        RouteScript s = c.body.empty() ? RouteScript{} : RouteScript::withStatus(c.status, c.body);
        s.status = c.status;
        erp.script(RotaCarga, s);
        EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), c.want) << c.status;
        const bool salvo = c.want == QStringLiteral("sem erro");
        EXPECT_EQ(arquivos().size(), salvo ? 1 : 0) << c.status;
        EXPECT_EQ(mensagens.size(), salvo ? 1 : 0) << c.status;
    }
}

// The ERP's error text keeps its accents whatever the reply's content type says of its character set; a body
// that is not UTF-8 is read in the Windows page.
TEST_F(BalancaTest, DownloadErrorTextKeepsItsAccents)
{
    struct Case { std::string body; std::string contentType; };
    const Case cases[] = {
        {R"({"error":{"message":"Banco não encontrado"}})", "application/json"},
        {R"({"error":{"message":"Banco não encontrado"}})", "text/plain"},
        {R"({"error":{"message":"Banco não encontrado"}})", "application/json; charset=ISO-8859-1"},
        {"{\"error\":{\"message\":\"Banco n\xe3o encontrado\"}}", "application/json"},
        {"{\"error\":{\"message\":\"Banco n\xe3o encontrado\"}}", "application/json; charset=utf-8"},
    };
    for (const Case &c : cases) {
        RouteScript s = RouteScript::withBody(c.body, c.contentType);
        s.status = 404;
        erp.script(RotaCarga, s);
        EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("Banco não encontrado")) << c.contentType;
    }
    EXPECT_TRUE(arquivos().isEmpty());
}

TEST_F(BalancaTest, DownloadWithoutReply)
{
    // The reply is held for 5 s; the client gives up after 2 s.
    platform::http::setTestSettings({2000, {}, 0});
    erp.setHoldLimit(std::chrono::milliseconds(5000));
    RouteScript nunca;
    nunca.neverReply = true;
    erp.script(RotaCarga, nunca);
    EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("Tempo limite da conexão foi atingido."));

    erp.stop();
    EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("Tempo limite da conexão foi atingido."));
    EXPECT_TRUE(arquivos().isEmpty());
}

TEST_F(BalancaTest, HostileOrMissingFileNamesAreRefused)
{
    // A file beside the folder that a name climbing out of it would reach, and a sub-folder a name with a
    // folder part could use.
    const QString isca = QDir(trabalho.path()).filePath(QStringLiteral("Conexao.ini.bak"));
    testsupport::writeFile(isca, "intacto");
    ASSERT_TRUE(QDir().mkpath(QDir(pasta()).filePath(QStringLiteral("sub"))));
    const std::string nomes[] = {"../Conexao.ini.bak", "..", ".", "sub/CARGA.TXT", "sub\\CARGA.TXT",
                                 "/tmp/CARGA.TXT", "", "   "};
    for (const std::string &nome : nomes) {
        mensagens.clear();
        RouteScript s = RouteScript::withBody("conteudo", "application/txt");
        if (!nome.empty())
            s.headers = {{"file-name", nome}};
        erp.script(RotaCarga, s);
        EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("Erro ao Gravar arquivo!")) << nome;
        EXPECT_TRUE(arquivos().isEmpty()) << nome;
        EXPECT_TRUE(mensagens.isEmpty()) << nome;
    }
    EXPECT_EQ(readFile(isca), "intacto");
    EXPECT_TRUE(QDir(QDir(pasta()).filePath(QStringLiteral("sub"))).isEmpty());
}

// Names that would be saved but do harm: control characters (C0, DEL, C1) rewrite the terminal that lists the
// folder; format characters (a right-to-left override shows "CARGA<RLO>TXT.exe" as "CARGAexe.TXT", zero-width
// ones make two names that look alike differ) and line or paragraph separators mislead whoever reads the folder;
// private-use, unassigned and non-characters are no text at all; a leading "-" reads as an option and a
// leading "." hides the file. Each is refused with nothing written; ordinary names with accents, other scripts,
// emoji and blanks inside are still saved.
TEST_F(BalancaTest, FileNamesWithControlsOrALeadingDashOrDotAreRefused)
{
    const std::string recusados[] = {"CARGA\x1b[2J.TXT", "CARGA\x01.TXT", "CARGA\x7f.TXT", "CARGA\tX.TXT",
                                     "CARGA\x1f.TXT", "CARGA\xc2\x85.TXT", "CARGA\xc2\x9b" "2J.TXT", "-rf",
                                     "-CARGA.TXT", ".hidden", ".CARGA.TXT", "...TXT",
                                     // U+202E, U+200B, U+2028, U+2029, U+200F, U+2066..U+2069, U+FEFF, U+00AD,
                                     // U+200D, a tag (U+E0041), private use (U+E000, U+F0000), non-characters
                                     // (U+FFFF, U+FDD0) and an unassigned U+0378.
                                     "CARGA\xe2\x80\xaeTXT.exe", "CARGA\xe2\x80\x8b.TXT", "CARGA\xe2\x80\xa8.TXT",
                                     "CARGA\xe2\x80\xa9.TXT", "CARGA\xe2\x80\x8f.TXT",
                                     "CARGA\xe2\x81\xa6X\xe2\x81\xa9.TXT", "CARGA\xef\xbb\xbf.TXT",
                                     "CARGA\xc2\xad.TXT", "CAR\xe2\x80\x8dGA.TXT", "CARGA\xf3\xa0\x81\x81.TXT",
                                     "CARGA\xee\x80\x80.TXT", "CARGA\xf3\xb0\x80\x80.TXT", "CARGA\xef\xbf\xbf.TXT",
                                     "CARGA\xef\xb7\x90.TXT", "CARGA\xcd\xb8.TXT"};
    for (const std::string &nome : recusados) {
        mensagens.clear();
        erp.script(RotaCarga, download("conteudo", nome));
        EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("Erro ao Gravar arquivo!")) << nome;
        EXPECT_TRUE(arquivos().isEmpty()) << nome;
        EXPECT_TRUE(mensagens.isEmpty()) << nome;
    }
    const std::pair<std::string, QString> aceitos[] = {
        {"Carga Balança.txt", QStringLiteral("Carga Balança.txt")},
        {"ITENS-MGV 2.TXT", QStringLiteral("ITENS-MGV 2.TXT")},
        {"ITENS.MGV6.TXT", QStringLiteral("ITENS.MGV6.TXT")},
        {"Carga Pe\xcc\x81 \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac \xe2\x9d\xa4\xef\xb8\x8f \xf0\x9f\x8d\x8e.TXT",
         QStringLiteral("Carga Pe\u0301 \u03a9 \u65e5\u672c \u2764\ufe0f \U0001F34E.TXT")}};
    for (const auto &[nome, salvo] : aceitos) {
        erp.script(RotaCarga, download("conteudo", nome));
        controller.CargaBalancaTxt();
        EXPECT_EQ(readFile(QDir(pasta()).filePath(salvo)), "conteudo") << nome;
    }
    EXPECT_EQ(arquivos().size(), 4);
}

// A load file of several megabytes is saved whole; one beyond the download's bound is refused with a message
// that says so (not a time-out), and nothing is written.
TEST_F(BalancaTest, DownloadSizeBound)
{
    std::string grande(6 * 1024 * 1024, 'x');
    for (size_t i = 0; i < grande.size(); i += 64)
        grande[i] = '\n';
    erp.script(RotaCarga, download(grande, "GRANDE.TXT"));
    controller.CargaBalancaTxt();
    EXPECT_EQ(QFileInfo(QDir(pasta()).filePath(QStringLiteral("GRANDE.TXT"))).size(), qint64(grande.size()));

    platform::http::setTestSettings({30000, {}, 4096});
    erp.script(RotaCarga, download(std::string(5000, 'x'), "DEMAIS.TXT"));
    EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }),
              QStringLiteral("A resposta do servidor %1 excede o limite de 4 KiB.")
                  .arg(QString::fromStdString(erp.baseUrl()).chopped(1)));
    EXPECT_FALSE(QFileInfo::exists(QDir(pasta()).filePath(QStringLiteral("DEMAIS.TXT"))));
}

TEST_F(BalancaTest, DownloadFolderThatCannotBeCreated)
{
    bloqueia(pasta());
    EXPECT_EQ(mensagem([&] { controller.CargaBalancaTxt(); }), QStringLiteral("Erro ao Gravar arquivo!"));
    EXPECT_TRUE(mensagens.isEmpty());
}

TEST_F(BalancaTest, WithoutASessionALoginComesFirst)
{
    // No session and no CNPJ to log in with: the login's message, and nothing sent.
    VariaveisSessao = TVariaveisSessao{};
    setConexao(QString());
    const QString semCnpj = QStringLiteral("Abra o arquivo Conexao.ini e coloque o CNPJ");
    EXPECT_TRUE(mensagem([&] { controller.CargaBalancaTxt(); }).startsWith(semCnpj));
    EXPECT_TRUE(mensagem([&] { controller.CargaBalanca(1); }).startsWith(semCnpj));
    EXPECT_TRUE(erp.requests().empty());
    // With the CNPJ the load logs in first.
    setConexao(QStringLiteral("12345678000195"));
    controller.CargaBalancaTxt();
    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/auth/LoginService/LoginCnpj");
    EXPECT_EQ(reqs[1].path, RotaCarga);
}

} // namespace
