#include "labels/ui/UConfiguracao.h"

#include "labels/ImpressaoVigiada.h"
#include "labels/ImpressoesTeste.h"
#include "labels/ui/PrintProgressWindow.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/ui/Guard.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/Services.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TFConfiguracao *FConfiguracao = nullptr;

namespace {

// Number boxes take only the digits, backspace and Enter; every other typed character is dropped. Keys
// that type nothing (Tab and Esc, which move on or close, Delete and the arrows, which edit) still work.
// A box built with `aceitaSinal` also takes one minus sign in front, so that it can hold a negative value
// again once edited (the speed's -1 means the printer's own speed).
class SomenteNumeros : public QObject
{
public:
    explicit SomenteNumeros(QObject *parent, bool aceitaSinal = false) : QObject(parent), m_aceitaSinal(aceitaSinal) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            return false;
        default:
            break;
        }
        const QString text = key->text();
        if (text.isEmpty())
            return false; // navigation and other keys without a character
        const QChar c = text.at(0);
        if (m_aceitaSinal) {
            if (const auto *edit = qobject_cast<const QLineEdit *>(watched)) {
                if (c == u'-')
                    return !sinalNaFrente(*edit);
                // A digit never goes in front of the minus.
                if (c.isDigit() && restoDepois(*edit).contains(u'-'))
                    return true;
            }
        }
        const bool passa = (c >= u'0' && c <= u'9') || c == QChar(8) || c == QChar(13);
        return !passa;
    }

private:
    // Where the typed character lands and what stays around it: the selection is replaced, the cursor inserts.
    static int inicio(const QLineEdit &e) { return e.hasSelectedText() ? e.selectionStart() : e.cursorPosition(); }
    static QString restoDepois(const QLineEdit &e)
    {
        return e.text().mid(e.hasSelectedText() ? e.selectionEnd() : e.cursorPosition());
    }
    // A minus goes only at the very start, and only when none stays after it.
    static bool sinalNaFrente(const QLineEdit &e) { return inicio(e) == 0 && !restoDepois(e).contains(u'-'); }

    bool m_aceitaSinal;
};

template <typename Widget>
Widget *criar(QWidget *parent, const char *nome)
{
    auto *w = new Widget(parent);
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

QPushButton *botao(QWidget *parent, const char *nome, const QString &caption)
{
    auto *b = criar<QPushButton>(parent, nome);
    b->setText(caption);
    return b;
}

// The picture kept in the window: a 300 × 119 monochrome logo, as a Windows monochrome bitmap holds it
// (black is the first colour of the palette, white the second), which is what the writers expect of a BMP.
QImage logoVelmor()
{
    QImage img(300, 119, QImage::Format_Mono);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    img.fill(1);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 4));
    p.drawRoundedRect(QRect(4, 4, 291, 110), 18, 18);
    p.setBrush(Qt::black);
    p.drawEllipse(QRect(20, 30, 58, 58));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(46);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(90, 20, 200, 78), Qt::AlignCenter, QStringLiteral("Velmor"));
    p.end();
    return img;
}

} // namespace

TFConfiguracao::TFConfiguracao(QWidget *parent) : QDialog(parent), m_brsEtq(std::make_unique<TBrsETQ>())
{
    // The component as the window keeps it by design: port LPT1, origin at the top, inactive.
    m_brsEtq->setPorta(QStringLiteral("LPT1"));
    m_brsEtq->setOrigem(ogTop);
    montarJanela();
    platform::ui::guard(this, [this] { FormCreate(); });
}

TFConfiguracao::~TFConfiguracao()
{
    if (FConfiguracao == this)
        FConfiguracao = nullptr;
    try {
        m_brsEtq->Desativar();
    } catch (...) {
        // A port that fails to close must not keep the window alive.
    }
}

