// The label printer settings window, driven offscreen through its control names: its state at creation,
// the settings file, the number boxes, the test prints' exact streams, the picture load and the
// replacement of the global window.
#include "LabelsFixture.h"
#include "labels/ImpressoesTeste.h"
#include "labels/PortasCapturadas.h"
#include "labels/ui/UConfiguracao.h"
#include "loopbacksocket.h"
#include "platform/ini.h"
#include "uisupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <sys/stat.h>

class WindowTest : public LabelsFixture
{
protected:
    template <class W>
    W *c(const char *nome)
    {
        W *w = janela->findChild<W *>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QLineEdit *edit(const char *nome) { return c<QLineEdit>(nome); }
    QComboBox *combo(const char *nome) { return c<QComboBox>(nome); }
    void clicar(const char *nome) { c<QPushButton>(nome)->click(); }

    // A window whose printer writes into the capturing port, on `modelo`, without margin.
    void abrir(TBrsETQModelo modelo = etqZPLII)
    {
        janela = std::make_unique<TFConfiguracao>();
        janela->BrsETQ().Device().setPortFactory(sink.factory());
        combo("cbPorta")->setCurrentText(QStringLiteral("captura"));
        combo("cbModelo")->setCurrentIndex(modelo);
        edit("edMargemEsquerda")->setText(QStringLiteral("0"));
    }

    testsupport::RecordingServices servicos;
    std::unique_ptr<TFConfiguracao> janela;
};

// First start without a settings file, as the window shows it.
TEST_F(WindowTest, StateAtCreation)
{
    janela = std::make_unique<TFConfiguracao>();
    EXPECT_EQ(janela->objectName(), "FConfiguracao");
    EXPECT_EQ(janela->windowTitle(), "Configuração");
    EXPECT_EQ(combo("cbModelo")->currentText(), "etqPpla");
    EXPECT_EQ(combo("cbModelo")->count(), 7);
    EXPECT_EQ(combo("cbModelo")->itemText(6), "etqTSPL");
    EXPECT_EQ(combo("cbDPI")->currentText(), "dpi203");
    EXPECT_EQ(combo("cbPagCodigo")->currentText(), "pce850");
    EXPECT_EQ(combo("cbBackFeed")->currentIndex(), -1);
    EXPECT_EQ(combo("cbOrigem")->currentIndex(), -1);
    EXPECT_EQ(combo("cbBackFeed")->itemText(2), "bfOff");
    EXPECT_EQ(combo("cbOrigem")->itemText(1), "ogTop");
    EXPECT_EQ(edit("edTemperatura")->text(), "10");
    EXPECT_EQ(edit("edMargemEsquerda")->text(), "10");
    EXPECT_EQ(edit("edVelocidade")->text(), "-1");
    EXPECT_EQ(edit("edAvanco")->text(), "");
    EXPECT_TRUE(edit("edAvanco")->isEnabled());
    EXPECT_TRUE(c<QCheckBox>("ckMemoria")->isChecked());
    EXPECT_EQ(edit("eCopias")->text(), "1");
    EXPECT_EQ(edit("edNomeImg")->text(), "Velmor");
    EXPECT_TRUE(c<QRadioButton>("rbStream")->isChecked());
    EXPECT_FALSE(c<QRadioButton>("rbArquivo")->isChecked());
    EXPECT_EQ(janela->imagem().size(), QSize(300, 119));
    EXPECT_EQ(janela->imagem().depth(), 1);
    const QStringList portas = labels::listaPortas(janela->BrsETQ().Device());
    ASSERT_EQ(combo("cbPorta")->count(), portas.size());
    EXPECT_EQ(combo("cbPorta")->currentText(), portas.first());
    for (const char *b : {"bConfSalvar", "bConfLer", "bCarregarImg", "bEtqSimples", "bEtqCarreiras", "bEtqBloco",
                          "bImprimirImagem", "bQRCode"})
        EXPECT_NE(c<QPushButton>(b), nullptr);
    EXPECT_EQ(c<QPushButton>("bEtqCarreiras")->text(), "Etiqueta 2 Colunas");
    EXPECT_NE(c<QLabel>("Image1"), nullptr);
    EXPECT_EQ(testsupport::labelsNotPlain(*janela), QStringList());
    EXPECT_FALSE(QFile::exists(labels::brisvaneIniPath()));
}

// "Salvar" with the defaults, "Salvar" after edits, and "Ler" back into a new window.
TEST_F(WindowTest, SalvarAndLer)
{
    janela = std::make_unique<TFConfiguracao>();
    const QString porta = combo("cbPorta")->currentText();
    clicar("bConfSalvar");
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()),
              "[ETQ]\r\nPorta=" + porta.toStdString() +
                  "\r\nModelo=1\r\nTemperatura=10\r\nMargemEsquerda=10\r\nVelocidade=-1\r\nAvanco=\r\nDPI=0\r\n"
                  "BackFeed=-1\r\nPaginaDeCodigo=2\r\nOrigem=-1\r\nMemoria=1\r\n");

    combo("cbPorta")->setCurrentText(QStringLiteral("TCP:10.0.0.5:9100"));
    combo("cbModelo")->setCurrentIndex(etqEpl2);
    edit("edAvanco")->setText(QStringLiteral("3"));
    combo("cbBackFeed")->setCurrentIndex(bfOff);
    combo("cbOrigem")->setCurrentIndex(ogBottom);
    c<QCheckBox>("ckMemoria")->setChecked(false);
    clicar("bConfSalvar");
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()),
              "[ETQ]\r\nPorta=TCP:10.0.0.5:9100\r\nModelo=4\r\nTemperatura=10\r\nMargemEsquerda=10\r\nVelocidade=-1\r\n"
              "Avanco=3\r\nDPI=0\r\nBackFeed=2\r\nPaginaDeCodigo=2\r\nOrigem=2\r\nMemoria=0\r\n");

    auto segunda = std::make_unique<TFConfiguracao>();
    EXPECT_EQ(segunda->parametros(), janela->parametros());
    // "Ler" brings back what the file holds.
    edit("edAvanco")->setText(QStringLiteral("99"));
    combo("cbModelo")->setCurrentIndex(etqZPLII);
    clicar("bConfLer");
    EXPECT_EQ(edit("edAvanco")->text(), "3");
    EXPECT_EQ(combo("cbModelo")->currentText(), "etqEpl2");
    EXPECT_TRUE(servicos.messages.empty());
}

