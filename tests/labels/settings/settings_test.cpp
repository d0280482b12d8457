// The label printer settings file: its bytes after the first write and after edits, reading it back, the
// values of missing keys, the preparation of the component, and a failed activation that writes nothing.
#include "LabelsFixture.h"

#include "labels/IniVigiado.h"
#include "labels/PortasCapturadas.h"
#include "platform/ini.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string arquivo() { return testsupport::readFile(labels::brisvaneIniPath()); }

std::string esperado(const QString &porta, const char *resto)
{
    return "[ETQ]\r\nPorta=" + porta.toStdString() + "\r\n" + resto;
}

const char *kPadrao = "Modelo=1\r\nTemperatura=10\r\nMargemEsquerda=10\r\nVelocidade=-1\r\nAvanco=\r\nDPI=0\r\n"
                      "BackFeed=-1\r\nPaginaDeCodigo=2\r\nOrigem=-1\r\nMemoria=1\r\n";

} // namespace

class SettingsTest : public LabelsFixture
{
};

TEST_F(SettingsTest, FileIsBesideTheExecutableUnderTheProgramsName)
{
    EXPECT_EQ(labels::brisvaneIniPath(), QDir(dir.path()).filePath("Brisvane.ini"));
}

// The window's own state written the first time, key by key in order; edits rewrite the same lines.
TEST_F(SettingsTest, BytesOfTheFirstWriteAndOfEdits)
{
    labels::ParametrosETQ p;
    labels::gravarParametrosETQ(p);
    EXPECT_EQ(arquivo(), esperado("LPT1", kPadrao));

    p.Porta = QStringLiteral("TCP:127.0.0.1:9100");
    p.Modelo = etqZPLII;
    p.Temperatura = QStringLiteral("");
    p.MargemEsquerda = QStringLiteral("0");
    p.Velocidade = QStringLiteral("4");
    p.Avanco = QStringLiteral("12");
    p.DPI = dpi300;
    p.BackFeed = bfOn;
    p.PaginaDeCodigo = pce1252;
    p.Origem = ogBottom;
    p.Memoria = false;
    labels::gravarParametrosETQ(p);
    EXPECT_EQ(arquivo(), "[ETQ]\r\nPorta=TCP:127.0.0.1:9100\r\nModelo=3\r\nTemperatura=\r\nMargemEsquerda=0\r\n"
                         "Velocidade=4\r\nAvanco=12\r\nDPI=1\r\nBackFeed=1\r\nPaginaDeCodigo=6\r\nOrigem=2\r\nMemoria=0\r\n");

    labels::TConfiguracaoETQ lida;
    EXPECT_EQ(lida.Parametros, p);
    EXPECT_EQ(labels::lerModeloETQ(), "3");
}

// Other sections and unknown keys of the file stay as they were.
TEST_F(SettingsTest, WriteKeepsTheRestOfTheFile)
{
    testsupport::writeFile(labels::brisvaneIniPath(), "[Outra]\r\nChave=valor\r\n[ETQ]\r\nExtra=1\r\nModelo=4\r\n");
    labels::gravarParametrosETQ(labels::ParametrosETQ{});
    EXPECT_EQ(arquivo(), "[Outra]\r\nChave=valor\r\n[ETQ]\r\nExtra=1\r\nModelo=1\r\nPorta=LPT1\r\nTemperatura=10\r\n"
                         "MargemEsquerda=10\r\nVelocidade=-1\r\nAvanco=\r\nDPI=0\r\nBackFeed=-1\r\nPaginaDeCodigo=2\r\n"
                         "Origem=-1\r\nMemoria=1\r\n");
}

// A missing file leaves the window's own values; a missing key takes the component's current value
// (the defaults at the first reading, whatever the last configuration put there later).
TEST_F(SettingsTest, MissingFileAndMissingKeys)
{
    labels::TConfiguracaoETQ semArquivo;
    EXPECT_EQ(semArquivo.Parametros, labels::ParametrosETQ{});
    EXPECT_FALSE(QFile::exists(labels::brisvaneIniPath()));
    EXPECT_EQ(labels::lerModeloETQ(), "");

    testsupport::writeFile(labels::brisvaneIniPath(), "[ETQ]\r\nPorta=USB:Zebra\r\n");
    labels::TConfiguracaoETQ comArquivo;
    labels::ParametrosETQ e;
    e.Porta = QStringLiteral("USB:Zebra");
    e.Modelo = etqNenhum;
    e.Temperatura = QStringLiteral("10");
    e.MargemEsquerda = QStringLiteral("0");
    e.Velocidade = QStringLiteral("-1");
    e.Avanco = QStringLiteral("0");
    e.DPI = dpi203;
    e.BackFeed = bfNone;
    e.PaginaDeCodigo = pceNone;
    e.Origem = ogTop;
    e.Memoria = true;
    EXPECT_EQ(comArquivo.Parametros, e);

    // After a configuration the component holds the window's values, which missing keys then take.
    configuracao(etqEpl2).Parametros.Temperatura = QStringLiteral("14");
    cfg->ConfigurarBrsETQ();
    testsupport::writeFile(labels::brisvaneIniPath(), "[ETQ]\r\nMemoria=7\r\n");
    labels::ParametrosETQ lido;
    ASSERT_TRUE(labels::lerParametrosETQ(cfg->BrsETQ(), lido));
    EXPECT_EQ(lido.Modelo, etqEpl2);
    EXPECT_EQ(lido.Temperatura, "14");
    EXPECT_EQ(lido.Porta, "captura");
    EXPECT_EQ(lido.MargemEsquerda, "0");
    EXPECT_TRUE(lido.Memoria); // any integer other than 0
}

