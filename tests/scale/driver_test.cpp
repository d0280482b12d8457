// The scale load driver: checks and messages, file names, saving, progress and duplicate rules.
#include "platform/atomicfile.h"
#include "scale/BrsCargaBalFormato.h"
#include "scale/ScaleWriter.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;

namespace {

// Runs scale loads against temporary folders and checks what a caller can observe: the exception
// text, the list from ArquivosGerados(), the arguments passed to OnProgresso and the files left on
// disk. The usual path is to set Modelo, add items with Produtos.New(), call GerarArquivos() and
// compare the folder listing with an expected one. Errors pass through message(), which turns them
// into strings that can be compared like values, and Progress keeps one callback for later
// inspection. A smaller group skips the full run and exercises the name functions, item defaults,
// ScaleLines and ScaleLoadContext directly. The tests share no variables, so their order does not
// matter.
struct Progress
{
    QString mensagem;
    int atual, total;
};

// Returns the text of the platform::Exception that f throws, or a fixed marker when f returns
// normally. The marker equals none of the expected messages, so a missing error fails the
// comparison with a readable difference. An exception of an unrelated type is not caught here and
// fails the test by itself.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nenhum erro>");
}

TEST(ScaleDriver, ChecksInOrderWithTheirMessages)
{
    QTemporaryDir dir;
    TBrsCargaBal carga;
    carga.Modelo = modToledo;
    // The load has no items during the folder checks, so each folder message also proves that the
    // folder is examined before the product list. A path made of blanks counts as no folder given.
    EXPECT_EQ(message([&] { carga.GerarArquivos(QStringLiteral("   ")); }),
              QStringLiteral("Informe o diretório onde serão gerados os arquivos de carga!"));
    EXPECT_EQ(message([&] { carga.GerarArquivos(dir.path() + QStringLiteral("/nao-existe")); }),
              QStringLiteral("Diretorio informado não existe!"));
    // A leading blank makes another folder name.
    EXPECT_EQ(message([&] { carga.GerarArquivos(QStringLiteral(" ") + dir.path()); }),
              QStringLiteral("Diretorio informado não existe!"));
    EXPECT_EQ(message([&] { carga.GerarArquivos(dir.path()); }),
              QStringLiteral("Não foram informados os produtos para a geração!"));
    // All four calls failed in their checks, which must come before the first file is created.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ScaleDriver, FailedCheckKeepsThePreviousFileList)
{
    QTemporaryDir dir;
    TBrsCargaBal carga;
    carga.Modelo = modToledo;
    carga.Produtos.New().Codigo = 1;
    carga.GerarArquivos(dir.path());
    ASSERT_EQ(carga.ArquivosGerados(), QStringList{dir.path() + QStringLiteral("/TXITENS.TXT")});
    // A null folder name fails the first check. The list must still describe the last successful
    // run, so it may be reset after the checks have passed but not before.
    EXPECT_THROW(carga.GerarArquivos(QString()), EBrsCargaBal);
    EXPECT_EQ(carga.ArquivosGerados().size(), 1);
}

TEST(ScaleDriver, ModelNamesAndFileNames)
{
    TBrsCargaBal carga;
    EXPECT_EQ(carga.Modelo, modFilizola);
    // The empty name of modToledoMGV5Ver1 is expected. Loops that add ModeloStr() to a failure
    // therefore print nothing for that model.
    const std::pair<TBrsCargaBalModelo, const char *> names[] = {
        {modFilizola, "Filizola"},          {modToledo, "Toledo"},
        {modUrano, "Urano"},                {modUranoS, "Urano (S)"},
        {modToledoMGV5, "Toledo MGV5"},     {modToledoMGV6, "Toledo MGV6"},
        {modToledoMGV7, "Toledo MGV7"},     {modUranoURF32, "Urano URF32"},
        {modRamuza, "Ramuza"},              {modToledoMGV5Ver1, ""},
        {modTriunfoRdc429, "Triunfo MGV5 Ver2 RDC429"},
    };
    for (const auto &[modelo, name] : names) {
        // One object goes through all the models, so ModeloStr() has to follow the current value
        // of Modelo instead of a name kept from construction.
        carga.Modelo = modelo;
        EXPECT_EQ(carga.ModeloStr(), QString::fromUtf8(name));
    }
    EXPECT_EQ(NomeArquivoItens(modFilizola), "CADTXT.TXT");
    EXPECT_EQ(NomeArquivoItens(modToledo), "TXITENS.TXT");
    EXPECT_EQ(NomeArquivoItens(modUranoURF32), "PRODUTOS.TXT");
    EXPECT_EQ(NomeArquivoItens(modRamuza), "RAMUZA_ORIGINAL.TXT");
    EXPECT_EQ(NomeArquivoItens(modTriunfoRdc429), "ITENSMGV.TXT");
    EXPECT_EQ(NomeArquivoSetor(modFilizola), "SETORTXT.TXT");
    EXPECT_EQ(NomeArquivoSetor(modToledoMGV5Ver1), "DEPTO.TXT");
    EXPECT_EQ(NomeArquivoReceita(modFilizola), "REC_ASS.TXT");
    EXPECT_EQ(NomeArquivoReceita(modUranoURF32), "RECEITAS.TXT");
    EXPECT_EQ(NomeArquivoNutricional(modUranoURF32), "INFORMACOESNUTRICIONAIS.TXT");
    EXPECT_EQ(NomeArquivoProdutoNutricional(modUranoURF32), "PRODUTOSINFORMACOESNUTRICIONAIS.TXT");
    EXPECT_EQ(NomeArquivoProdutoReceita(modUranoURF32), "PRODUTOSRECEITAS.TXT");
    EXPECT_EQ(NomeArquivoTara(modToledo), "TARA.TXT");
    EXPECT_EQ(NomeArquivoFornecedor(modToledoMGV7), "TXFORN.TXT");
    EXPECT_EQ(NomeArquivoFracionador(modToledoMGV5), "FRACIONA.TXT");
    EXPECT_EQ(NomeArquivoExtra1(modToledoMGV6), "CAMPEXT1.TXT");
    EXPECT_EQ(NomeArquivoExtra2(modToledoMGV6), "CAMPEXT2.TXT");
    EXPECT_EQ(NomeArquivoConservacao(modToledoMGV6), "CONSERVA.TXT");
    EXPECT_EQ(NomeArquivoTeclado(modToledoMGV5), "TXTECLAS.TXT");
    EXPECT_EQ(NomeArquivoOperador(modToledoMGV6), "Opecad.txt");
    // An empty name means that the model has no such file. The operator test below confirms it for
    // this model: operators are given and no Opecad.txt appears.
    EXPECT_EQ(NomeArquivoOperador(modTriunfoRdc429), "");
    EXPECT_EQ(NomeArquivoTara(modUrano), "");
}

TEST(ScaleDriver, ItemDefaultsAndLists)
{
    TBrsCargaBal carga;
    TBrsCargaBalItem &item = carga.Produtos.New();
    EXPECT_EQ(item.Lote, "0");
    EXPECT_EQ(item.ImpValidade, 1);
    EXPECT_EQ(item.ImpEmbalagem, 1);
    EXPECT_EQ(item.Teclado.Codigo_Teclado, 1);
    EXPECT_EQ(item.Teclado.Pagina_Teclado, 1);
    EXPECT_EQ(item.Teclado.Tecla, 0);
    EXPECT_EQ(item.Tipo, tpvPeso);
    // Compares addresses, not contents: Items() must hand out the stored element itself, so that
    // what is set through the reference from New() is what the load sees.
    EXPECT_EQ(&carga.Produtos.Items(0), &item);
    // With one item in the list, 1 is the first index past the end. The operator list is still
    // empty when -1 is tried, which covers the lower bound.
    EXPECT_EQ(message([&] { carga.Produtos.Items(1); }), QStringLiteral("Índice da lista fora dos limites (1)"));
    EXPECT_THROW(carga.Operadores.Items(-1), platform::Exception);
    const TBrsCargaBalOperador &op = carga.Operadores.New();
    // The type starts as the null character, which ScaleRecord().character() writes as one zero
    // byte rather than as nothing.
    EXPECT_EQ(op.Tipo, QChar());

    // Each field gets a value other than its default first, since otherwise Limpar() could do
    // nothing and the checks would still pass.
    item.Nutricional.Codigo = 5;
    item.Nutricional.Descricao = QStringLiteral("x");
    item.Nutricional.Sodio = Currency::fromUnits(3);
    item.Nutricional.MedCaseira = tpLata;
    item.Nutricional.Sodio429 = 2.5;
    item.Nutricional.Limpar();
    EXPECT_EQ(item.Nutricional.Codigo, 0);
    EXPECT_EQ(item.Nutricional.Sodio, Currency());
    // There is no "unset" measure: clearing goes back to tpColherSopa, whose code in the files is
    // "00".
    EXPECT_EQ(item.Nutricional.MedCaseira, tpColherSopa);
    EXPECT_EQ(item.Nutricional.Descricao, "x");   // Limpar leaves these alone
    EXPECT_EQ(item.Nutricional.Sodio429, 2.5);
}

// CodigoInformacaoExtra() both returns the code and stores it in InformacaoExtra.Codigo. Each
// assertion therefore starts from what the previous call left, and reordering them changes the
// results.
TEST(ScaleDriver, CodigoInformacaoExtra)
{
    TBrsCargaBalItem item;
    item.Codigo = 77;
    item.InformacaoExtra.Codigo = 9;
    item.InformacaoExtra.Receita = QStringLiteral("ab");
    // A recipe of two characters counts as no recipe, so the 9 set above is replaced by 0.
    EXPECT_EQ(item.CodigoInformacaoExtra(modToledoMGV6), 0);
    EXPECT_EQ(item.InformacaoExtra.Codigo, 0);  // the change stays
    // Three characters are enough for a recipe. The stored code is 0 after the previous call, and
    // the result is the item's own code, 77.
    item.InformacaoExtra.Receita = QStringLiteral("abc");
    EXPECT_EQ(item.CodigoInformacaoExtra(modToledoMGV5), 77);
    item.InformacaoExtra.Codigo = 9;
    // Filizola keeps the 9 although the recipe "abc" is present, where the MGV5 call above
    // produced 77 for the same recipe.
    EXPECT_EQ(item.CodigoInformacaoExtra(modFilizola), 9);
    item.InformacaoExtra.Receita.clear();
    EXPECT_EQ(item.CodigoInformacaoExtra(modUranoURF32), 9); // other models change nothing
    // The recipe is empty by now, so this model resets the 9 that the URF32 call had left in
    // place.
    EXPECT_EQ(item.CodigoInformacaoExtra(modTriunfoRdc429), 0);
}

TEST(ScaleDriver, ProgressReports)
{
    QTemporaryDir dir;
    TBrsCargaBal carga;
    carga.Modelo = modToledo;
    std::vector<Progress> got;
    // The callback copies its arguments into got, so the sequence can be checked after the run has
    // ended.
    carga.OnProgresso = [&](const QString &m, int a, int t) { got.push_back({m, a, t}); };
    TBrsCargaBalItem &a = carga.Produtos.New();
    a.Codigo = 123;
    a.Descricao = QStringLiteral("QUEIJO PRATO");
    TBrsCargaBalItem &b = carga.Produtos.New();
    // A negative code shows how the progress text is padded: the sign stands before six digits,
    // "-000005". FormatarInteiro() differs, as it pads in front of the sign and turns -7 at width
    // 3 into "0-7".
    b.Codigo = -5;
    b.Descricao = QStringLiteral("AÇÚCAR");
    carga.GerarArquivos(dir.path());
    // One opening report, one for each of the two items and one closing report make 1 + 2 + 1 = 4.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].mensagem, "Iniciando a geração dos arquivos");
    EXPECT_EQ(got[0].atual, 0);
    EXPECT_EQ(got[0].total, 2);
    EXPECT_EQ(got[1].mensagem, "Gerando produto 000123 QUEIJO PRATO");
    // The position counts the items already finished, so the first item reports 0 and the second
    // 1. It reaches the total of 2 in the closing report.
    EXPECT_EQ(got[1].atual, 0);
    EXPECT_EQ(got[2].mensagem, "Gerando produto -000005 AÇÚCAR");
    EXPECT_EQ(got[2].atual, 1);
    EXPECT_EQ(got[2].total, 2);
    EXPECT_EQ(got[3].mensagem, "Terminado");
    EXPECT_EQ(got[3].atual, 2);
    EXPECT_EQ(got[3].total, 2);
}

TEST(ScaleDriver, ProgressExceptionStopsTheGeneration)
{
    QTemporaryDir dir;
    TBrsCargaBal carga;
    carga.Modelo = modToledo;
    carga.Produtos.New();
    // The opening message does not start with "Gerando" and passes. The exception is thrown at the
    // first item, when the run is already under way, and must reach the caller with its text
    // unchanged.
    carga.OnProgresso = [](const QString &m, int, int) {
        if (m.startsWith(QStringLiteral("Gerando")))
            throw platform::Exception(QStringLiteral("cancelado"));
    };
    EXPECT_EQ(message([&] { carga.GerarArquivos(dir.path()); }), "cancelado");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ScaleDriver, FilesAreReplacedWholeWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.TXT"));
    // The old file is far longer than the new content, which is 4 + 2 + 3 = 9 bytes. Overwriting
    // in place without truncating would leave a tail of 'z' bytes.
    testsupport::writeFile(path, std::string(1000, 'z'));
    ScaleLines lines;
    lines.add("AB");
    lines.add("");
    // Lines are already bytes of the scale's code page. This one must come out as the single byte
    // E7, not encoded again as two bytes of UTF-8.
    lines.add("\xE7");
    writeScaleFile(path, lines);
    EXPECT_EQ(readFile(path), std::string("AB\r\n\r\n\xE7\r\n"));
    // Hidden files are listed because the temporaries have names starting with a dot; a leftover
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"X.TXT"});
}