// A file without "Modelo", read at creation, shows the component's own model; an index outside a list
// leaves it without a selection.
TEST_F(WindowTest, MissingKeysShowTheComponentsValues)
{
    testsupport::writeFile(labels::brisvaneIniPath(), "[ETQ]\r\nPorta=LPT2\r\nDPI=7\r\n");
    janela = std::make_unique<TFConfiguracao>();
    EXPECT_EQ(combo("cbModelo")->currentText(), "etqNenhum");
    EXPECT_EQ(combo("cbPorta")->currentText(), "LPT2");
    EXPECT_EQ(combo("cbDPI")->currentIndex(), -1);
    EXPECT_EQ(combo("cbOrigem")->currentText(), "ogTop");
    EXPECT_EQ(combo("cbBackFeed")->currentText(), "bfNone");
    EXPECT_EQ(combo("cbPagCodigo")->currentText(), "pceNone");
    EXPECT_EQ(edit("edMargemEsquerda")->text(), "0");
    EXPECT_EQ(edit("edAvanco")->text(), "0");
}

// The number boxes let through only digits, backspace and Enter.
TEST_F(WindowTest, NumberBoxesTakeOnlyDigits)
{
    janela = std::make_unique<TFConfiguracao>();
    for (const char *nome : {"edAvanco", "edTemperatura", "edMargemEsquerda", "eCopias"}) {
        QLineEdit *e = edit(nome);
        e->setText(QString());
        e->setFocus();
        testsupport::pressKey(e, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
        testsupport::pressKey(e, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        testsupport::pressKey(e, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
        testsupport::pressKey(e, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        testsupport::pressKey(e, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        EXPECT_EQ(e->text(), "4") << nome;
    }
}

// The speed box takes a leading minus too, so that it can return to -1 (the printer's own speed); a minus
// anywhere else, a second one or a digit typed in front of it is dropped.
TEST_F(WindowTest, TheSpeedBoxTakesALeadingMinus)
{
    janela = std::make_unique<TFConfiguracao>();
    QLineEdit *e = edit("edVelocidade");
    const struct
    {
        const char *antes;
        int cursor;
        bool tudoSelecionado;
        const char *digitado;
        const char *depois;
    } casos[] = {
        {"", 0, false, "-1", "-1"},
        {"", 0, false, "-a2", "-2"},
        {"", 0, false, "1-", "1"},
        {"", 0, false, "--3", "-3"},
        {"5", 0, false, "-", "-5"},
        {"-1", 0, false, "2", "-1"},
        {"-1", 1, false, "-", "-1"},
        {"12", 2, true, "-1", "-1"},
        {"-1", 2, false, "\b\b3", "3"},
    };
    for (const auto &c : casos) {
        e->setText(QString::fromLatin1(c.antes));
        e->setFocus();
        e->setCursorPosition(c.cursor);
        if (c.tudoSelecionado)
            e->selectAll();
        for (const char ch : std::string(c.digitado)) {
            const int tecla = ch == '\b' ? int(Qt::Key_Backspace) : ch == '-' ? int(Qt::Key_Minus) : int(QChar(ch).toUpper().unicode());
            testsupport::pressKey(e, Qt::Key(tecla), Qt::NoModifier, QString(QChar(ch)));
        }
        EXPECT_EQ(e->text(), QString::fromLatin1(c.depois)) << c.antes << " + " << c.digitado;
    }
}

// Keys that type no digit but edit or move on are not dropped: Delete erases, Tab leaves the box, Esc
// reaches the window.
TEST_F(WindowTest, NumberBoxesStillEditAndLetTheFocusMoveOn)
{
    janela = std::make_unique<TFConfiguracao>();
    janela->show();
    QLineEdit *e = edit("edTemperatura");
    e->setText(QStringLiteral("123"));
    e->setFocus();
    e->setCursorPosition(0);
    testsupport::pressKey(e, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    EXPECT_EQ(e->text(), "23");
    testsupport::pressKey(e, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_NE(janela->focusWidget(), e);
    e->setFocus();
    testsupport::pressKey(e, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)));
    EXPECT_FALSE(janela->isVisible());
}

// A model chosen by the user enables the advance box only for PPLA and deactivates the printer.
TEST_F(WindowTest, ChoosingAModel)
{
    abrir(etqZPLII);
    janela->ConfigurarBrsETQ();
    ASSERT_TRUE(janela->BrsETQ().Ativo());
    combo("cbModelo")->setCurrentIndex(etqTSPL);
    emit combo("cbModelo")->activated(etqTSPL);
    EXPECT_FALSE(edit("edAvanco")->isEnabled());
    EXPECT_FALSE(janela->BrsETQ().Ativo());
    combo("cbModelo")->setCurrentIndex(etqPpla);
    emit combo("cbModelo")->activated(etqPpla);
    EXPECT_TRUE(edit("edAvanco")->isEnabled());
}

// The five test prints on every language, through the buttons, against golden files; each print ends with
// the printer deactivated and the settings stored.
TEST_F(WindowTest, TestPrintsStreams)
{
    const struct
    {
        const char *botao, *arquivo;
    } botoes[] = {{"bEtqSimples", "etiqueta_simples"},
                  {"bEtqCarreiras", "etiqueta_2_colunas"},
                  {"bEtqBloco", "bloco_de_etiquetas"},
                  {"bImprimirImagem", "imprimir_imagem"},
                  {"bQRCode", "imprimir_qrcode"}};
    for (const auto &l : kLinguagens) {
        abrir(l.modelo);
        edit("eCopias")->setText(QStringLiteral("2"));
        edit("edAvanco")->setText(QStringLiteral("5"));
        for (const auto &b : botoes) {
            SCOPED_TRACE(testing::Message() << l.nome << " " << b.botao);
            sink.writes.clear();
            servicos.messages.clear();
            servicos.progressWindows.clear();
            clicar(b.botao);
            EXPECT_EQ(servicos.texts(), QStringList());
            // Watched as a label print is, under the button's caption.
            EXPECT_EQ(servicos.progressWindows, QStringList{c<QPushButton>(b.botao)->text()});
            EXPECT_EQ(sink.writes.size(), 1u);
            expectGolden(QStringLiteral("labels/test_prints/%1_%2.prn").arg(QLatin1String(b.arquivo), QLatin1String(l.nome)),
                         sink.all());
            EXPECT_FALSE(janela->BrsETQ().Ativo());
        }
        EXPECT_EQ(labels::lerModeloETQ(), QString::number(l.modelo));
    }
}

// A settings file edited by hand while the window is open: each test print and the picture load read it into
// the controls before they set up the printer, so the print goes to the edited port in the edited language (that
// language's own stream) and the file keeps the edit. Once the file is as the window last read or wrote it, what
// the controls hold prints and is stored, as before.
TEST_F(WindowTest, TestPrintsUseAHandEditOfTheFile)
{
    const struct
    {
        const char *botao, *arquivo, *modelo;
    } botoes[] = {{"bEtqSimples", "etiqueta_simples_esclabel", "5"},
                  {"bEtqCarreiras", "etiqueta_2_colunas_esclabel", "5"},
                  {"bEtqBloco", "bloco_de_etiquetas_esclabel", "5"},
                  {"bImprimirImagem", "imprimir_imagem_esclabel", "5"},
                  {"bQRCode", "imprimir_qrcode_esclabel", "5"},
                  {"bCarregarImg", "carregar_imagem_stream_ppla", "1"}};
    for (const auto &b : botoes) {
        SCOPED_TRACE(b.botao);
        labelstest::PortasCapturadas portas;
        QFile::remove(labels::brisvaneIniPath());
        abrir(etqZPLII);
        janela->BrsETQ().Device().setPortFactory(portas.factory());
        edit("eCopias")->setText(QStringLiteral("2"));
        edit("edAvanco")->setText(QStringLiteral("5"));
        clicar(b.botao);
        ASSERT_EQ(portas.comBytes(), QStringList{"captura"}) << servicos.texts().join(' ').toStdString();

        std::string editado = testsupport::readFile(labels::brisvaneIniPath());
        const std::string antes = "Porta=captura\r\nModelo=3\r\n";
        ASSERT_NE(editado.find(antes), std::string::npos);
        editado.replace(editado.find(antes), antes.size(), std::string("Porta=outra\r\nModelo=") + b.modelo + "\r\n");
        testsupport::writeFile(labels::brisvaneIniPath(), editado);
        edit("edNomeImg")->setText(QStringLiteral("Velmor"));
        portas.limpar();
        servicos.messages.clear();
        clicar(b.botao);
        EXPECT_EQ(portas.comBytes(), QStringList{"outra"}) << servicos.texts().join(' ').toStdString();
        expectGolden(QStringLiteral("labels/test_prints/%1.prn").arg(QLatin1String(b.arquivo)),
                     portas.de(QStringLiteral("outra")));
        EXPECT_EQ(combo("cbPorta")->currentText(), "outra");
        EXPECT_EQ(combo("cbModelo")->currentIndex(), QString::fromLatin1(b.modelo).toInt());
        EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), editado);
        EXPECT_FALSE(janela->BrsETQ().Ativo());

        combo("cbPorta")->setCurrentText(QStringLiteral("terceira"));
        portas.limpar();
        clicar(b.botao);
        EXPECT_EQ(portas.comBytes(), QStringList{"terceira"});
        EXPECT_EQ(platform::IniFile(labels::brisvaneIniPath()).readString(labels::SecaoETQ, labels::ChaveETQ::Porta),
                  "terceira");
    }
}

// The test prints hold the left margin as the label layouts do: past the largest margin at which every position
// is inside the language's range (PPLA columns up to 9999 tenths of a millimetre, ZPL II field origins up to
// 32000 dots), the print is refused naming the margin and nothing is sent; at that margin it prints with every
// origin inside the range.
TEST_F(WindowTest, TestPrintsHoldTheMarginInTheLanguagesUnit)
{
    const struct
    {
        TBrsETQModelo modelo;
        const char *botao, *nome, *linguagem;
        int topo;    // the largest margin that prints: the rightmost position plus it reaches the range's end
        const char *motivo;
    } casos[] = {
        {etqPpla, "bEtqSimples", "Etiqueta Simples", "PPLA", 949, "Horizontal deve ser de 0 a 9999"},
        {etqPpla, "bEtqCarreiras", "Etiqueta 2 Colunas", "PPLA", 941, "Horizontal deve ser de 0 a 9999"},
        {etqPpla, "bEtqBloco", "Bloco de Etiquetas", "PPLA", 949, "Horizontal deve ser de 0 a 9999"},
        {etqPpla, "bQRCode", "Imprimir QRCode", "PPLA", 989, "Horizontal deve ser de 0 a 9999"},
        {etqPpla, "bImprimirImagem", "Imprimir Imagem", "PPLA", 989, "Horizontal deve ser de 0 a 9999"},
        {etqZPLII, "bEtqSimples", "Etiqueta Simples", "ZPL II", 3954, "Horizontal deve estar entre 0 e 32000"},
        {etqZPLII, "bEtqCarreiras", "Etiqueta 2 Colunas", "ZPL II", 3966, "Horizontal deve estar entre 0 e 32000"},
        {etqZPLII, "bEtqBloco", "Bloco de Etiquetas", "ZPL II", 3954, "Horizontal deve estar entre 0 e 32000"},
        {etqZPLII, "bQRCode", "Imprimir QRCode", "ZPL II", 3994, "Horizontal deve estar entre 0 e 32000"},
        {etqZPLII, "bImprimirImagem", "Imprimir Imagem", "ZPL II", 3994, "Horizontal deve estar entre 0 e 32000"},
        {etqEscLabel, "bEtqSimples", "Etiqueta Simples", "ESC/Label", 3954, "Horizontal deve estar entre 0 e 32000"},
    };
    static const QRegularExpression fo(QStringLiteral("\\^FO(\\d+),(\\d+)"));
    for (const auto &c : casos) {
        abrir(c.modelo);
        for (const int margem : {c.topo + 1, c.modelo == etqPpla ? 1000 : 5000}) {
            SCOPED_TRACE(testing::Message() << c.linguagem << " " << c.botao << " margem " << margem);
            edit("edMargemEsquerda")->setText(QString::number(margem));
            sink.writes.clear();
            servicos.messages.clear();
            clicar(c.botao);
            EXPECT_EQ(servicos.texts(),
                      QStringList{QStringLiteral("Margem Esquerda deve ser de 0 a %1 para a impressão de teste \"%2\" em "
                                                 "%3: com a margem %4 as posições passam do que essa linguagem aceita "
                                                 "(%5). Nada foi enviado à impressora.")
                                      .arg(QString::number(c.topo), QString::fromUtf8(c.nome),
                                           QString::fromUtf8(c.linguagem), QString::number(margem),
                                           QString::fromUtf8(c.motivo))});
            EXPECT_TRUE(sink.writes.empty());
            EXPECT_FALSE(janela->BrsETQ().Ativo());
        }
        SCOPED_TRACE(testing::Message() << c.linguagem << " " << c.botao << " margem " << c.topo);
        edit("edMargemEsquerda")->setText(QString::number(c.topo));
        sink.writes.clear();
        servicos.messages.clear();
        clicar(c.botao);
        EXPECT_EQ(servicos.texts(), QStringList());
        ASSERT_EQ(sink.writes.size(), 1u);
        const QString job = QString::fromLatin1(sink.all());
        int origens = 0;
        for (auto it = fo.globalMatch(job); it.hasNext(); ++origens) {
            const auto m = it.next();
            EXPECT_LE(m.captured(1).toLongLong(), 32000) << m.captured(0).toStdString();
            EXPECT_LE(m.captured(2).toLongLong(), 32000) << m.captured(0).toStdString();
        }
        EXPECT_EQ(origens > 0, c.modelo != etqPpla);
    }
}

// "Bloco de Etiquetas" with 2 copies and advance 5: three labels, each finished with 2 copies and advance 5,
// in one job; "Etiqueta Simples" on EPL2 ends with one print of the copies.
TEST_F(WindowTest, BlockAndSimpleLabelCalls)
{
    abrir(etqEpl2);
    edit("eCopias")->setText(QStringLiteral("2"));
    edit("edAvanco")->setText(QStringLiteral("5"));
    chamadas.clear();
    janela->BrsETQ().OnGravarLog = [this](const QString &line, bool &tratado) {
        tratado = true;
        if (line.startsWith(QLatin1String("- Finalizar")) || line.startsWith(QLatin1String("- Imprimir.")))
            chamadas << line.mid(2).trimmed();
    };
    clicar("bEtqBloco");
    EXPECT_EQ(chamadas, (QStringList{"FinalizarEtiqueta: Copias:2, AvancoEtq:5", "FinalizarEtiqueta: Copias:2, AvancoEtq:5",
                                     "FinalizarEtiqueta: Copias:2, AvancoEtq:5", "Imprimir. Copias:1, AvancoEtq:5"}));
    chamadas.clear();
    clicar("bEtqSimples");
    EXPECT_EQ(chamadas, (QStringList{"Imprimir. Copias:2, AvancoEtq:5", "FinalizarEtiqueta: Copias:2, AvancoEtq:5"}));
}

// A print whose activation fails shows the message and leaves the settings file unchanged.
TEST_F(WindowTest, FailedActivationLeavesTheFileUnchanged)
{
    janela = std::make_unique<TFConfiguracao>();
    clicar("bConfSalvar");
    const std::string antes = testsupport::readFile(labels::brisvaneIniPath());
    combo("cbPorta")->setCurrentText(dir.file("nao-existe/etiquetas.prn"));
    combo("cbModelo")->setCurrentIndex(etqZPLII);
    clicar("bEtqSimples");
    ASSERT_EQ(servicos.messages.size(), 1u);
    EXPECT_EQ(servicos.messages[0].icon, platform::ui::MessageIcon::Error);
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), antes);
}

// A file as port: the job is appended to the file.
TEST_F(WindowTest, FilePort)
{
    janela = std::make_unique<TFConfiguracao>();
    const QString arquivo = dir.file("etiquetas.prn");
    combo("cbPorta")->setCurrentText(arquivo);
    combo("cbModelo")->setCurrentIndex(etqZPLII);
    edit("edMargemEsquerda")->setText(QStringLiteral("0"));
    edit("eCopias")->setText(QStringLiteral("2"));
    edit("edAvanco")->setText(QStringLiteral("5"));
    clicar("bEtqSimples");
    EXPECT_TRUE(servicos.messages.empty()) << servicos.texts().join(' ').toStdString();
    EXPECT_EQ(testsupport::readFile(arquivo),
              testsupport::readFile(testsupport::dataPath("labels/test_prints/etiqueta_simples_zpl.prn")));
}

// Loading a picture: an empty name stops before the printer is touched; the picture kept in the window
// goes as a BMP stream; a PCX file keeps the name the writer makes of it.
TEST_F(WindowTest, LoadingAPicture)
{
    abrir(etqPpla);
    edit("edNomeImg")->setText(QString());
    clicar("bCarregarImg");
    EXPECT_EQ(servicos.texts(), QStringList{"Defina um nome para a Imagem"});
    EXPECT_EQ(sink.opens, 0);

    // From the stream: the kept logo, in BMP form, with no type chosen.
    servicos.messages.clear();
    edit("edNomeImg")->setText(QStringLiteral("Velmor"));
    clicar("bCarregarImg");
    ASSERT_EQ(sink.writes.size(), 1u) << servicos.texts().join(' ').toStdString();
    expectGolden(QStringLiteral("labels/test_prints/carregar_imagem_stream_ppla.prn"), sink.all());
    ASSERT_EQ(servicos.messages.size(), 1u);
    EXPECT_EQ(servicos.messages[0].text,
              "Imagem " + edit("edNomeImg")->text() + ", carregada na memória da Impressora");
    EXPECT_EQ(servicos.messages[0].icon, platform::ui::MessageIcon::Information);
    EXPECT_TRUE(servicos.dialogs.isEmpty());

    // From a file: logo.pcx keeps the name LOGOPCX.
    const QString pcx = dir.file("logo.pcx");
    QFile::copy(testsupport::dataPath("images/mono.pcx"), pcx);
    c<QRadioButton>("rbArquivo")->setChecked(true);
    QStringList filtros;
    servicos.answerDialog = [&](QDialog &d) {
        auto &dialogo = dynamic_cast<QFileDialog &>(d);
        filtros = dialogo.nameFilters();
        dialogo.selectFile(pcx);
        return int(QDialog::Accepted);
    };
    servicos.messages.clear();
    sink.writes.clear();
    clicar("bCarregarImg");
    EXPECT_EQ(servicos.dialogs, QStringList{"OpenPictureDialog1"});
    EXPECT_EQ(filtros, (QStringList{"PCX (*.pcx)", "BMP MonoCromático (*.bmp)"}));
    EXPECT_EQ(edit("edNomeImg")->text(), "LOGOPCX");
    EXPECT_EQ(servicos.texts(), QStringList{"Imagem LOGOPCX, carregada na memória da Impressora"});
    ASSERT_EQ(sink.writes.size(), 1u);
    expectGolden(QStringLiteral("labels/test_prints/carregar_imagem_arquivo_ppla.prn"), sink.all());
    // Qt shows no PCX: the picture stays empty, without a message.
    EXPECT_TRUE(janela->imagem().isNull());
    EXPECT_FALSE(janela->BrsETQ().Ativo());

    // Cancelled: nothing is loaded. PPLB offers only PCX files.
    combo("cbModelo")->setCurrentIndex(etqPplb);
    servicos.answerDialog = [&](QDialog &d) {
        filtros = dynamic_cast<QFileDialog &>(d).nameFilters();
        return int(QDialog::Rejected);
    };
    servicos.messages.clear();
    sink.writes.clear();
    clicar("bCarregarImg");
    EXPECT_EQ(filtros, QStringList{"PCX (*.pcx)"});
    EXPECT_TRUE(sink.writes.empty());
    EXPECT_TRUE(servicos.messages.empty());
}

// On ZPL II the kept picture, sent with no type, is stored as a GRF picture under the name the writer
// makes of the typed one.
TEST_F(WindowTest, ZplLoadsTheKeptPictureAsGrf)
{
    abrir(etqZPLII);
    clicar("bCarregarImg");
    EXPECT_EQ(servicos.texts(), QStringList{"Imagem VELMOR.GRF, carregada na memória da Impressora"});
    EXPECT_EQ(edit("edNomeImg")->text(), "VELMOR.GRF");
    ASSERT_EQ(sink.writes.size(), 1u);
    expectGolden(QStringLiteral("labels/test_prints/carregar_imagem_stream_zpl.prn"), sink.all());
    // Printing it names the stored picture.
    sink.writes.clear();
    clicar("bImprimirImagem");
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_NE(sink.writes[0].find("VELMOR.GRF"), std::string::npos);
}

// Replacing the global window deactivates the old one's printer first; the layouts then use the new one.
TEST_F(WindowTest, ReplacingTheGlobalWindow)
{
    auto *antiga = new TFConfiguracao;
    antiga->BrsETQ().Device().setPortFactory(sink.factory());
    antiga->cbPorta->setCurrentText(QStringLiteral("captura"));
    antiga->cbModelo->setCurrentIndex(etqZPLII);
    substituirFConfiguracao(antiga);
    ASSERT_EQ(FConfiguracao, antiga);
    FConfiguracao->ConfigurarBrsETQ();
    ASSERT_EQ(sink.opens, 1);
    ASSERT_EQ(sink.closes, 0);

    auto *nova = new TFConfiguracao;
    nova->BrsETQ().Device().setPortFactory(sink.factory());
    substituirFConfiguracao(nova);
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(FConfiguracao, nova);

    adicionar(linhas, {"1", "", 1.0, 1, "X", "UN"});
    nova->cbPorta->setCurrentText(QStringLiteral("captura"));
    nova->cbModelo->setCurrentIndex(etqTSPL);
    TImpressao impressao(*FConfiguracao, &linhas);
    impressao.Etiqueta(4);
    EXPECT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(nova->BrsETQ().Modelo(), etqTSPL);
    delete FConfiguracao;
    EXPECT_EQ(FConfiguracao, nullptr);
}

// A settings file holding a model out of the list, as edited by hand: the window shows no model and keeps the
// value in the file (its "Salvar" leaves that line as written), a test print is refused naming the file, the key
// and the value with nothing sent, and "Ler" says the same; a model chosen in the window is then what is stored
// and printed.
TEST_F(WindowTest, AValueOutOfItsSetIsKeptUntilAModelIsChosen)
{
    const std::string comNove = "[ETQ]\r\nPorta=captura\r\nModelo=9\r\nTemperatura=10\r\nMargemEsquerda=0\r\n"
                                "Velocidade=-1\r\nAvanco=\r\nDPI=0\r\nBackFeed=-1\r\nPaginaDeCodigo=2\r\nOrigem=-1\r\nMemoria=1\r\n";
    testsupport::writeFile(labels::brisvaneIniPath(), comNove);
    janela = std::make_unique<TFConfiguracao>();
    janela->BrsETQ().Device().setPortFactory(sink.factory());
    EXPECT_EQ(combo("cbModelo")->currentIndex(), -1);
    EXPECT_TRUE(servicos.messages.empty());

    clicar("bConfSalvar");
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), comNove);
    EXPECT_TRUE(servicos.messages.empty());

    const QString mensagem =
        QString::fromUtf8("Na seção [ETQ] do arquivo \"%1\", a chave \"Modelo\" tem o valor \"9\", que não é um dos "
                          "aceitos (0 = nenhuma linguagem: etiquetas pelos relatórios (etqNenhum), 1 = PPLA (etqPpla), "
                          "2 = PPLB (etqPplb), 3 = ZPL II (etqZPLII), 4 = EPL 2 (etqEpl2), 5 = ESC/Label (etqEscLabel), "
                          "6 = TSPL (etqTSPL)). Corrija o arquivo ou escolha o valor na janela \"Configuração\" (menu "
                          "\"Configurações\"); o arquivo não foi alterado.")
            .arg(labels::brisvaneIniPath());
    clicar("bEtqSimples");
    clicar("bConfLer");
    EXPECT_EQ(servicos.texts(), (QStringList{mensagem + QString::fromUtf8(" Nada foi enviado à impressora."), mensagem}));
    EXPECT_TRUE(sink.writes.empty());
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), comNove);

    servicos.messages.clear();
    combo("cbModelo")->setCurrentIndex(etqZPLII);
    clicar("bConfSalvar");
    std::string comTres = comNove;
    comTres.replace(comTres.find("Modelo=9"), 8, "Modelo=3");
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), comTres);
    clicar("bEtqSimples");
    EXPECT_TRUE(servicos.messages.empty()) << servicos.texts().join(' ').toStdString();
    EXPECT_FALSE(sink.writes.empty());
}