// The preparation copies every setting, in millimetres, with numbers that fall back to their defaults, and
// stores the settings after a successful activation.
TEST_F(SettingsTest, ConfigurarCopiesTheSettingsAndWritesThem)
{
    auto &c = configuracao(etqTSPL);
    c.Parametros.Temperatura = QStringLiteral("x");
    c.Parametros.Velocidade = QStringLiteral("");
    c.Parametros.MargemEsquerda = QStringLiteral("abc");
    c.Parametros.DPI = dpi600;
    c.Parametros.Memoria = false;
    c.Parametros.PaginaDeCodigo = pce1252;
    c.ConfigurarBrsETQ();
    TBrsETQ &etq = c.BrsETQ();
    EXPECT_TRUE(etq.Ativo());
    EXPECT_EQ(etq.Modelo(), etqTSPL);
    EXPECT_EQ(etq.Porta(), "captura");
    EXPECT_EQ(etq.Temperatura(), 10);
    EXPECT_EQ(etq.Velocidade(), -1);
    EXPECT_EQ(etq.MargemEsquerda(), 0);
    EXPECT_EQ(etq.DPI(), dpi600);
    EXPECT_FALSE(etq.LimparMemoria());
    EXPECT_EQ(etq.Unidade(), etqMilimetros);
    EXPECT_EQ(etq.PaginaDeCodigo(), pce1252);
    // Unselected lists print as their first member.
    EXPECT_EQ(etq.BackFeed(), bfNone);
    EXPECT_EQ(etq.Origem(), ogNone);
    EXPECT_EQ(arquivo(), "[ETQ]\r\nPorta=captura\r\nModelo=6\r\nTemperatura=x\r\nMargemEsquerda=abc\r\nVelocidade=\r\n"
                         "Avanco=\r\nDPI=2\r\nBackFeed=-1\r\nPaginaDeCodigo=6\r\nOrigem=-1\r\nMemoria=0\r\n");
}

// A print whose activation fails leaves the file as it was, and the component inactive.
TEST_F(SettingsTest, FailedActivationLeavesTheFileUnchanged)
{
    labels::gravarParametrosETQ(labels::ParametrosETQ{});
    const std::string antes = arquivo();
    labels::TConfiguracaoETQ c; // no capturing port: the real file port
    c.Parametros.Porta = dir.file("pasta-que-nao-existe/etiquetas.prn");
    c.Parametros.Modelo = etqZPLII;
    const QString erro = testsupport::messageOf([&] { c.ConfigurarBrsETQ(); });
    EXPECT_NE(erro, kNoError);
    EXPECT_EQ(arquivo(), antes);
    EXPECT_FALSE(c.BrsETQ().Ativo());

    // The layouts stop at the same place: nothing printed, nothing stored.
    adicionar(linhas, {"1", "", 1.0, 1, "X", "UN"});
    TImpressao impressao(c, &linhas);
    EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(0); }), erro);
    EXPECT_EQ(arquivo(), antes);
}

// A settings file brought from a Windows PC: a port the Linux ports know under another name ("LPT1:") is read as
// that port; one they do not (a Windows USB port, an address without TCP:, a Windows path, a printer's name)
// stops the print before anything is sent, naming the forms that work here, and no file of that name is made in
// the working folder.
TEST_F(SettingsTest, APortFromAWindowsSettingsFileIsReadOrRefusedNeverAFile)
{
    adicionar(linhas, {"1", "7891000315507", 1.0, 1, "ARROZ", "UN"});
    opcoes(true, false, false, false);
    QTemporaryDir trabalho; // the working folder, where a refused text would have become a file
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
    struct Caso
    {
        const char *porta;
        const char *comeco; // how the print's message begins
    } casos[] = {
        {"LPT1:", "A impressora não está conectada ou está desligada (porta LPT1:): o dispositivo /dev/lp0 não existe"},
        {"USB001", "A porta \"USB001\" não serve no Linux: é uma porta USB do Windows"},
        {"192.168.0.50:9100", "A porta \"192.168.0.50:9100\" não serve no Linux: é o endereço de uma impressora de rede "
                              "escrito como no Windows; aqui, escreva TCP:192.168.0.50:9100. Portas aceitas no Linux: "},
        {"C:\\Etiquetas\\saida.prn", "A porta \"C:\\Etiquetas\\saida.prn\" não serve no Linux: é um caminho do Windows"},
        {"ZDesigner GC420t (EPL)", "A porta \"ZDesigner GC420t (EPL)\" não serve no Linux: não é uma porta daqui"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.porta);
        testsupport::writeFile(labels::brisvaneIniPath(), std::string("[ETQ]\r\nPorta=") + c.porta + "\r\nModelo=3\r\n");
        labels::TConfiguracaoETQ configuracao; // the real ports
        TImpressao impressao(configuracao, &linhas);
        const QString mensagem = testsupport::messageOf([&] { impressao.Etiqueta(0); });
        EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8(c.comeco))) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QStringLiteral("Nada foi enviado à impressora.")) || QByteArray(c.porta) == "LPT1:")
            << mensagem.toStdString();
        EXPECT_FALSE(configuracao.BrsETQ().Ativo());
    }
    EXPECT_TRUE(testsupport::entriesOf(trabalho.path()).isEmpty()) << testsupport::entriesOf(trabalho.path()).join(" ").toStdString();
    QDir::setCurrent(antes);
}