TEST(ScaleDriver, AFileThatCannotBeWrittenIsReportedAndLeftUntouched)
{
    QTemporaryDir dir;
    // The item file's name is taken by a folder: the save fails, nothing half-written stays behind.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("TXITENS.TXT")));
    TBrsCargaBal carga;
    carga.Modelo = modToledo;
    carga.Produtos.New();
    // The trailing slash is accepted as part of the folder name: the run gets past the folder
    // checks and fails at the save.
    const QString msg = message([&] { carga.GerarArquivos(dir.path() + u'/'); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Não foi possível gravar o arquivo"))) << msg.toStdString();
    // A file enters the list after its save has succeeded, so a failed first save leaves the list
    // empty.
    EXPECT_TRUE(carga.ArquivosGerados().isEmpty());
    // The blocking folder is not matched by QDir::Files, so the expected list is empty although
    // the folder is still there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(ScaleDriver, ALaterFileThatCannotBeWrittenKeepsTheFilesSavedBeforeIt)
{
    QTemporaryDir dir;
    // DEPTO.TXT comes second in the save order; a folder holds its name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("DEPTO.TXT")));
    TBrsCargaBal carga;
    carga.Modelo = modToledoMGV5;
    TBrsCargaBalItem &item = carga.Produtos.New();
    item.Codigo = 1;
    // The sector is what makes this model write DEPTO.TXT. Without it that file would not be
    // produced and the blocked name would not matter.
    item.Setor = {1, QStringLiteral("GERAL")};
    item.Tara = {2, QStringLiteral("POTE"), Currency::fromRaw(150), 0, {}};
    QStringList mensagens;
    carga.OnProgresso = [&](const QString &m, int, int) { mensagens << m; };
    const QString msg = message([&] { carga.GerarArquivos(dir.path()); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Não foi possível gravar o arquivo"))) << msg.toStdString();
    // A load is not undone as a whole: the item file saved first stays on disk and in the list,
    // and nothing later in the save order appears.
    EXPECT_EQ(carga.ArquivosGerados(), QStringList{dir.filePath(QStringLiteral("ITENSMGV.TXT"))});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ITENSMGV.TXT"});
    // "Terminado" is not sent when a save fails. The message ends in a blank because the item has
    // no description.
    EXPECT_EQ(mensagens.last(), QStringLiteral("Gerando produto 000001 "));
}

TEST(ScaleDriver, AnItemWithoutSideDataMakesOnlyTheItemFile)
{
    for (TBrsCargaBalModelo modelo : {modToledoMGV5Ver1, modToledoMGV5, modToledoMGV6, modToledoMGV7,
                                      modTriunfoRdc429, modFilizola, modUranoURF32}) {
        QTemporaryDir dir;
        TBrsCargaBal carga;
        carga.Modelo = modelo;
        carga.Produtos.New().Descricao = QStringLiteral("ARROZ");
        carga.GerarArquivos(dir.path());
        // URF32 always writes a nutrition record, with zeros when the item has none.
        const QStringList esperados = modelo == modUranoURF32
                                          ? QStringList{dir.filePath(QStringLiteral("PRODUTOS.TXT")),
                                                        dir.filePath(QStringLiteral("INFORMACOESNUTRICIONAIS.TXT"))}
                                          : QStringList{dir.filePath(NomeArquivoItens(modelo))};
        // The comparison includes the order of the list, so the item file must come first and the
        // nutrition file second.
        EXPECT_EQ(carga.ArquivosGerados(), esperados) << carga.ModeloStr().toStdString();
    }
}

TEST(ScaleDriver, OperatorsAreReportedAfterTheItems)
{
    for (TBrsCargaBalModelo modelo : {modToledoMGV6, modToledoMGV7, modTriunfoRdc429, modToledoMGV5}) {
        QTemporaryDir dir;
        TBrsCargaBal carga;
        carga.Modelo = modelo;
        carga.Produtos.New().Codigo = 9;
        TBrsCargaBalOperador &a = carga.Operadores.New();
        // Operator codes are text and are reported as given, "1" and "12", while product codes are
        // padded to six digits.
        a.Codigo = QStringLiteral("1");
        a.Nome = QStringLiteral("Maria da Silva");
        TBrsCargaBalOperador &b = carga.Operadores.New();
        b.Codigo = QStringLiteral("12");
        b.Nome = QStringLiteral("João");
        QStringList mensagens;
        carga.OnProgresso = [&](const QString &m, int atual, int total) {
            // Chained arg() calls fill the lowest-numbered marker still present, so this relies on
            // the message containing no marker such as "%2" itself.
            mensagens << QStringLiteral("%1|%2|%3").arg(m).arg(atual).arg(total);
        };
        carga.GerarArquivos(dir.path());
        // The other two models are given the same operators and must ignore them without an error,
        // a report or a file.
        const bool operadores = modelo == modToledoMGV6 || modelo == modToledoMGV7;
        QStringList esperadas{"Iniciando a geração dos arquivos|0|1", "Gerando produto 000009 |0|1"};
        // Operators are counted on a scale of their own, 0 of 2 and then 1 of 2. The closing
        // report goes back to the item count, 1 of 1.
        if (operadores)
            esperadas << "Gerando operador 1 Maria da Silva|0|2" << "Gerando operador 12 João|1|2";
        esperadas << "Terminado|1|1";
        EXPECT_EQ(mensagens, esperadas) << carga.ModeloStr().toStdString();
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QStringLiteral("Opecad.txt"))), operadores);
    }
}

TEST(ScaleDriver, AFailedGenerationLeavesTheOlderFilesAsTheyWere)
{
    QTemporaryDir dir;
    const QString antigo = dir.filePath(QStringLiteral("PRODUTOS.TXT"));
    testsupport::writeFile(antigo, "carga anterior\r\n");
    TBrsCargaBal carga;
    carga.Modelo = modUrano;
    for (int i = 0; i < 6000; ++i) // enough records to pass through the temporary file before the failure
        carga.Produtos.New().InformacaoExtra.Receita = QString(600, u'r');
    // The item that cannot be written comes last, so the error is raised after 6000 good records,
    // not in an early check.
    carga.Produtos.New().Tipo = tpvEAN13;
    EXPECT_THROW(carga.GerarArquivos(dir.path()), EBrsCargaBal);
    EXPECT_EQ(readFile(antigo), "carga anterior\r\n");
    // The listing includes hidden files, so it also proves that the partly written temporary was
    // removed on failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PRODUTOS.TXT"});
}

// A killed run leaves the hidden temporaries of its files behind; the next run removes those, and only those:
// never another file, nor the temporary of a run that is still writing (it holds a lock on it).
TEST(ScaleDriver, TheNextRunRemovesTheTemporariesAKilledRunLeft)
{
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    // Each name is a dot, a file name some model writes, the marker ".brisvane-" and six letters
    // or digits. CADTXT.TXT belongs to Filizola while the run below uses MGV6, so the clean-up
    // must cover the files of other models too.
    const QStringList restos{".ITENSMGV.TXT.brisvane-a1B2c3", ".ITENSMGV.TXT.brisvane-x9Y8z7", ".TXINFO.TXT.brisvane-ZZZZZZ",
                             ".CADTXT.TXT.brisvane-000000", ".Opecad.txt.brisvane-Qq9Xy7"};
    // Near misses, each breaking the pattern in some way: a character that is no letter or digit,
    // seven characters instead of six, an unknown file name, no leading dot, no dot before the
    // marker, a name in lower case, or no marker.
    const QStringList outros{".ITENSMGV.TXT.bak", ".ITENSMGV.TXT.brisvane-a1B2c!", ".ITENSMGV.TXT.brisvane-a1B2c34",
                             ".OUTRO.TXT.brisvane-a1B2c3", "ITENSMGV.TXT.brisvane-a1B2c3", ".ITENSMGV.TXTbrisvane-a1B2c3",
                             "notas.txt", ".itensmgv.txt.brisvane-a1B2c3", ".ITENSMGV.TXT.a1B2c3", ".CADTXT.TXT.000000"};
    for (const QString &nome : restos + outros)
        testsupport::writeFile(pasta.filePath(nome), std::string(4096, 'x'));
    // A folder and a symbolic link whose names fit the pattern exactly. Both must stay, so the
    // name alone is not enough: the entry has to be a regular file.
    ASSERT_TRUE(pasta.mkdir(QStringLiteral(".DEPTO.TXT.brisvane-abcdef")));
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("notas.txt")), pasta.filePath(QStringLiteral(".TARA.TXT.brisvane-abcdef"))));
    // Another run, still writing its temporary.
    const QString emUso = pasta.filePath(QStringLiteral(".TXFORN.TXT.brisvane-Lck123"));
    testsupport::writeFile(emUso, "registro");
    const int lock = ::open(QFile::encodeName(emUso).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // A flock() lock belongs to the open file description, not to the process. That lets this test
    // play the other run from within the same process: a separate open of the file in the clean-up
    // still meets the lock.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    TBrsCargaBal carga;
    carga.Modelo = modToledoMGV6;
    carga.Produtos.New().Codigo = 1;
    // The lock has to be held until this call returns. Closing the descriptor earlier would
    // release it, and the temporary would then look abandoned and be removed.
    carga.GerarArquivos(dir.path());
    ::close(lock);

    QStringList esperados = outros;
    esperados << ".DEPTO.TXT.brisvane-abcdef" << ".TARA.TXT.brisvane-abcdef" << ".TXFORN.TXT.brisvane-Lck123" << "ITENSMGV.TXT";
    // Both sides must be ordered alike: QDir::Name without IgnoreCase sorts by case, as
    // QStringList::sort() does.
    esperados.sort();
    EXPECT_EQ(pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              esperados);
}