// A settings file that cannot be read: the window opens with its own defaults and no message; "Salvar" and a
// test print are refused naming the file, "Ler" says so, nothing is sent and the file stays as it was.
TEST_F(WindowTest, AFileThatCannotBeReadIsNeverWritten)
{
    const std::string utf32("\xFF\xFE\0\0[\0\0\0E\0\0\0T\0\0\0Q\0\0\0]\0\0\0", 24);
    testsupport::writeFile(labels::brisvaneIniPath(), utf32);
    janela = std::make_unique<TFConfiguracao>();
    janela->BrsETQ().Device().setPortFactory(sink.factory());
    EXPECT_EQ(combo("cbModelo")->currentText(), "etqPpla");
    EXPECT_TRUE(servicos.messages.empty());

    const QString mensagem = QString::fromUtf8("O arquivo \"%1\" não pôde ser lido (está em UTF-32, codificação que o "
                                               "programa não lê) e não foi alterado. Salve-o como texto UTF-8, ANSI ou "
                                               "Unicode (UTF-16) e tente de novo.")
                                 .arg(labels::brisvaneIniPath());
    combo("cbPorta")->setCurrentText(QStringLiteral("captura"));
    clicar("bConfSalvar");
    clicar("bEtqSimples");
    clicar("bConfLer");
    EXPECT_EQ(servicos.texts(), (QStringList{mensagem, mensagem + QString::fromUtf8(" Nada foi enviado à impressora."), mensagem}));
    EXPECT_TRUE(sink.writes.empty());
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), utf32);
}