// What makes a print read the settings file again: its content, compared byte for byte with what the program last
// read or wrote. An edit counts though it keeps the file's size and modification time; a file saved again with the
// same bytes (a touch, an editor saving without a change) does not. An edited file wins over the settings held
// in the program (the window's controls) and the print stores what it read; otherwise the held settings print
// and are stored, as always.
TEST_F(SettingsTest, AHandEditIsToldByTheFilesContent)
{
    adicionar(linhas, {"1", "7891000315507", 1.0, 1, "ARROZ", "UN"});
    opcoes(true, false, false, false);
    struct Caso
    {
        const char *nome;
        std::vector<std::pair<std::string, std::string>> trocas; // the hand edit; none: the bytes written again
        bool escreve;       // the file is written at all
        bool mesmaHora;     // the edit keeps the modification time (and the size)
        QString porta;      // where the next print goes
        TBrsETQModelo modelo;
    };
    const std::vector<Caso> casos = {
        {"porta", {{"Porta=captura", "Porta=outra"}}, true, false, "outra", etqZPLII},
        {"modelo", {{"Modelo=3", "Modelo=4"}}, true, false, "captura", etqEpl2},
        {"mesmo tamanho e hora", {{"Porta=captura", "Porta=impress"}, {"Modelo=3", "Modelo=5"}}, true, true, "impress",
         etqEscLabel},
        {"os mesmos bytes de novo", {}, true, false, "terceira", etqZPLII},
        {"intocado", {}, false, false, "terceira", etqZPLII},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        labelstest::PortasCapturadas portas;
        QFile::remove(labels::brisvaneIniPath());
        configuracao(etqZPLII).BrsETQ().Device().setPortFactory(portas.factory());
        TImpressao impressao(*cfg, &linhas);
        ASSERT_EQ(reimprimir(4, &impressao), QString());
        ASSERT_EQ(portas.comBytes(), QStringList{"captura"});

        const QByteArray nome = QFile::encodeName(labels::brisvaneIniPath());
        struct stat antes {};
        ASSERT_EQ(::stat(nome.constData(), &antes), 0);
        std::string conteudo = arquivo();
        for (const auto &[de, para] : c.trocas) {
            ASSERT_NE(conteudo.find(de + "\r\n"), std::string::npos) << de;
            conteudo.replace(conteudo.find(de + "\r\n"), de.size(), para);
        }
        if (c.escreve) {
            testsupport::writeFile(labels::brisvaneIniPath(), conteudo);
        }
        // The same second, as a coarse clock or a quick edit leaves it; or a later one.
        struct timespec horas[2] = {antes.st_atim, antes.st_mtim};
        if (!c.mesmaHora)
            horas[1].tv_sec += 5;
        if (c.escreve) {
            ASSERT_EQ(::utimensat(AT_FDCWD, nome.constData(), horas, 0), 0);
        }

        // What the window's controls hold, typed and not saved.
        cfg->Parametros.Porta = QStringLiteral("terceira");
        portas.limpar();
        ASSERT_EQ(reimprimir(4, &impressao), QString());
        EXPECT_EQ(portas.comBytes(), QStringList{c.porta});
        EXPECT_EQ(cfg->BrsETQ().Modelo(), c.modelo);
        EXPECT_EQ(cfg->Parametros.Porta, c.porta);
        const platform::IniFile depois(labels::brisvaneIniPath());
        EXPECT_EQ(depois.readString(labels::SecaoETQ, labels::ChaveETQ::Porta), c.porta);
        EXPECT_EQ(depois.readString(labels::SecaoETQ, labels::ChaveETQ::Modelo), QString::number(c.modelo));
        if (c.porta != QLatin1String("terceira")) {
            EXPECT_EQ(arquivo(), conteudo);
        }
    }
}

// Commands left by a print that failed half way never reach the next job.
TEST_F(SettingsTest, ConfigurarDropsALeftOverJob)
{
    auto &c = configuracao(etqZPLII);
    c.ConfigurarBrsETQ();
    c.BrsETQ().ImprimirTexto(orNormal, QStringLiteral("0"), 20, 30, 1, 1, QStringLiteral("RESTO"));
    c.ConfigurarBrsETQ();
    c.BrsETQ().Imprimir(1, 0);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].find("RESTO"), std::string::npos);
}