// The user's hidden files in the scale folder are the user's, whatever their shape: a backup named like the
// temporaries of earlier versions (the target's name and six letters or digits) stays byte for byte through a
// scale load. What a killed run of this program left (its marker, no writer holding it) still goes.
TEST(ScaleDriver, TheUsersHiddenFilesSurviveAScaleLoad)
{
    struct Case { TBrsCargaBalModelo modelo; const char *arquivo; };
    const Case cases[] = {{modToledo, "TXITENS.TXT"}, {modToledoMGV6, "ITENSMGV.TXT"}, {modFilizola, "CADTXT.TXT"}};
    // All the endings are exactly six letters or digits, so what separates these files from a
    // leftover of the program is the missing marker.
    const QStringList doUsuario{".ITENSMGV.TXT.backup", ".ITENSMGV.TXT.bak001", ".TXITENS.TXT.a1B2c3",
                                ".TXITENS.TXT.antigo", ".TXINFO.TXT.ZZZZZZ",   ".CADTXT.TXT.000000",
                                ".Opecad.txt.copia1",  ".ITENSMGV.TXT.Qx81Zk", ".SETORES.TXT.bkp123"};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QDir pasta(dir.path());
        std::map<QString, std::string> conteudos;
        for (const QString &nome : doUsuario) {
            // The explicit length of 4 is needed because the literal contains a zero byte. Without
            // it the string would stop after CR LF and the bytes 00 and FF would be lost. The name
            // in the text makes each file's content different.
            conteudos[nome] = "cópia do usuário " + nome.toStdString() + std::string("\r\n\x00\xFF", 4);
            testsupport::writeFile(pasta.filePath(nome), conteudos[nome]);
        }
        // A run killed while it wrote the item file: its temporary stays, and no process holds it any more.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child ends through _exit() while this object is still alive, so its destructor
            // does not run and the temporary stays, as after a kill. The lock disappears with the
            // process.
            platform::AtomicFile arquivo(pasta.filePath(QString::fromLatin1(c.arquivo)));
            arquivo.write("interrompido");
            ::_exit(0);
        }
        int status = 0;
        // The child must have ended before the load starts, or its temporary could still be locked
        // and would rightly be kept.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Makes sure that the child really left one extra file; without it the clean-up below
        // would have nothing to remove and the test would prove nothing.
        ASSERT_EQ(pasta.entryList(QDir::Files | QDir::Hidden).size(), doUsuario.size() + 1) << c.arquivo;

        TBrsCargaBal carga;
        carga.Modelo = c.modelo;
        carga.Produtos.New().Codigo = 1;
        carga.GerarArquivos(dir.path());

        QStringList esperados = doUsuario;
        // The names come from the run itself because each model writes a different item file. The
        // child's temporary is not added, so it must be gone.
        for (const QString &gerado : carga.ArquivosGerados())
            esperados << QFileInfo(gerado).fileName();
        esperados.sort();
        EXPECT_EQ(pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                  esperados)
            << c.arquivo;
        for (const auto &[nome, conteudo] : conteudos)
            EXPECT_EQ(readFile(pasta.filePath(nome)), conteudo) << nome.toStdString();
    }
}