namespace {

// The progress window as the program shows it (the standard one), with the messages still recorded.
class ProgressoReal : public testsupport::RecordingServices
{
public:
    std::unique_ptr<platform::ui::ProgressView> showProgress(QWidget *parent, const QString &caption) override
    {
        progressWindows << caption;
        return platform::ui::Services::showProgress(parent, caption);
    }
};

// Counts the paint events a widget gets.
class Pinturas : public QObject
{
public:
    int n = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        n += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// A test print and a picture load against a network printer that does not answer (its queue of connections is
// full, so our connection is never answered): the progress window shows while the print connects, the settings
// window is painted all the while, and Cancelar stops the print within two seconds of the click, with nothing
// sent and the settings file left as it was.
TEST_F(WindowTest, APrinterThatDoesNotAnswerShowsTheProgressWindowAndCancelarStopsIt)
{
    std::uint16_t porta = 0;
    const int impressora = testsupport::boundOnLoopback(porta, 0);
    ASSERT_GE(impressora, 0);
    ASSERT_EQ(::listen(impressora, 0), 0);
    // The one connection the queue holds, never taken: every later one is left unanswered.
    const int cheia = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(porta);
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(cheia, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco), 0);

    ProgressoReal servicosReais;
    janela = std::make_unique<TFConfiguracao>();
    const QString texto = QStringLiteral("TCP:127.0.0.1:%1").arg(porta);
    combo("cbPorta")->setCurrentText(texto);
    combo("cbModelo")->setCurrentIndex(etqZPLII);
    edit("edMargemEsquerda")->setText(QStringLiteral("0"));
    janela->show();
    Pinturas pinturas;
    janela->installEventFilter(&pinturas);
    QTimer repintar;
    repintar.setInterval(20);
    QObject::connect(&repintar, &QTimer::timeout, janela.get(), [&] { janela->update(); });