// The port list: the USB label printers and CUPS queues the device layer finds, then the fixed entries,
// each the Linux form of a parallel port, a printer shared on this machine, a file and a network printer.
TEST_F(SettingsTest, PortList)
{
    QTemporaryDir sysfs;
    const QString lp = sysfs.path() + "/class/usbmisc/lp0/device";
    ASSERT_TRUE(QDir().mkpath(lp));
    testsupport::writeFile(lp + "/ieee1284_id", "MFG:Zebra Technologies;CMD:ZPL;MDL:ZD220;CLS:PRINTER;");
    TBrsDevice device;
    device.setSysfsRoot(sysfs.path());
    const QStringList portas = labels::listaPortas(device);
    ASSERT_GE(portas.size(), 5);
    EXPECT_TRUE(portas.first().startsWith("USB:")) << portas.first().toStdString();
    const QStringList fixas = portas.mid(portas.size() - 4);
    EXPECT_EQ(fixas, (QStringList{"LPT1", "\\\\localhost\\L42", "/tmp/teste.txt", "TCP:192.168.0.100:9100"}));
    for (const QString &fila : TBrsDevice::rawQueueNames())
        EXPECT_TRUE(portas.contains("RAW:" + fila));
}

// The watched settings file: every change is seen at the next look, however it was written; between two
// looks the reads give the file as the last look found it.
TEST_F(SettingsTest, WatchedFileSeesEveryChange)
{
    const QString path = dir.file("Conexao.ini");
    labels::IniVigiado ini(path);
    EXPECT_EQ(ini.ler("Gerais", "ImprimirPreco", "?"), "?");
    platform::IniFile(path).writeString("Gerais", "ImprimirPreco", "T");
    EXPECT_EQ(ini.ler("Gerais", "ImprimirPreco", "?"), "?");
    ini.atualizar();
    EXPECT_EQ(ini.ler("Gerais", "ImprimirPreco"), "T");
    ini.atualizar();
    EXPECT_EQ(ini.ler("Gerais", "ImprimirPreco"), "T");
    // Rewritten in place, same size.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll().replace("=T", "=F");
    f.seek(0);
    f.write(bytes);
    f.close();
    ini.atualizar();
    EXPECT_EQ(ini.ler("Gerais", "ImprimirPreco"), "F");
    QFile::remove(path);
    ini.atualizar();
    EXPECT_EQ(ini.ler("Gerais", "ImprimirPreco"), "");
}

// A watched folder that goes away and comes back: the file is compared by itself from then on.
TEST_F(SettingsTest, WatchedFolderRemovedAndMadeAgain)
{
    const QString pasta = dir.file("sub");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString path = pasta + "/Brisvane.ini";
    platform::IniFile(path).writeString("ETQ", "Modelo", "3");
    labels::IniVigiado ini(path);
    EXPECT_EQ(ini.ler("ETQ", "Modelo"), "3");
    ASSERT_TRUE(QDir(pasta).removeRecursively());
    ini.atualizar();
    EXPECT_EQ(ini.ler("ETQ", "Modelo"), "");
    ASSERT_TRUE(QDir().mkpath(pasta));
    platform::IniFile(path).writeString("ETQ", "Modelo", "5");
    ini.atualizar();
    EXPECT_EQ(ini.ler("ETQ", "Modelo"), "5");
    platform::IniFile(path).writeString("ETQ", "Modelo", "66");
    ini.atualizar();
    EXPECT_EQ(ini.ler("ETQ", "Modelo"), "66");
}

