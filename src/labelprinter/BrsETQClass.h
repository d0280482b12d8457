#pragma once
// Base class of every label-printer language writer. A writer turns one request (start a label, print a
// text, a barcode, a box, load an image, finish with copies) into the command text of its language and
// returns it; it never sends anything. The base class itself is the writer of the model without a
// language: its drawing requests fail with the "not implemented" message.
//
// Byte strings: every command is a std::string holding one byte per character, ready for the printer; an
// empty string means "no command". Text parameters (fonts, texts, image names, barcode kinds) are
// std::string too, in the host's ANSI code page (Windows-1252); the component has already re-encoded the
// texts of ImprimirTexto into the printer's code page, one byte per character.
#include "labelprinter/MemoryStream.h"
#include "platform/device/DeviceTypes.h"

#include <QString>
#include <cstdint>
#include <string>

class TBrsETQ;

// Enumerations: ordinals are stored in the label printer settings file, keep their order.
enum TBrsETQUnidade : int { etqMilimetros, etqPolegadas, etqDots, etqDecimoDeMilimetros };
enum TBrsETQDPI : int { dpi203, dpi300, dpi600 };
enum TBrsETQOrientacao : int { orNormal, or270, or180, or90 };
enum TBrsETQBarraExibeCodigo : int { becPadrao, becSIM, becNAO };
enum TBrsETQBackFeed : int { bfNone, bfOn, bfOff };
enum TBrsETQOrigem : int { ogNone, ogTop, ogBottom };
enum TBrsETQPaginaCodigo : int { pceNone, pce437, pce850, pce852, pce860, pce1250, pce1252 };
enum TBrsETQDeteccaoEtiqueta : int { mdeNone, mdeGap, mdeBlackMark };

// The member's name as declared ("etqDots", "or270", ...); "" for a value outside the enumeration.
const char *enumName(TBrsETQUnidade value);
const char *enumName(TBrsETQDPI value);
const char *enumName(TBrsETQOrientacao value);
const char *enumName(TBrsETQBarraExibeCodigo value);
const char *enumName(TBrsETQBackFeed value);
const char *enumName(TBrsETQOrigem value);
const char *enumName(TBrsETQPaginaCodigo value);
const char *enumName(TBrsETQDeteccaoEtiqueta value);

// Converts a measure between units, in double precision without rounding.
double ConverterMedida(TBrsETQUnidade UnidadeEntrada, TBrsETQUnidade UnidadeSaida, TBrsETQDPI DPI, double Valor);

// The label's size in the writer's unit; -1 means "not set".
class TBrsETQDimensoes
{
public:
    TBrsETQDimensoes() { Clear(); }
    void Clear() { Altura = EspacoEsquerda = EspacoEntreEtiquetas = Largura = -1; }

    std::int32_t Altura;
    std::int32_t EspacoEsquerda;
    std::int32_t EspacoEntreEtiquetas;
    std::int32_t Largura;
};

// One colour with opacity. R is bits 0-7 of Color, G bits 8-15, B bits 16-23.
class TBrsETQCor
{
public:
    TBrsETQCor() { Clear(); }
    void Clear()
    {
        setColor(0);
        m_opacidade = 0;
    }

    std::uint32_t Color() const { return m_color; }
    // Keeps bits 24-31 in Color, though they belong to no channel.
    void setColor(std::uint32_t value)
    {
        m_color = value;
        m_r = std::uint8_t(value & 0xFF);
        m_g = std::uint8_t((value >> 8) & 0xFF);
        m_b = std::uint8_t((value >> 16) & 0xFF);
    }
    std::uint8_t R() const { return m_r; }
    std::uint8_t G() const { return m_g; }
    std::uint8_t B() const { return m_b; }
    void setR(std::uint8_t v) { m_r = v; rebuild(); }
    void setG(std::uint8_t v) { m_g = v; rebuild(); }
    void setB(std::uint8_t v) { m_b = v; rebuild(); }
    // 0 transparent, 255 opaque.
    std::uint8_t Opacidade() const { return m_opacidade; }
    void setOpacidade(std::uint8_t v) { m_opacidade = v; }

private:
    void rebuild() { m_color = std::uint32_t(m_b) * 65536u + std::uint32_t(m_g) * 256u + m_r; }