    for (const char *botao : {"bEtqSimples", "bCarregarImg"}) {
        SCOPED_TRACE(botao);
        servicosReais.messages.clear();
        servicosReais.progressWindows.clear();
        QElapsedTimer relogio;
        qint64 mostrada = -1, clique = -1;
        int pintadaAoMostrar = 0, pintadaAoClicar = 0;
        QString titulo;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *dialogo = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!dialogo || !dialogo->isVisible() || clique >= 0)
                return;
            if (mostrada < 0) {
                mostrada = relogio.elapsed();
                pintadaAoMostrar = pinturas.n;
                titulo = dialogo->windowTitle();
                return;
            }
            // The clerk waits a little, then clicks Cancelar.
            if (relogio.elapsed() - mostrada < 500)
                return;
            pintadaAoClicar = pinturas.n;
            clique = relogio.elapsed();
            dialogo->findChild<QPushButton *>(QStringLiteral("btnCancelar"))->click();
        });
        relogio.start();
        vigia.start();
        repintar.start();
        clicar(botao);
        const qint64 fim = relogio.elapsed();
        vigia.stop();
        repintar.stop();

        ASSERT_GE(mostrada, 0) << "no progress window showed";
        ASSERT_GE(clique, 0);
        EXPECT_EQ(titulo, c<QPushButton>(botao)->text());
        EXPECT_LT(fim - clique, 2000);
        // Painted while the print waited, at the pace it was asked for (every 20 ms over half a second).
        EXPECT_GE(pintadaAoClicar - pintadaAoMostrar, 5);
        EXPECT_EQ(servicosReais.texts(), QStringList{QStringLiteral("Impressão cancelada pelo usuário (porta %1)").arg(texto)});
        EXPECT_FALSE(janela->BrsETQ().Ativo());
        EXPECT_FALSE(QFile::exists(labels::brisvaneIniPath()));
    }
    ::close(cheia);
    ::close(impressora);
}