// The demo's Brisvane.ini, as scripts/run-demo.sh writes it, prints accented names with their accents: the
// ZPL II stream announces code page 850 and carries the name in it. Without a code page the accents are lost.
TEST_F(SettingsTest, TheDemosSettingsPrintAccents)
{
    QFile script(testsupport::dataPath(QStringLiteral("../../scripts/run-demo.sh")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const auto achado = QRegularExpression(QStringLiteral(R"(printf '(\[ETQ\][^']*)')")).match(QString::fromUtf8(script.readAll()));
    ASSERT_TRUE(achado.hasMatch());
    QString demo = achado.captured(1);
    demo.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n")).replace(QStringLiteral("%s"), dir.file("etiquetas.prn"));
    struct Caso
    {
        QString ini;
        std::string comando, nome;
    };
    const std::vector<Caso> casos = {
        {demo, "^CI13", R"(RA\80\C7O PARA C\C7ES)"}, // code page 850 bytes, written as ^FH hex
        {QStringLiteral("[ETQ]\r\nModelo=3\r\n"), "", "RACAO PARA CAES"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.ini.toStdString());
        testsupport::writeFile(labels::brisvaneIniPath(), caso.ini.toStdString());
        linhas.emptyDataSet();
        adicionar(linhas, {"1", "", 12.5, 1, QStringLiteral("RAÇÃO PARA CÃES"), "UN"});
        ASSERT_EQ(imprimir(0, etqZPLII), QString());
        ASSERT_EQ(sink.writes.size(), 1u);
        const std::string &fluxo = sink.writes[0];
        EXPECT_NE(fluxo.find("^FD" + caso.nome + "^FS"), std::string::npos) << fluxo;
        if (!caso.comando.empty())
            EXPECT_NE(fluxo.find(caso.comando), std::string::npos) << fluxo;
        else
            EXPECT_EQ(fluxo.find("^CI"), std::string::npos) << fluxo;
    }
}

namespace {

// A whole [ETQ] section on ZPL II into the file port `porta`, as the settings window writes it.
std::string secaoEtq(const QString &porta, const std::string &resto = "Memoria=1\r\n")
{
    return "[ETQ]\r\nPorta=" + porta.toStdString() +
           "\r\nModelo=3\r\nTemperatura=10\r\nMargemEsquerda=0\r\nVelocidade=-1\r\nAvanco=\r\nDPI=0\r\nBackFeed=-1\r\n"
           "PaginaDeCodigo=2\r\nOrigem=-1\r\n" + resto;
}

std::string trocar(std::string texto, const std::string &de, const std::string &para)
{
    const size_t onde = texto.find(de + "\r\n");
    EXPECT_NE(onde, std::string::npos) << de;
    if (onde != std::string::npos)
        texto.replace(onde, de.size(), para);
    return texto;
}

} // namespace

// A list key holding a value out of its set, written by hand while the program runs or before it starts, stops
// the print before the port is opened: nothing sent, no file port created, the message naming the file, the key
// and the value, and the file kept as written. The values the lists take, -1 (no selection) included where a
// list may have none, print as before.
TEST_F(SettingsTest, AValueOutOfItsSetStopsThePrintAndStaysInTheFile)
{
    adicionar(linhas, {"1", "7891000315507", 1.0, 1, "ARROZ", "UN"});
    opcoes(true, false, false, false);
    // What each list's values mean, as the settings window's lists show them.
    const char *modelos = "0 = nenhuma linguagem: etiquetas pelos relatórios (etqNenhum), 1 = PPLA (etqPpla), "
                          "2 = PPLB (etqPplb), 3 = ZPL II (etqZPLII), 4 = EPL 2 (etqEpl2), 5 = ESC/Label (etqEscLabel), "
                          "6 = TSPL (etqTSPL)";
    const char *dpis = "-1 = nenhum escolhido, 0 = 203 dpi (dpi203), 1 = 300 dpi (dpi300), 2 = 600 dpi (dpi600)";
    const struct
    {
        const char *de, *para, *chave, *valor, *aceitos;
    } casos[] = {
        {"Modelo=3", "Modelo=9", "Modelo", "9", modelos},
        {"Modelo=3", "Modelo=-1", "Modelo", "-1", modelos},
        {"Modelo=3", "Modelo=Zebra", "Modelo", "Zebra", modelos},
        {"DPI=0", "DPI=3", "DPI", "3", dpis},
        {"DPI=0", "DPI=203", "DPI", "203", dpis},
        {"BackFeed=-1", "BackFeed=um", "BackFeed", "um",
         "-1 = nenhum escolhido, 0 = nenhum (bfNone), 1 = ligado (bfOn), 2 = desligado (bfOff)"},
        {"PaginaDeCodigo=2", "PaginaDeCodigo=850", "PaginaDeCodigo", "850",
         "-1 = nenhum escolhido, 0 = nenhuma: acentos retirados (pceNone), 1 = página 437 (pce437), 2 = página 850 "
         "(pce850), 3 = página 852 (pce852), 4 = página 860 (pce860), 5 = página 1250 (pce1250), 6 = página 1252 "
         "(pce1252)"},
        {"Origem=-1", "Origem=-2", "Origem", "-2",
         "-1 = nenhum escolhido, 0 = nenhuma (ogNone), 1 = topo (ogTop), 2 = base (ogBottom)"},
    };
    const QString primeira = dir.file("etiquetas.prn");
    const QString segunda = dir.file("outra.prn");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.para);
        QFile::remove(primeira);
        testsupport::writeFile(labels::brisvaneIniPath(), secaoEtq(primeira));
        labels::TConfiguracaoETQ enquantoRoda;
        TImpressao impressao(enquantoRoda, &linhas);
        ASSERT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), kNoError);
        const std::string impresso = testsupport::readFile(primeira);
        ASSERT_FALSE(impresso.empty());

        const std::string editado = trocar(secaoEtq(segunda), c.de, c.para);
        testsupport::writeFile(labels::brisvaneIniPath(), editado);
        const QString mensagem =
            QString::fromUtf8("Na seção [ETQ] do arquivo \"%1\", a chave \"%2\" tem o valor \"%3\", que não é um dos "
                              "aceitos (%4). Corrija o arquivo ou escolha o valor na janela \"Configuração\" (menu "
                              "\"Configurações\"); o arquivo não foi alterado. Nada foi enviado à impressora.")
                .arg(labels::brisvaneIniPath(), c.chave, c.valor, QString::fromUtf8(c.aceitos));
        EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), mensagem);
        // Started on the edited file, the same.
        labels::TConfiguracaoETQ aoIniciar;
        TImpressao daNova(aoIniciar, &linhas);
        EXPECT_EQ(testsupport::messageOf([&] { daNova.Etiqueta(4); }), mensagem);
        EXPECT_FALSE(QFile::exists(segunda));
        EXPECT_EQ(testsupport::readFile(primeira), impresso);
        EXPECT_EQ(arquivo(), editado);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Brisvane.ini", "Conexao.ini", "etiquetas.prn"}));
    }

    // No selection where a list may have none prints, and nothing is written.
    std::string semEscolha = trocar(trocar(secaoEtq(segunda), "DPI=0", "DPI=-1"), "PaginaDeCodigo=2", "PaginaDeCodigo=-1");
    testsupport::writeFile(labels::brisvaneIniPath(), semEscolha);
    labels::TConfiguracaoETQ semSelecao;
    TImpressao impressao(semSelecao, &linhas);
    EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), kNoError);
    EXPECT_FALSE(testsupport::readFile(segunda).empty());
    EXPECT_EQ(arquivo(), semEscolha);
}