    std::uint8_t m_b = 0;
    std::uint32_t m_color = 0;
    std::uint8_t m_g = 0;
    std::uint8_t m_opacidade = 0;
    std::uint8_t m_r = 0;
};

class TBrsETQClass
{
public:
    // Raises "Essa Classe deve ser instanciada por TBrsETQ" without an owning component.
    explicit TBrsETQClass(TBrsETQ *AOwner);
    virtual ~TBrsETQClass();
    TBrsETQClass(const TBrsETQClass &) = delete;
    TBrsETQClass &operator=(const TBrsETQClass &) = delete;

    // Settings: plain stores without validation; the component reads and writes them directly.
    bool LimparMemoria = true;
    TBrsETQOrigem Origem = ogNone;
    TBrsETQDeteccaoEtiqueta DeteccaoEtiqueta = mdeGap;
    TBrsETQBackFeed BackFeed = bfNone;
    bool Guilhotina = false;
    TBrsETQPaginaCodigo PaginaDeCodigo = pceNone;
    TBrsETQUnidade Unidade = etqDecimoDeMilimetros;
    std::int32_t Temperatura = 10;
    std::int32_t Velocidade = -1; // -1 keeps the printer's own speed
    TBrsETQDPI DPI = dpi203;
    std::int32_t Avanco = 0; // advance used when a finish asks for none
    // Whether the text, barcode and QR code commands take a text that looks already quoted as the caller's
    // own field (EPL 2: it starts with a double quote; TSPL: it holds the sequence \["]) and write it as it
    // is. Kept on for callers of the writer that build their own quoted fields; the component turns it off
    // for data, which must never be able to end or open a field.
    bool quotedTextAllowed = true;

    TBrsETQCor &CorFrente() { return m_corFrente; }
    TBrsETQCor &CorFundo() { return m_corFundo; }
    TBrsETQDimensoes &Dimensoes() { return m_dimensoes; }
    const TBrsETQCor &CorFrente() const { return m_corFrente; }
    const TBrsETQCor &CorFundo() const { return m_corFundo; }
    const TBrsETQDimensoes &Dimensoes() const { return m_dimensoes; }

    // Language name used in messages.
    const QString &ModeloStr() const { return FModeloStr; }
    std::int32_t LimiteCopias() const { return FLimiteCopias; }
    // Raises "NumCopias deve ser de 1 a " + LimiteCopias outside 1..LimiteCopias. Public so that a print of
    // many jobs can hold each job's copies against it before the first job is sent.
    void ValidarCopias(int NumCopias) const;
    TBrsETQ *Owner() const { return FOwner; }

