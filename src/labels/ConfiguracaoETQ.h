#pragma once
// The label printer settings: section "ETQ" of Brisvane.ini beside the executable, the values the settings
// window shows, and the preparation that every label print makes of the one label printer component.
// Nothing here needs a window: the settings window and the label layouts both call it.
#include "labelprinter/BrsETQ.h"

#include <QString>
#include <QStringList>

namespace labels {

// The file every reader and writer of the label printer settings uses (the settings window, the layouts'
// model check, the shelf-label window's choice between printer and report templates).
QString brisvaneIniPath();
inline const QString SecaoETQ = QStringLiteral("ETQ");

// The eleven keys, in the order they are written.
namespace ChaveETQ {
inline const QString Porta = QStringLiteral("Porta");
inline const QString Modelo = QStringLiteral("Modelo");
inline const QString Temperatura = QStringLiteral("Temperatura");
inline const QString MargemEsquerda = QStringLiteral("MargemEsquerda");
inline const QString Velocidade = QStringLiteral("Velocidade");
inline const QString Avanco = QStringLiteral("Avanco");
inline const QString DPI = QStringLiteral("DPI");
inline const QString BackFeed = QStringLiteral("BackFeed");
inline const QString PaginaDeCodigo = QStringLiteral("PaginaDeCodigo");
inline const QString Origem = QStringLiteral("Origem");
inline const QString Memoria = QStringLiteral("Memoria");
} // namespace ChaveETQ

// Key "Modelo" of section "ETQ", read anew; "" when the file or key is missing. "0" means the report
// templates, "3" the ZPL II column of the layouts.
QString lerModeloETQ();

// The settings as the window's controls hold them. Lists hold their index (-1: nothing selected); the four
// edit texts are kept as typed and turned into numbers only when the component is configured. The member
// initialisers are the window's own state at creation.
struct ParametrosETQ
{
    QString Porta = QStringLiteral("LPT1");
    int Modelo = etqPpla;
    QString Temperatura = QStringLiteral("10");
    QString MargemEsquerda = QStringLiteral("10");
    QString Velocidade = QStringLiteral("-1");
    QString Avanco;
    int DPI = dpi203;
    int BackFeed = -1;
    int PaginaDeCodigo = pce850;
    int Origem = -1;
    bool Memoria = true;

    // What a missing key gives: the component's current values.
    static ParametrosETQ doComponente(const TBrsETQ &etq);
    bool operator==(const ParametrosETQ &) const = default;
};

// A number typed in an edit box, or `padrao` when the text is not a whole number.
int textoParaInteiro(const QString &texto, int padrao);

// Reads the settings file into `p`, each missing key taking the component's current value. Returns false
// and leaves `p` as it was when the file does not exist.
bool lerParametrosETQ(const TBrsETQ &etq, ParametrosETQ &p);
// Writes all eleven keys, in their order, in one replacement of the file.
void gravarParametrosETQ(const ParametrosETQ &p);

// The preparation of every print: drops whatever job a failed print left, deactivates the component, copies
// the settings into it (unit always millimetres), activates it, takes back the port text and model that the
// activation settled into `p`, then writes the settings file. When activation fails the file is not written.
void configurarBrsETQ(TBrsETQ &etq, ParametrosETQ &p);

// The ports offered in the settings window, in order: every USB label printer ("USB:" + name), every CUPS
// queue that takes raw jobs ("RAW:" + name), the first parallel port, a printer shared on this machine, a
// file, and a network printer on port 9100.
QStringList listaPortas(const TBrsDevice &device);

// What a label print needs of the settings window that FConfiguracao holds at that moment: its component,
// its preparation of the component and the text of its advance box.
class ConfiguradorETQ
{
public:
    virtual ~ConfiguradorETQ() = default;
    virtual TBrsETQ &BrsETQ() = 0;
    virtual void ConfigurarBrsETQ() = 0;
    virtual QString textoAvanco() const = 0;
};

// The settings and the component without a window, for programs and tests that print without one. Created
// as the window is: its own defaults, then the settings file when it exists.
class TConfiguracaoETQ : public ConfiguradorETQ
{
public:
    TConfiguracaoETQ();
    TBrsETQ &BrsETQ() override { return m_etq; }
    void ConfigurarBrsETQ() override { configurarBrsETQ(m_etq, Parametros); }
    QString textoAvanco() const override { return Parametros.Avanco; }

    ParametrosETQ Parametros;

private:
    TBrsETQ m_etq;
};

} // namespace labels