// Brisvane.ini and Conexao.ini saved as "Unicode" (UTF-16 with its mark, either byte order) print exactly as
// their UTF-8 twins; a key the print stores keeps Brisvane.ini in UTF-16, every other line as it was.
TEST_F(SettingsTest, UnicodeSettingsFilesPrintAsTheirUtf8Twins)
{
    adicionar(linhas, {"1", "7891000315507", 4.5, 1, QStringLiteral("PÃO DE QUEIJO"), "UN"});
    const std::string conexao = "[Gerais]\r\nImprimirPreco=T\r\n";
    auto imprimir = [&](const QString &porta, std::optional<bool> utf16) {
        // Without "Memoria": the print adds it.
        const std::string etq = "; balcão da padaria\r\n" + secaoEtq(porta, "");
        auto codificar = [&](const std::string &texto) { return utf16 ? testsupport::utf16File(texto, *utf16) : texto; };
        testsupport::writeFile(labels::brisvaneIniPath(), codificar(etq));
        testsupport::writeFile(dir.file("Conexao.ini"), codificar(conexao));
        labels::TConfiguracaoETQ c;
        TImpressao impressao(c, &linhas);
        EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), kNoError);
        EXPECT_EQ(arquivo(), codificar(etq + "Memoria=1\r\n"));
        EXPECT_EQ(testsupport::readFile(dir.file("Conexao.ini")), codificar(conexao));
        return testsupport::readFile(porta);
    };
    const std::string utf8 = imprimir(dir.file("utf8.prn"), std::nullopt);
    EXPECT_NE(utf8.find("VAREJO"), std::string::npos) << utf8;
    EXPECT_EQ(imprimir(dir.file("utf16le.prn"), false), utf8);
    EXPECT_EQ(imprimir(dir.file("utf16be.prn"), true), utf8);
}

// A settings file that cannot be read (an encoding the program does not know) stops the print before the port
// is opened, naming the file: nothing sent, no file port created, the file left as it was. For Brisvane.ini
// written so while the program runs or before it starts, and for the options file Conexao.ini.
TEST_F(SettingsTest, ASettingsFileThatCannotBeReadStopsThePrint)
{
    adicionar(linhas, {"1", "7891000315507", 1.0, 1, "ARROZ", "UN"});
    const QString primeira = dir.file("etiquetas.prn");
    const QString segunda = dir.file("outra.prn");
    auto utf32 = [](const std::string &texto) {
        std::string out("\xFF\xFE\0\0", 4);
        for (const char ch : texto)
            out += std::string(1, ch) + std::string(3, '\0');
        return out;
    };
    auto semMarca = [](const std::string &texto) { return testsupport::utf16File(texto).substr(2); };
    const struct
    {
        const char *nome, *porque;
        std::string (*codificar)(const std::string &);
    } casos[] = {
        {"UTF-32", "está em UTF-32, codificação que o programa não lê", +utf32},
        {"UTF-16 sem marca", "tem bytes nulos e nenhuma marca de codificação", +semMarca},
    };
    for (const auto &c : casos) {
        for (const char *qual : {"Brisvane.ini", "Conexao.ini"}) {
            SCOPED_TRACE(testing::Message() << c.nome << " " << qual);
            QFile::remove(primeira);
            QFile::remove(dir.file("Conexao.ini"));
            opcoes(true, false, false, false);
            testsupport::writeFile(labels::brisvaneIniPath(), secaoEtq(primeira));
            labels::TConfiguracaoETQ enquantoRoda;
            TImpressao impressao(enquantoRoda, &linhas);
            ASSERT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), kNoError);
            const std::string impresso = testsupport::readFile(primeira);

            const bool brisvane = QLatin1String(qual) == QLatin1String("Brisvane.ini");
            const std::string ilegivel = c.codificar(brisvane ? secaoEtq(segunda) : "[Gerais]\r\nImprimirPreco=T\r\n");
            if (!brisvane)
                testsupport::writeFile(labels::brisvaneIniPath(), secaoEtq(segunda));
            testsupport::writeFile(dir.file(qual), ilegivel);
            const QString mensagem =
                QString::fromUtf8("O arquivo \"%1\" não pôde ser lido (%2) e não foi alterado. Salve-o como texto "
                                  "UTF-8, ANSI ou Unicode (UTF-16) e tente de novo.%3")
                    .arg(dir.file(qual), QString::fromUtf8(c.porque),
                         brisvane ? QString::fromUtf8(" Nada foi enviado à impressora.") : QString());
            EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), mensagem);
            labels::TConfiguracaoETQ aoIniciar;
            TImpressao daNova(aoIniciar, &linhas);
            EXPECT_EQ(testsupport::messageOf([&] { daNova.Etiqueta(4); }), mensagem);
            if (brisvane) {
                // The shelf-label window's choice between printer and report templates says so too.
                EXPECT_EQ(testsupport::messageOf([] { (void)labels::lerModeloETQ(); }) + QString::fromUtf8(" Nada foi enviado à impressora."),
                          mensagem);
            }
            EXPECT_FALSE(QFile::exists(segunda));
            EXPECT_EQ(testsupport::readFile(primeira), impresso);
            EXPECT_EQ(testsupport::readFile(dir.file(qual)), ilegivel);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Brisvane.ini", "Conexao.ini", "etiquetas.prn"}));
        }
    }
}