// "Salvar" with one setting changed rewrites that one line, keeping its own line end; every other line stays
// byte for byte: its spacing, quotes, the letter case of its key, a number written otherwise ("02", "Memoria=5"),
// its line end. For files in UTF-8, Windows-1252 and UTF-16, with LF, CR or CR LF. "Salvar" with nothing
// changed does not even replace the file.
TEST_F(WindowTest, SalvarRewritesOnlyTheLineThatChanged)
{
    const QStringList linhas = {QString::fromUtf8("; impressora da padaria: balcão, ração"),
                                QStringLiteral("[etq]"),
                                QStringLiteral("porta = TCP:10.0.0.5:9100"),
                                QStringLiteral("Modelo=\"3\""),
                                QStringLiteral("Temperatura=10"),
                                QStringLiteral("MargemEsquerda = 0"),
                                QStringLiteral("Velocidade='-1'"),
                                QStringLiteral("Avanco="),
                                QStringLiteral("DPI= 0"),
                                QStringLiteral("BackFeed=-1"),
                                QStringLiteral("PaginaDeCodigo=02"),
                                QStringLiteral("Origem=-1"),
                                QStringLiteral("MEMORIA=5")};
    const struct
    {
        const char *nome;
        std::string (*codificar)(const QString &);
    } codificacoes[] = {
        {"UTF-8", [](const QString &t) { return t.toStdString(); }},
        {"Windows-1252", [](const QString &t) { return t.toLatin1().toStdString(); }},
        {"UTF-16", [](const QString &t) { return testsupport::utf16File(t.toStdString()); }},
    };
    for (const auto &codificacao : codificacoes) {
        for (const char *fim : {"\n", "\r", "\r\n"}) {
            SCOPED_TRACE(testing::Message() << codificacao.nome << " " << QByteArray(fim).toHex().toStdString());
            auto arquivo = [&](const QString &temperatura) {
                QStringList l = linhas;
                l[4] = temperatura;
                return codificacao.codificar(l.join(QString::fromLatin1(fim)) + QString::fromLatin1(fim));
            };
            testsupport::writeFile(labels::brisvaneIniPath(), arquivo(QStringLiteral("Temperatura=10")));
            janela = std::make_unique<TFConfiguracao>();
            ASSERT_EQ(combo("cbPorta")->currentText(), "TCP:10.0.0.5:9100");
            ASSERT_EQ(combo("cbPagCodigo")->currentText(), "pce850");
            edit("edTemperatura")->setText(QStringLiteral("12"));
            clicar("bConfSalvar");
            EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), arquivo(QStringLiteral("Temperatura=12")));

            struct stat antes {};
            ASSERT_EQ(::stat(QFile::encodeName(labels::brisvaneIniPath()).constData(), &antes), 0);
            clicar("bConfSalvar");
            struct stat depois {};
            ASSERT_EQ(::stat(QFile::encodeName(labels::brisvaneIniPath()).constData(), &depois), 0);
            EXPECT_EQ(depois.st_ino, antes.st_ino);
            EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), arquivo(QStringLiteral("Temperatura=12")));
            EXPECT_TRUE(servicos.messages.empty());
        }
    }
}

