/*
 * Shows a window of fixed size in which the user types a CNPJ that is checked and written to an
 * ini file, after which the program ends. The constructor builds the widgets and sets the
 * FTelaPrincipal global, which the destructor clears; a showing by the program itself runs
 * FormShow, which empties the edit. The Salvar button runs BtnOKClick, which takes the text from
 * textoCNPJ, has it checked, and either saves it and ends the program or leaves the window open
 * for another try.
 */
#include "config/TelaPrincipal.h"

#include "brisvane/artwork/Artwork.h"
#include "platform/paths.h"
#include "platform/ui/Guard.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/Services.h"
#include "platform/version.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TFTelaPrincipal *FTelaPrincipal = nullptr;

namespace {

// Serves both as the mask's blank in the constructor and as the character textoCNPJ turns into a
// space; the two must stay the same.
constexpr QChar Blank = u'_';

QFont fonte(const QString &family, int pixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel *rotulo(QWidget *parent, const QString &text, int pixels, bool bold, Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = platform::ui::plainLabel(text, parent);
    label->setFont(fonte(QStringLiteral("Tahoma"), pixels, bold));
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The waiting picture: an hourglass.
QPixmap ampulheta()
{
    QPixmap pix(48, 64);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(8, 4, 40, 4);
    p.drawLine(8, 60, 40, 60);
    const QPointF glass[] = {{12, 6}, {36, 6}, {26, 32}, {36, 58}, {12, 58}, {22, 32}};
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawPolygon(glass, int(std::size(glass)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0x8c, 0x28));
    const QPointF sand[] = {{16, 56}, {32, 56}, {24, 44}};
    p.drawPolygon(sand, int(std::size(sand)));
    return pix;
}

// The left panel paints the same background as Brisvane's upper area.
class PainelLateral : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Made anew at each paint from the current size, so no stored picture has to follow a resize.
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, artwork::background(size())); }
};