// A disk that fills up while the item file is written: an error naming it, the older item file byte for byte,
// and no temporary left in the folder.
TEST(ScaleDriver, AFullDiskKeepsTheOlderItemFile)
{
    for (const TBrsCargaBalModelo modelo : {modFilizola, modToledo, modUrano, modToledoMGV6, modRamuza}) {
        QTemporaryDir dir;
        TBrsCargaBal anterior;
        anterior.Modelo = modelo;
        anterior.Produtos.New().Codigo = 1;
        anterior.GerarArquivos(dir.path());
        const QString itens = dir.filePath(NomeArquivoItens(modelo));
        const std::string antigo = readFile(itens);
        ASSERT_FALSE(antigo.empty());
        const QStringList antes = testsupport::entriesOf(dir.path());

        TBrsCargaBal carga;
        carga.Modelo = modelo;
        // The CR LF endings alone of 3000 records take 6000 bytes, so the 4096 allowed below are
        // exceeded for any record width.
        for (int i = 0; i < 3000; ++i) {
            TBrsCargaBalItem &item = carga.Produtos.New();
            item.Codigo = i + 1;
            item.Descricao = QStringLiteral("PRODUTO %1").arg(i + 1);
        }
        const QString erro = message([&] {
            // Declared inside the lambda so that it lasts for the generation alone and is gone
            // before the folder is read again.
            const testsupport::DiskFullAfter disco(4096);
            carga.GerarArquivos(dir.path());
        });
        // The message must name the final item file, which the user knows, and not the hidden
        // temporary where the write failed.
        EXPECT_EQ(erro.toStdString(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo passou do "
                                                     "tamanho máximo permitido.")
                                          .arg(itens)
                                          .toStdString())
            << carga.ModeloStr().toStdString();
        EXPECT_EQ(readFile(itens), antigo) << carga.ModeloStr().toStdString();
        EXPECT_EQ(testsupport::entriesOf(dir.path()), antes) << carga.ModeloStr().toStdString();
    }
}