// A print with no printer language: the key "Modelo" missing (a new installation whose settings window was never
// saved), empty, or a number 0 ("0" itself, which only the shelf-label window takes for the report templates,
// "00", "+0"). Refused before a port opens, saying what the file holds and where a model is chosen: the file port
// is not created, nothing is sent, and the file stays as written (no "Modelo=0" stored). While the program runs
// a missing or empty key takes the model of the last print, as every missing key takes the component's value.
TEST_F(SettingsTest, WithoutAPrinterModelNothingIsOpenedSentOrWritten)
{
    adicionar(linhas, {"1", "7891000315507", 1.0, 1, "ARROZ", "UN"});
    opcoes(true, false, false, false);
    const QString primeira = dir.file("etiquetas.prn");
    const QString segunda = dir.file("outra.prn");
    const QString chave = QString::fromUtf8("a chave \"Modelo\" da seção [ETQ] do arquivo \"%1\"").arg(labels::brisvaneIniPath());
    const QString zero = QString::fromUtf8(" (só \"0\", assim escrito, faz a janela de etiquetas imprimir pelos relatórios)");
    const struct
    {
        const char *nome;
        std::optional<std::string> linha; // the line of "Modelo"; none: no such line
        QString porque;
        bool recusadaEnquantoRoda;
    } casos[] = {
        {"sem a chave", std::nullopt,
         QString::fromUtf8("o arquivo \"%1\" não tem a chave \"Modelo\" na seção [ETQ]").arg(labels::brisvaneIniPath()), false},
        {"vazia", "Modelo=", chave + QString::fromUtf8(" está vazia"), false},
        {"brancos", "Modelo =  ", chave + QString::fromUtf8(" está vazia"), false},
        {"zero", "Modelo=0", chave + QString::fromUtf8(" tem o valor \"0\"") + zero, true},
        {"zero zero", "Modelo=00", chave + QString::fromUtf8(" tem o valor \"00\"") + zero, true},
        {"mais zero", "Modelo=+0", chave + QString::fromUtf8(" tem o valor \"+0\"") + zero, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        std::string semModelo = secaoEtq(segunda);
        const size_t onde = semModelo.find("Modelo=3\r\n");
        semModelo.replace(onde, 10, c.linha ? *c.linha + "\r\n" : std::string());
        const QString mensagem =
            QString::fromUtf8("Nenhum modelo de impressora de etiquetas foi escolhido: %1. Escolha o modelo na lista "
                              "\"Modelo:\" da janela \"Configuração\" (menu \"Configurações\") e clique em \"Salvar\". "
                              "Nada foi enviado à impressora.")
                .arg(c.porque);

        // Started on the file, as a new installation is.
        QFile::remove(primeira);
        testsupport::writeFile(labels::brisvaneIniPath(), semModelo);
        labels::TConfiguracaoETQ aoIniciar;
        TImpressao impressao(aoIniciar, &linhas);
        EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), mensagem);
        EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), mensagem); // and again, the same
        EXPECT_FALSE(aoIniciar.BrsETQ().Ativo());
        EXPECT_FALSE(QFile::exists(segunda));
        EXPECT_EQ(arquivo(), semModelo);

        // Written so while the program runs, after a print on ZPL II.
        testsupport::writeFile(labels::brisvaneIniPath(), secaoEtq(primeira));
        labels::TConfiguracaoETQ enquantoRoda;
        TImpressao daMesma(enquantoRoda, &linhas);
        ASSERT_EQ(testsupport::messageOf([&] { daMesma.Etiqueta(4); }), kNoError);
        testsupport::writeFile(labels::brisvaneIniPath(), semModelo);
        const QString depois = testsupport::messageOf([&] { daMesma.Etiqueta(4); });
        if (c.recusadaEnquantoRoda) {
            EXPECT_EQ(depois, mensagem);
            EXPECT_FALSE(QFile::exists(segunda));
            EXPECT_EQ(arquivo(), semModelo);
        } else {
            EXPECT_EQ(depois, kNoError);
            EXPECT_EQ(testsupport::readFile(segunda), testsupport::readFile(primeira));
            QFile::remove(segunda);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Brisvane.ini", "Conexao.ini", "etiquetas.prn"}));
    }
}