void TFConfiguracao::montarJanela()
{
    setObjectName(QStringLiteral("FConfiguracao"));
    setWindowTitle(QStringLiteral("Configuração"));
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPixelSize(11);
    setFont(fonte);
    setMinimumSize(740, 340);
    resize(740, 350);

    auto *somenteNumeros = new SomenteNumeros(this);
    auto numerico = [somenteNumeros](QLineEdit *e) { e->installEventFilter(somenteNumeros); };
    auto *numerosComSinal = new SomenteNumeros(this, true);
    auto rotulo = [](QWidget *parent, const QString &texto, QWidget *buddy) {
        auto *l = platform::ui::plainLabel(texto, parent);
        l->setBuddy(buddy);
        return l;
    };

    // Printer settings.
    auto *gbImpressora = criar<QGroupBox>(this, "GroupBox1");
    gbImpressora->setTitle(QStringLiteral("Configurações da Impressora"));
    gbImpressora->setFixedWidth(246);
    cbPorta = criar<QComboBox>(gbImpressora, "cbPorta");
    cbPorta->setEditable(true);
    cbModelo = criar<QComboBox>(gbImpressora, "cbModelo");
    edTemperatura = criar<QLineEdit>(gbImpressora, "edTemperatura");
    cbDPI = criar<QComboBox>(gbImpressora, "cbDPI");
    edMargemEsquerda = criar<QLineEdit>(gbImpressora, "edMargemEsquerda");
    edVelocidade = criar<QLineEdit>(gbImpressora, "edVelocidade");
    cbPagCodigo = criar<QComboBox>(gbImpressora, "cbPagCodigo");
    cbBackFeed = criar<QComboBox>(gbImpressora, "cbBackFeed");
    edAvanco = criar<QLineEdit>(gbImpressora, "edAvanco");
    cbOrigem = criar<QComboBox>(gbImpressora, "cbOrigem");
    ckMemoria = criar<QCheckBox>(gbImpressora, "ckMemoria");
    ckMemoria->setText(QStringLiteral("Limpar Memória"));
    bConfSalvar = botao(gbImpressora, "bConfSalvar", QStringLiteral("Salvar"));
    bConfLer = botao(gbImpressora, "bConfLer", QStringLiteral("Ler"));
    for (QLineEdit *e : {edTemperatura, edMargemEsquerda, edAvanco})
        numerico(e);
    edVelocidade->installEventFilter(numerosComSinal);

    auto *grade = new QGridLayout(gbImpressora);
    grade->addWidget(rotulo(gbImpressora, QStringLiteral("Porta:"), cbPorta), 0, 0, 1, 2);
    grade->addWidget(cbPorta, 1, 0, 1, 2);
    grade->addWidget(rotulo(gbImpressora, QStringLiteral("Modelo:"), cbModelo), 2, 0, 1, 2);
    grade->addWidget(cbModelo, 3, 0, 1, 2);
    const std::pair<QString, QWidget *> pares[][2] = {
        {{QStringLiteral("Temperatura:"), edTemperatura}, {QStringLiteral("DPI Impressora:"), cbDPI}},
        {{QStringLiteral("Margem Esquerda:"), edMargemEsquerda}, {QStringLiteral("Velocidade:"), edVelocidade}},
        {{QStringLiteral("Pag.codigo"), cbPagCodigo}, {QStringLiteral("BackFeed:"), cbBackFeed}},
        {{QStringLiteral("Avanço Etq:"), edAvanco}, {QStringLiteral("Origem:"), cbOrigem}},
    };
    int linha = 4;
    for (const auto &par : pares) {
        for (int col = 0; col < 2; ++col) {
            grade->addWidget(rotulo(gbImpressora, par[col].first, par[col].second), linha, col);
            grade->addWidget(par[col].second, linha + 1, col);
        }
        linha += 2;
    }
    grade->addWidget(ckMemoria, linha++, 0, 1, 2);
    grade->addWidget(bConfSalvar, linha, 0);
    grade->addWidget(bConfLer, linha, 1);

    // Picture.
    auto *gbImagem = criar<QGroupBox>(this, "GroupBox2");
    gbImagem->setTitle(QStringLiteral("Carregar Imagem"));
    Image1 = criar<QLabel>(gbImagem, "Image1");
    platform::ui::showLiterally(*Image1);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(230, 110);
    edNomeImg = criar<QLineEdit>(gbImagem, "edNomeImg");
    bCarregarImg = botao(gbImagem, "bCarregarImg", QStringLiteral("Carregar Imagem"));
    rbArquivo = criar<QRadioButton>(gbImagem, "rbArquivo");
    rbArquivo->setText(QStringLiteral("De um Arquivo"));
    rbStream = criar<QRadioButton>(gbImagem, "rbStream");
    rbStream->setText(QStringLiteral("De um Stream"));
    auto *colunaImagem = new QVBoxLayout(gbImagem);
    colunaImagem->addWidget(Image1, 1);
    colunaImagem->addWidget(rotulo(gbImagem, QStringLiteral("Nome Imagem Memória"), edNomeImg));
    colunaImagem->addWidget(edNomeImg);
    colunaImagem->addWidget(bCarregarImg);
    auto *fontes = new QHBoxLayout;
    fontes->addWidget(rbArquivo);
    fontes->addWidget(rbStream);
    colunaImagem->addLayout(fontes);

    // Test prints.
    auto *gbImpressao = criar<QGroupBox>(this, "GroupBox3");
    gbImpressao->setTitle(QStringLiteral("Impressão"));
    gbImpressao->setFixedWidth(185);
    eCopias = criar<QLineEdit>(gbImpressao, "eCopias");
    numerico(eCopias);
    bEtqSimples = botao(gbImpressao, "bEtqSimples", QStringLiteral("Etiqueta Simples"));
    bEtqCarreiras = botao(gbImpressao, "bEtqCarreiras", QStringLiteral("Etiqueta 2 Colunas"));
    bEtqBloco = botao(gbImpressao, "bEtqBloco", QStringLiteral("Bloco de Etiquetas"));
    bImprimirImagem = botao(gbImpressao, "bImprimirImagem", QStringLiteral("Imprimir Imagem"));
    bQRCode = botao(gbImpressao, "bQRCode", QStringLiteral("Imprimir QRCode"));
    auto *colunaImpressao = new QVBoxLayout(gbImpressao);
    colunaImpressao->addWidget(rotulo(gbImpressao, QStringLiteral("Nº Copias"), eCopias));
    colunaImpressao->addWidget(eCopias);
    for (QPushButton *b : {bEtqSimples, bEtqCarreiras, bEtqBloco, bImprimirImagem, bQRCode})
        colunaImpressao->addWidget(b);
    colunaImpressao->addStretch(1);

    auto *principal = new QHBoxLayout(this);
    principal->addWidget(gbImpressora);
    principal->addWidget(gbImagem, 1);
    principal->addWidget(gbImpressao);

    // Controls' contents at creation.
    edTemperatura->setText(QStringLiteral("10"));
    edMargemEsquerda->setText(QStringLiteral("10"));
    edVelocidade->setText(QStringLiteral("-1"));
    ckMemoria->setChecked(true);
    edNomeImg->setText(QStringLiteral("Velmor"));
    rbStream->setChecked(true);
    eCopias->setText(QStringLiteral("1"));
    setImagem(logoVelmor());

    using platform::ui::connectGuarded;
    connectGuarded(bConfSalvar, &QPushButton::clicked, this, [this] { bConfSalvarClick(); });
    connectGuarded(bConfLer, &QPushButton::clicked, this, [this] { bConfLerClick(); });
    connectGuarded(bEtqSimples, &QPushButton::clicked, this, [this] { bEtqSimplesClick(); });
    connectGuarded(bEtqCarreiras, &QPushButton::clicked, this, [this] { bEtqCarreirasClick(); });
    connectGuarded(bEtqBloco, &QPushButton::clicked, this, [this] { bEtqBlocoClick(); });
    connectGuarded(bImprimirImagem, &QPushButton::clicked, this, [this] { bImprimirImagemClick(); });
    connectGuarded(bQRCode, &QPushButton::clicked, this, [this] { bQRCodeClick(); });
    connectGuarded(bCarregarImg, &QPushButton::clicked, this, [this] { bCarregarImgClick(); });
    // Only a choice of the user changes the model this way; selections made by the program do not.
    connectGuarded(cbModelo, &QComboBox::activated, this, [this] { cbModeloChange(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFConfiguracao::FormCreate()
{
    using namespace labels;
    const std::pair<QComboBox *, const QString &> listas[] = {{cbModelo, ChaveETQ::Modelo},
                                                              {cbDPI, ChaveETQ::DPI},
                                                              {cbBackFeed, ChaveETQ::BackFeed},
                                                              {cbOrigem, ChaveETQ::Origem},
                                                              {cbPagCodigo, ChaveETQ::PaginaDeCodigo}};
    for (const auto &[lista, chave] : listas) {
        lista->clear();
        lista->addItems(itensDaLista(chave));
    }

    cbPorta->clear();
    cbPorta->addItems(labels::listaPortas(m_brsEtq->Device()));

    cbPagCodigo->setCurrentIndex(pce850);
    cbDPI->setCurrentIndex(dpi203);
    cbModelo->setCurrentIndex(etqPpla);
    cbPorta->setCurrentIndex(0);
    cbBackFeed->setCurrentIndex(-1);
    cbOrigem->setCurrentIndex(-1);
    LerParametros();
}

labels::ParametrosETQ TFConfiguracao::parametros() const
{
    labels::ParametrosETQ p;
    p.Porta = cbPorta->currentText();
    p.Modelo = cbModelo->currentIndex();
    p.Temperatura = edTemperatura->text();
    p.MargemEsquerda = edMargemEsquerda->text();
    p.Velocidade = edVelocidade->text();
    p.Avanco = edAvanco->text();
    p.DPI = cbDPI->currentIndex();
    p.BackFeed = cbBackFeed->currentIndex();
    p.PaginaDeCodigo = cbPagCodigo->currentIndex();
    p.Origem = cbOrigem->currentIndex();
    p.Memoria = ckMemoria->isChecked();
    return p;
}

void TFConfiguracao::mostrarParametros(const labels::ParametrosETQ &p)
{
    auto indice = [](QComboBox *cb, int i) { cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : -1); };
    cbPorta->setCurrentText(p.Porta);
    indice(cbModelo, p.Modelo);
    edTemperatura->setText(p.Temperatura);
    edMargemEsquerda->setText(p.MargemEsquerda);
    edVelocidade->setText(p.Velocidade);
    edAvanco->setText(p.Avanco);
    indice(cbDPI, p.DPI);
    indice(cbBackFeed, p.BackFeed);
    indice(cbPagCodigo, p.PaginaDeCodigo);
    indice(cbOrigem, p.Origem);
    ckMemoria->setChecked(p.Memoria);
}

void TFConfiguracao::LerParametros()
{
    labels::ParametrosETQ p = parametros();
    if (labels::lerParametrosETQ(*m_brsEtq, p, &m_arquivo))
        mostrarParametros(p);
}

void TFConfiguracao::GravarParametros()
{
    labels::gravarParametrosETQ(parametros(), &m_arquivo);
}

void TFConfiguracao::ConfigurarBrsETQ()
{
    // The file edited by hand since this window last read or wrote it is what prints: it goes into the
    // controls first, and the controls are what the printer gets and the file stores.
    if (m_arquivo.mudou())
        LerParametros();
    labels::ParametrosETQ p = parametros();
    labels::configurarBrsETQ(*m_brsEtq, p, &m_arquivo);
    // The activation may have settled another port text or, for a USB printer, another model.
    cbPorta->setCurrentText(p.Porta);
    cbModelo->setCurrentIndex(p.Modelo);
}

QString TFConfiguracao::textoAvanco() const
{
    return edAvanco->text();
}

namespace {
int copiasDe(const QLineEdit *e) { return labels::textoParaInteiro(e->text(), 1); }
int avancoDe(const QLineEdit *e) { return labels::textoParaInteiro(e->text(), 0); }
} // namespace

void TFConfiguracao::ImprimirEtiquetaComCopiasEAvanco()
{
    m_brsEtq->Imprimir(copiasDe(eCopias), avancoDe(edAvanco));
}

void TFConfiguracao::imprimirTeste(const QString &nome, const std::function<void(TBrsETQ &, int, int)> &imprimir)
{
    // Shown from the start: connecting to a printer that does not answer takes a while, and the clerk sees it and
    // may stop it, as in a label print.
    labels::ui::PrintProgressWindow progresso(this, nome);
    labels::imprimirTeste(*this, nome, imprimir, copiasDe(eCopias), &progresso);
}

void TFConfiguracao::bConfLerClick()
{
    LerParametros();
    // Asked for by the user: what keeps the file from printing is said now, not at the next print.
    if (const QString recusa = m_arquivo.recusa(parametros()); !recusa.isEmpty())
        throw platform::FileError(recusa);
}

void TFConfiguracao::bConfSalvarClick()
{
    GravarParametros();
}

void TFConfiguracao::bEtqSimplesClick()
{
    imprimirTeste(bEtqSimples->text(), labels::imprimirEtiquetaSimples);
}

void TFConfiguracao::bEtqCarreirasClick()
{
    imprimirTeste(bEtqCarreiras->text(), labels::imprimirEtiqueta2Colunas);
}

void TFConfiguracao::bEtqBlocoClick()
{
    imprimirTeste(bEtqBloco->text(), labels::imprimirBlocoDeEtiquetas);
}

void TFConfiguracao::bQRCodeClick()
{
    imprimirTeste(bQRCode->text(), labels::imprimirQRCodeTeste);
}

void TFConfiguracao::bImprimirImagemClick()
{
    const QString nome = edNomeImg->text();
    imprimirTeste(bImprimirImagem->text(), [&nome](TBrsETQ &etq, int copias, int avanco) { labels::imprimirImagemTeste(etq, nome, copias, avanco); });
}

void TFConfiguracao::cbModeloChange()
{
    edAvanco->setEnabled(cbModelo->currentIndex() == etqPpla);
    m_brsEtq->Desativar();
}

void TFConfiguracao::setImagem(const QImage &imagem)
{
    m_imagem = imagem;
    // Shown whole in the space the window gives it; the picture itself keeps its size.
    Image1->setPixmap(imagem.isNull() ? QPixmap()
                                      : QPixmap::fromImage(imagem).scaled(Image1->minimumSize(), Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation));
}

QString TFConfiguracao::escolherImagem()
{
    QString filtro;
    switch (m_brsEtq->Modelo()) {
    case etqPpla: filtro = QStringLiteral("PCX (*.pcx);;BMP MonoCromático (*.bmp)"); break;
    case etqPplb: filtro = QStringLiteral("PCX (*.pcx)"); break;
    default: filtro = QStringLiteral("PNG (*.png);;PCX (*.pcx);;BMP MonoCromático (*.bmp)"); break;
    }
    // Made on first use: the window lives for the whole run and is created while the program starts.
    if (!OpenPictureDialog1) {
        OpenPictureDialog1 = new QFileDialog(this);
        OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));
        OpenPictureDialog1->setOption(QFileDialog::DontUseNativeDialog);
        OpenPictureDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenPictureDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    }
    OpenPictureDialog1->setNameFilter(filtro);
    OpenPictureDialog1->setDirectory(platform::appDir());
    if (platform::ui::runModal(*OpenPictureDialog1) != QDialog::Accepted)
        return {};
    const QStringList escolhidos = OpenPictureDialog1->selectedFiles();
    if (escolhidos.isEmpty())
        return {};
    const QString arquivo = escolhidos.first();
    const QString sufixo = QFileInfo(arquivo).suffix();
    m_extensaoEscolhida = sufixo.isEmpty() ? QString() : QLatin1Char('.') + sufixo;
    return arquivo;
}

void TFConfiguracao::bCarregarImgClick()
{
    if (edNomeImg->text().isEmpty()) {
        platform::ui::showMessage(this, QStringLiteral("Defina um nome para a Imagem"));
        return;
    }
    // Each wait for the printer (connecting, then taking the picture) has the progress window, as a label print
    // has; the picture dialog comes between them, with none.
    {
        labels::ui::PrintProgressWindow progresso(this, bCarregarImg->text());
        labels::configurarVigiado(*this, &progresso);
    }
    QString nome = edNomeImg->text();
    QString arquivo;
    std::function<void(TBrsETQ &)> enviar;
    if (rbStream->isChecked()) {
        if (m_imagem.isNull()) {
            const QString escolhido = escolherImagem();
            if (!escolhido.isEmpty())
                setImagem(QImage(escolhido)); // a file that cannot be shown leaves the picture empty
        }
        enviar = [this, &nome](TBrsETQ &etq) {
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            if (!m_imagem.isNull())
                m_imagem.save(&buffer, "BMP");
            MemoryStream stream(std::string(bmp.constData(), size_t(bmp.size())));
            etq.CarregarImagem(stream, nome, true, m_extensaoEscolhida);
        };
    } else {
        arquivo = escolherImagem();
        if (!arquivo.isEmpty()) {
            nome = QFileInfo(arquivo).fileName();
            enviar = [&arquivo, &nome](TBrsETQ &etq) { etq.CarregarImagem(arquivo, nome, true); };
        }
    }
    if (enviar) {
        // The picture is in the printer's memory once the printer has taken every byte of it.
        {
            labels::ui::PrintProgressWindow progresso(this, bCarregarImg->text());
            labels::enviarVigiado(*m_brsEtq, &progresso, -1, enviar);
        }
        if (!arquivo.isEmpty())
            setImagem(QImage(arquivo));
        edNomeImg->setText(nome);
        platform::ui::showMessage(this,
                                  QStringLiteral("Imagem ") + nome + QStringLiteral(", carregada na memória da Impressora"),
                                  platform::ui::MessageIcon::Information);
    }
    m_brsEtq->Desativar();
}

void substituirFConfiguracao(TFConfiguracao *novo)
{
    TFConfiguracao *antigo = FConfiguracao;
    if (antigo == novo)
        return;
    if (antigo) {
        try {
            antigo->BrsETQ().Desativar();
        } catch (...) {
            // The old port is given up either way; the new window opens its own.
        }
    }
    FConfiguracao = novo;
    delete antigo;
}
