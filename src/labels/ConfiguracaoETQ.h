#pragma once
// The label printer settings: section "ETQ" of Brisvane.ini beside the executable, the values the settings
// window shows, and the preparation that every label print makes of the one label printer component.
// Nothing here needs a window: the settings window and the label layouts both call it.
#include "labelprinter/BrsETQ.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class IniFile;
}

namespace labels {

// The file every reader and writer of the label printer settings uses (the settings window, the layouts'
// model check, the shelf-label window's choice between printer and report templates): "Brisvane.ini" beside the
// executable, or the file there whose name differs from it only in letter case (platform::caseVariants()).
inline const QString NomeArquivoETQ = QStringLiteral("Brisvane.ini");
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

// A list key's list as the settings window shows it (the enumeration's members, in ordinal order), and the
// values the key takes with what each means, as the messages say it: "-1 = nenhum escolhido, 0 = 203 dpi
// (dpi203), ...".
QStringList itensDaLista(const QString &chave);
QString valoresAceitos(const QString &chave);

// Whether key `chave`, holding `noArquivo` in the file (nothing: the key is missing), already holds `valor` as
// the settings read it: the same text, or for the lists and "Memoria" the same number ("03" is 3, any number
// but 0 a checked box), except that "Modelo" is "0" only as written so (what the shelf-label window takes for
// the report templates). Its line then stays as it is.
bool mesmoValor(const QString &chave, const std::optional<QString> &noArquivo, const QString &valor);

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

// The settings file as the holder of a set of settings (the window's controls) last read or wrote it, byte for
// byte. The file may be edited by hand while the program runs; a print that finds it no longer so reads it
// again, so the edit is what prints and what is stored, never overwritten by settings read before it. The
// content decides, not the file's times or size: an edit made within the clock's granularity of the last write,
// or given back the old time by the tool that made it, keeps them.
//
// It also keeps what stops the file from being printed with: a file that could not be read at all (an encoding
// the reader does not know), or a list key ("Modelo", "DPI", "BackFeed", "PaginaDeCodigo", "Origem") holding
// something other than one of its list's indexes, or -1 where a list may stand without a selection. Such a
// value is read as a list without a selection, and stays in the file as written until the user chooses one.
class ArquivoETQ
{
public:
    // True when the file is not what was last read or written here (there, or missing, or other bytes), or when
    // nothing was recorded yet.
    bool mudou() const;
    void registrar(const platform::IniFile &ini);

    // Why settings `p`, taken from the file as recorded, cannot print: the file could not be read, or a key of
    // it held a value out of its set that `p` still holds as a list without a selection. "" when they can.
    QString recusa(const ParametrosETQ &p) const;
    // Whether key `chave` held a value out of its set as recorded and `p` still holds that list without a
    // selection: the key is then left in the file as written.
    bool mantido(const QString &chave, const ParametrosETQ &p) const;
    // Why settings `p` cannot print on a label printer: no language is chosen (the model list shows
    // "etqNenhum"), saying what the file recorded holds for "Modelo" (no key, an empty value, "0", "00") or that
    // it is the window's choice, and where to choose a model. "" when a language is chosen.
    QString semModelo(const ParametrosETQ &p) const;

private:
    bool m_registrado = false;
    bool m_existia = false;
    std::string m_bytes;
    QString m_ilegivel;                                  // the read error of a file that could not be read
    std::vector<std::pair<QString, QString>> m_invalidos; // list keys out of their set, with their text
    std::optional<QString> m_modelo;                      // key "Modelo" as recorded; nothing when missing
};

// Reads the settings file into `p`, each missing key taking the component's current value, each list key out
// of its set leaving its list without a selection (-1). Returns false and leaves `p` as it was when the file
// does not exist or cannot be read. `lido`, when given, records what was read (and what stops a print).
bool lerParametrosETQ(const TBrsETQ &etq, ParametrosETQ &p, ArquivoETQ *lido = nullptr);
// Writes the eleven keys, in their order, in one replacement of the file: a missing key is added, a changed one
// rewritten; a key whose value did not change (mesmoValor) and a key that `gravado` holds out of its set while
// `p` shows no choice for it keep their lines as written, and a file holding every value is not rewritten. A
// file that cannot be read is never written (FileError). `gravado`, when given, records the file as it then is.
void gravarParametrosETQ(const ParametrosETQ &p, ArquivoETQ *gravado = nullptr);

// The preparation of every print: refuses, before the component is touched (nothing sent, no port opened or
// file port created, the settings file left as it is), settings that `arquivo` says cannot print and settings
// without a printer language (ArquivoETQ::semModelo); drops
// whatever job a failed print left, deactivates the component, copies the settings into it (unit always
// millimetres), activates it, takes back the port text and model that the activation settled into `p`, then
// writes the settings file (recorded in `arquivo`, when given). When activation fails the file is not written.
// The caller first reads into `p` a file changed since it last read or wrote it (ArquivoETQ::mudou).
void configurarBrsETQ(TBrsETQ &etq, ParametrosETQ &p, ArquivoETQ *arquivo = nullptr);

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
// as the window is: its own defaults, then the settings file when it exists. `Parametros` plays the window's
// controls: a print reads into it the file changed by hand since it was last read or written.
class TConfiguracaoETQ : public ConfiguradorETQ
{
public:
    TConfiguracaoETQ();
    TBrsETQ &BrsETQ() override { return m_etq; }
    void ConfigurarBrsETQ() override;
    QString textoAvanco() const override { return Parametros.Avanco; }

    ParametrosETQ Parametros;

private:
    TBrsETQ m_etq;
    ArquivoETQ m_arquivo;
};

} // namespace labels