// Whether a key's line already holds what a save writes, as the settings read it: the same text for the edit
// boxes and the port; for the lists and "Memoria" the same number however written.
TEST_F(SettingsTest, AKeysLineIsKeptWhenItReadsAsTheValueWritten)
{
    const struct
    {
        const char *chave;
        std::optional<QString> noArquivo;
        const char *valor;
        bool mantida;
    } casos[] = {
        {"Porta", "LPT1", "LPT1", true},
        {"Porta", "lpt1", "LPT1", false},
        {"Porta", std::nullopt, "LPT1", false},
        {"Temperatura", "", "", true},
        {"Temperatura", "010", "10", false}, // a box's text is kept as typed
        {"Modelo", "3", "3", true},
        {"Modelo", "03", "3", true},
        {"Modelo", "+3", "3", true},
        {"Modelo", "4", "3", false},
        {"Modelo", "", "0", false}, // empty reads as a missing key
        {"Modelo", "x", "0", false},
        {"Modelo", "0", "0", true},
        {"Modelo", "00", "0", false}, // only "0" as written turns the shelf-label window to the reports
        {"Modelo", "+0", "0", false},
        {"DPI", "-1", "-1", true},
        {"PaginaDeCodigo", "2", "6", false},
        {"Origem", std::nullopt, "1", false},
        {"Memoria", "1", "1", true},
        {"Memoria", "5", "1", true}, // any number but 0 is checked
        {"Memoria", "0", "1", false},
        {"Memoria", "00", "0", true},
        {"Memoria", "sim", "1", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(labels::mesmoValor(QString::fromLatin1(c.chave), c.noArquivo, QString::fromLatin1(c.valor)), c.mantida)
            << c.chave << " " << (c.noArquivo ? c.noArquivo->toStdString() : "(sem)") << " " << c.valor;
}

// Settings files copied from Windows as BRISVANE.INI and CONEXAO.INI are Brisvane.ini and Conexao.ini: the
// print goes to the port and in the language BRISVANE.INI names, with the options of CONEXAO.INI, and what the
// print stores goes into BRISVANE.INI, never into a second file beside it. Where both spellings of a name stand
// side by side, the one spelled as the program spells it counts.
TEST_F(SettingsTest, SettingsFilesNamedInCapitalsAreTheProgramsOwn)
{
    adicionar(linhas, {"1", "7891000315507", 4.5, 1, QStringLiteral("PÃO DE QUEIJO"), "UN"});
    const QString porta = dir.file("maiusculas.prn");
    // Without "Memoria": the print adds it.
    const std::string etq = secaoEtq(porta, "");
    QFile::remove(dir.file("Conexao.ini"));
    testsupport::writeFile(dir.file("BRISVANE.INI"), etq);
    testsupport::writeFile(dir.file("CONEXAO.INI"), "[GERAIS]\r\nimprimirpreco=T\r\n");
    EXPECT_EQ(labels::brisvaneIniPath(), dir.file("BRISVANE.INI"));
    EXPECT_EQ(labels::lerModeloETQ(), "3");
    labels::TConfiguracaoETQ c;
    TImpressao impressao(c, &linhas);
    ASSERT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(4); }), kNoError);
    const std::string impresso = testsupport::readFile(porta);
    EXPECT_NE(impresso.find("^XA"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("VAREJO"), std::string::npos) << impresso;
    EXPECT_EQ(testsupport::readFile(dir.file("BRISVANE.INI")), etq + "Memoria=1\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"BRISVANE.INI", "CONEXAO.INI", "maiusculas.prn"}));

    // A Brisvane.ini of the program's own beside it: that one prints and stores.
    const QString propria = dir.file("propria.prn");
    testsupport::writeFile(dir.file("Brisvane.ini"), secaoEtq(propria));
    EXPECT_EQ(labels::brisvaneIniPath(), dir.file("Brisvane.ini"));
    labels::TConfiguracaoETQ outra;
    TImpressao daOutra(outra, &linhas);
    ASSERT_EQ(testsupport::messageOf([&] { daOutra.Etiqueta(4); }), kNoError);
    EXPECT_EQ(testsupport::readFile(propria), impresso);
    EXPECT_EQ(testsupport::readFile(dir.file("BRISVANE.INI")), etq + "Memoria=1\r\n");
}