    // Operations, in the order of the language writers' table of overrides.
    virtual int ConverterUnidade(TBrsETQUnidade UnidadeSaida, int Valor);                     // 0
    virtual std::string ComandoAbertura();                                                     // 1
    virtual std::string ComandoBackFeed();                                                     // 2
    virtual std::string ComandoDeteccaoEtiqueta();                                             // 3
    virtual std::string ComandoGuilhotina();                                                   // 4
    virtual std::string ComandoDimensoes();                                                    // 5
    virtual std::string ComandoUnidade();                                                      // 6
    virtual std::string ComandoTemperatura();                                                  // 7
    virtual std::string ComandoPaginaDeCodigo();                                               // 8
    virtual std::string ComandoResolucao();                                                    // 9
    virtual std::string ComandoOrigemCoordenadas();                                            // 10
    virtual std::string ComandoVelocidade();                                                   // 11
    virtual std::string ConverterErrorLevel(int ErrorLevel);                                   // 12
    virtual std::string TratarComandoAntesDeEnviar(const std::string &aCmd);                   // 13
    virtual std::string ComandoLimparMemoria();                                                // 14
    virtual std::string ComandoCopias(int NumCopias);                                          // 15
    virtual std::string ComandoImprimir();                                                     // 16
    virtual std::string ComandoAvancarEtiqueta(int aAvancoEtq);                                // 17
    virtual std::string ComandosIniciarEtiqueta();                                             // 18
    virtual std::string ComandosFinalizarEtiqueta(int NumCopias, int aAvancoEtq);              // 19
    virtual std::string ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                             int aMultHorizontal, int aMultVertical, int aVertical,
                                             int aHorizontal, const std::string &aTexto, int aSubFonte,
                                             bool aImprimirReverso);                           // 20
    virtual std::string ConverterTipoBarras(TBrsTipoCodBarra TipoBarras);                      // 21
    virtual std::string ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                                              int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                                              const std::string &aTexto, int aAlturaBarras,
                                              TBrsETQBarraExibeCodigo aExibeCodigo);           // 22
    virtual std::string ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto,
                                              int aLarguraModulo, int aErrorLevel, int aTipo); // 23
    virtual std::string ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura); // 24
    virtual std::string ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura,
                                             int aEspVertical, int aEspHorizontal, int aCanto); // 25
    virtual std::string ComandoImprimirImagem(int aMultImagem, int aVertical, int aHorizontal,
                                              const std::string &aNomeImagem);                 // 26
    virtual std::string ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool aFlipped,
                                              const std::string &aTipo);                       // 27
    virtual std::string ComandoApagarImagem(const std::string &NomeImagem);                    // 28
    virtual std::string ComandoGravaRFIDHexaDecimal(const std::string &aValue);                // 29
    virtual std::string ComandoGravaRFIDASCII(const std::string &aValue);                      // 30

    // The text and barcode commands appended to the job being built (`out`), as ComandoImprimirTexto and
    // ComandoImprimirBarras give them; a writer may build them in place instead of through a new string
    // for each element. On a failure `out` may hold part of the command: the component drops it.
    virtual void AnexarImprimirTexto(std::string &out, TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                     int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                                     const std::string &aTexto, int aSubFonte, bool aImprimirReverso)
    {
        out += ComandoImprimirTexto(aOrientacao, aFonte, aMultHorizontal, aMultVertical, aVertical, aHorizontal,
                                    aTexto, aSubFonte, aImprimirReverso);
    }
    virtual void AnexarImprimirBarras(std::string &out, TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                                      int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                                      const std::string &aTexto, int aAlturaBarras,
                                      TBrsETQBarraExibeCodigo aExibeCodigo)
    {
        out += ComandoImprimirBarras(aOrientacao, aTipoBarras, aBarraLarga, aBarraFina, aVertical, aHorizontal,
                                     aTexto, aAlturaBarras, aExibeCodigo);
    }

    // Where, in the finish block that ComandosFinalizarEtiqueta returned last, the command that prints the
    // label ends: ComandoImprimir's, or the copies command's in the languages where that one prints (EPL 2's
    // P, TSPL's PRINT); npos when the block prints nothing. A writer that overrides ComandosFinalizarEtiqueta
    // builds its block through the base one, which keeps this.
    std::size_t FimDoComandoImprimir() const { return FFimDoComandoImprimir; }
    // Whether the printer acts on a command once it has read the line end after it (the languages of command
    // lines: PPLA, EPL 2, TSPL), or as soon as its last byte came (ZPL II's ^XZ).
    bool ComandoTerminaNaLinha() const { return FComandoTerminaNaLinha; }

    // The code page into which the component converts the texts of ImprimirTexto: the one the writer
    // announces to the printer. Languages that announce the page they are given keep this.
    virtual TBrsETQPaginaCodigo PaginaDeCodigoTexto() const { return PaginaDeCodigo; }

protected:
    // Raises "Metodo: " + NomeMetodo + " não implementada em: " + ModeloStr.
    [[noreturn]] void ErroNaoImplementado(const QString &NomeMetodo) const;
    // Appends a command to a block: an empty command adds nothing; CR LF separates commands.
    static void AdicionarComando(const std::string &ACmd, std::string &ACmdList);
    // Checks that a stream holds a monochrome picture of the named format ("PCX", "PNG", "BMP", exact
    // case); any other format name is not checked. The stream's position is kept.
    static void VerificarFormatoImagem(MemoryStream &aStream, const std::string &aTipo);

    QString FModeloStr = QStringLiteral("Não Definida");
    TBrsETQ *FOwner = nullptr;
    std::int32_t FLimiteCopias = 999;
    bool FComandoTerminaNaLinha = true;

private:
    std::size_t FFimDoComandoImprimir = std::string::npos;
    TBrsETQCor m_corFrente;
    TBrsETQCor m_corFundo;
    TBrsETQDimensoes m_dimensoes;
};