// A test print, or a picture load, with "etqNenhum" chosen in the model list is refused before the port opens,
// saying where a model is chosen; nothing is sent and the file is not written.
TEST_F(WindowTest, ATestPrintWithoutAModelIsRefused)
{
    abrir(etqZPLII);
    clicar("bConfSalvar");
    const std::string salvo = testsupport::readFile(labels::brisvaneIniPath());
    combo("cbModelo")->setCurrentIndex(etqNenhum);
    clicar("bEtqSimples");
    clicar("bCarregarImg");
    const QString mensagem =
        QString::fromUtf8("Nenhum modelo de impressora de etiquetas foi escolhido: a lista \"Modelo:\" mostra \"etqNenhum\". "
                          "Escolha o modelo na lista \"Modelo:\" da janela \"Configuração\" (menu \"Configurações\") e "
                          "clique em \"Salvar\". Nada foi enviado à impressora.");
    EXPECT_EQ(servicos.texts(), (QStringList{mensagem, mensagem}));
    EXPECT_TRUE(sink.writes.empty());
    EXPECT_FALSE(janela->BrsETQ().Ativo());
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), salvo);
}

// "Salvar" with "etqNenhum" shown for a hand-written "Modelo=00" stores "0", the one text the shelf-label window
// takes for the report templates, as the refusal of a print with "00" tells the clerk.
TEST_F(WindowTest, SalvarWithoutAModelStoresTheZeroOfTheReports)
{
    testsupport::writeFile(labels::brisvaneIniPath(), "[ETQ]\r\nPorta=LPT1\r\nModelo=00\r\n");
    janela = std::make_unique<TFConfiguracao>();
    ASSERT_EQ(combo("cbModelo")->currentIndex(), int(etqNenhum));
    ASSERT_EQ(labels::lerModeloETQ(), "00");
    clicar("bConfSalvar");
    EXPECT_EQ(labels::lerModeloETQ(), "0");
    EXPECT_TRUE(servicos.messages.empty());
}