QLabel *figura(QWidget *parent, const QPixmap &pixmap)
{
    auto *label = platform::ui::plainLabel({}, parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TFTelaPrincipal::TFTelaPrincipal(QString executavel, QWidget *parent)
    : platform::ui::MainWindow(parent),
      m_executavel(executavel.isEmpty() ? platform::executablePath() : std::move(executavel))
{
    FTelaPrincipal = this;
    setObjectName(QStringLiteral("FTelaPrincipal"));
    setWindowTitle(QStringLiteral("Dalvix Sistemas"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(fonte(QStringLiteral("Tahoma"), 11, false));
    setFixedSize(942, 494);

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *lateral = new PainelLateral(central);
    lateral->setObjectName(QStringLiteral("pnlLateral"));
    lateral->setFixedWidth(185);
    QPalette branco = lateral->palette();
    // Child widgets take their palette from the panel, so this one setting turns the labels added
    // to it white on the dark background.
    branco.setColor(QPalette::WindowText, Qt::white);
    lateral->setPalette(branco);
    auto *left = new QVBoxLayout(lateral);
    left->addWidget(figura(lateral, artwork::logoBrisvane().scaledToWidth(165, Qt::SmoothTransformation)));
    left->addWidget(figura(lateral, artwork::logoVelmor().scaledToWidth(130, Qt::SmoothTransformation)));
    left->addStretch(1);
    left->addWidget(figura(lateral, ampulheta()));
    left->addWidget(rotulo(lateral, QStringLiteral("Gravando"), 24, true, Qt::AlignHCenter));
    QLabel *aguarde = rotulo(lateral, QStringLiteral("Aguarde terminar a instalação"), 13, false, Qt::AlignHCenter);
    aguarde->setWordWrap(true);
    left->addWidget(aguarde);
    left->addStretch(1);
    layout->addWidget(lateral);

    // Has no parent yet; the addLayout call near the end hands it to the central widget's layout,
    // which then owns it.
    auto *main = new QVBoxLayout;
    main->setContentsMargins(30, 20, 30, 24);
    QLabel *dalvix = rotulo(central, QStringLiteral("Dalvix Sistemas"), 35, true, Qt::AlignHCenter);
    QPalette vermelho = dalvix->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    dalvix->setPalette(vermelho);
    main->addWidget(dalvix);
    auto *grupo = new QGroupBox(central);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    auto *grupoLayout = new QVBoxLayout(grupo);
    lblBrisvaneVelmor = rotulo(grupo, QStringLiteral("Brisvane Velmor"), 16, true, Qt::AlignHCenter);
    lblBrisvaneVelmor->setObjectName(QStringLiteral("lblBrisvaneVelmor"));
    grupoLayout->addWidget(lblBrisvaneVelmor);
    main->addWidget(grupo);
    main->addStretch(1);

    main->addWidget(rotulo(central, QStringLiteral("Informe o CNPJ"), 16, true, Qt::AlignHCenter));
    EditCNPJ = new QLineEdit(central);
    EditCNPJ->setObjectName(QStringLiteral("EditCNPJ"));
    EditCNPJ->setFont(fonte(QStringLiteral("Tahoma"), 13, true));
    // Each 9 takes a digit, the points, slash and hyphen are fixed, and the part after the
    // semicolon is the blank shown for an empty position.
    EditCNPJ->setInputMask(QStringLiteral("99.999.999/9999-99;") + Blank);
    EditCNPJ->setFixedWidth(220);
    EditCNPJ->setAlignment(Qt::AlignCenter);
    auto *linha = new QHBoxLayout;
    linha->addStretch(1);
    linha->addWidget(EditCNPJ);
    linha->addStretch(1);
    main->addLayout(linha);
    main->addStretch(1);

    BtnOK = new QPushButton(QStringLiteral("Salvar"), central);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setFont(fonte(QStringLiteral("Tahoma"), 24, false));
    BtnOK->setMinimumWidth(160);
    BtnOK->setDefault(true);
    // An exception from BtnOKClick is caught by the guard instead of escaping into Qt's event
    // loop.
    platform::ui::connectGuarded(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BtnOK);
    botoes->addStretch(1);
    main->addLayout(botoes);
    layout->addLayout(main, 1);
    setCentralWidget(central);

    // The position is that of the top left corner, hence the subtraction of the window's own
    // middle: with a 1920 by 1040 area at the origin, (959, 519) less (470, 246) gives (489, 273).
    // Without a screen no position is set.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFTelaPrincipal::~TFTelaPrincipal()
{
    // A window created later has put its own pointer here, which must survive this one's
    // destruction.
    if (FTelaPrincipal == this)
        FTelaPrincipal = nullptr;
}

void TFTelaPrincipal::showEvent(QShowEvent *event)
{
    platform::ui::MainWindow::showEvent(event);
    // Only the program's own showing counts: the window system showing it again (after minimising, or once
    // more when it maps the window) must not empty what was typed.
    if (!event->spontaneous())
        platform::ui::guard(this, [this] { FormShow(); });
}

// Starts with an empty edit, not with a CNPJ saved earlier, and replaces the constructor's caption
// by one with the file's version.
void TFTelaPrincipal::FormShow()
{
    EditCNPJ->clear();
    setWindowTitle(QStringLiteral("Configurações do Sistema -  Versão: ")
                   + VersaoArquivo(m_executavel, QStringLiteral("V")));
    EditCNPJ->setFocus();
}

QString TFTelaPrincipal::textoCNPJ() const
{
    // displayText keeps the blanks that text would drop, so every digit stays at its fixed
    // position. With 12345 typed it gives 12.345.___/____-__, and the result is still 18
    // characters long, with spaces for the underscores.
    QString text = EditCNPJ->displayText();
    text.replace(Blank, u' ');
    return text;
}

void TFTelaPrincipal::BtnOKClick()
{
    // Read once, so that the string written is the very one checked; it goes into the file with
    // its points, slash and hyphen.
    const QString cnpj = textoCNPJ();
    AjustaFormatoData();
    // A digit position left blank makes the check raise its conversion error, which the guard shows; nothing
    // is written and the window stays.
    if (ValidaCNPJ(cnpj)) {
        GravaIni(ConexaoIni::ChaveCNPJ, cnpj, ConexaoIni::SecaoVelmor, ConexaoIni::Arquivo);
        // Written into the file the programs read; one beside it whose name differs only in letter case is
        // not, and the installer is told so.
        if (const QString aviso = platform::caseVariantsNotice({ConexaoIni::Arquivo}); !aviso.isEmpty())
            platform::ui::showMessage(this, aviso, platform::ui::MessageIcon::Warning);
        platform::ui::terminate();
        return;
    }
    platform::ui::showMessage(this, QStringLiteral("O CNPJ deve ser informado."));
    // Nothing has been written at this point. The edit keeps the rejected number, selected so that
    // typing replaces it.
    EditCNPJ->selectAll();
    EditCNPJ->setFocus();
}