TEST(ScaleDriver, UniqueLinesIgnoreLetterCaseAccentedLettersIncluded)
{
    ScaleLines lines;
    EXPECT_TRUE(lines.addUnique(TextoArquivo(u"Água de côco")));
    EXPECT_FALSE(lines.addUnique(TextoArquivo(u"ÁGUA DE CÔCO")));
    EXPECT_TRUE(lines.addUnique(TextoArquivo(u"Agua de coco"))); // accents still count
    // In Windows-1252 the cases of these letters are not 20 hex apart like most accented ones: œ
    // and Œ are 9C and 8C, ÿ and Ÿ are FF and 9F. A fold that just flips that one bit would miss
    // them.
    EXPECT_TRUE(lines.addUnique(TextoArquivo(u"œŠŽÿ")));
    EXPECT_FALSE(lines.addUnique(TextoArquivo(u"ŒšžŸ")));
    // Five attempts leave three lines, so a refused line adds nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.lines()[0], TextoArquivo(u"Água de côco")); // the first one stays
    lines.add("x");
    // add() does not look for duplicates, but what it adds must still be known to addUnique().
    EXPECT_FALSE(lines.addUnique("X"));
    ScaleLines front;
    front.add("n");
    lines.prepend(front);
    EXPECT_EQ(lines.lines().front(), "n");
    // Lines brought in by prepend() count for the duplicate check as well, although they were
    // added to another list.
    EXPECT_FALSE(lines.addUnique("N"));
}

TEST(ScaleDriver, SaleTypeAModelCannotExpressIsRefused)
{
    TBrsCargaBal carga;
    carga.Modelo = modFilizola;
    TBrsCargaBalItem &item = carga.Produtos.New();
    item.Codigo = 12;
    item.Descricao = QStringLiteral("OVOS");
    item.Tipo = tpvEAN13;
    ScaleLoadContext ctx(carga);
    // TipoVendaFilizola() gives an empty optional for EAN-13. tipoVenda() turns that into an error
    // naming the item and the model, and otherwise returns the character inside, such as 'U'
    // below.
    EXPECT_EQ(message([&] { ctx.tipoVenda(TipoVendaFilizola(item.Tipo), item); }),
              QStringLiteral("O tipo de venda EAN-13 do produto 12 (OVOS) não é aceito pela balança Filizola."));
    item.Tipo = tpvUnidade;
    EXPECT_EQ(ctx.tipoVenda(TipoVendaFilizola(item.Tipo), item), 'U');
}

} // namespace
