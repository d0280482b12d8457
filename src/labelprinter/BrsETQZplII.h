#pragma once
// The ZPL II writer. Positions, sizes and thicknesses arrive in the writer's unit and become printer dots;
// font sizes, bar widths, QR module widths and image magnifications are already dots or factors.
//
// Every piece of user data that ends up in a field (texts, barcode and QR data, RFID values) goes through
// ComandoCampoTexto, which writes "\", "^", "~" and every byte outside 32..127 as a "\" hex escape under
// "^FH\", so a product name can never end the field or the label, nor start a command of its own.
#include "labelprinter/BrsETQClass.h"

#include <string>
#include <vector>

class TBrsETQZplII : public TBrsETQClass
{
public:
    explicit TBrsETQZplII(TBrsETQ *AOwner);

    std::string ComandoAbertura() override;
    std::string ComandoBackFeed() override;
    std::string ComandoGuilhotina() override;
    std::string ComandoUnidade() override;
    std::string ComandoTemperatura() override;
    std::string ComandoPaginaDeCodigo() override;
    std::string ComandoResolucao() override;
    std::string ComandoOrigemCoordenadas() override;
    std::string ComandoVelocidade() override;
    std::string TratarComandoAntesDeEnviar(const std::string &aCmd) override;
    std::string ComandoLimparMemoria() override;
    std::string ComandoCopias(int NumCopias) override;
    std::string ComandoImprimir() override;
    std::string ComandoAvancarEtiqueta(int aAvancoEtq) override;
    // The opening block of every label depends on the settings alone: built again only when one changed.
    std::string ComandosIniciarEtiqueta() override;
    std::string ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte, int aMultHorizontal,
                                     int aMultVertical, int aVertical, int aHorizontal, const std::string &aTexto,
                                     int aSubFonte, bool aImprimirReverso) override;
    std::string ConverterTipoBarras(TBrsTipoCodBarra TipoBarras) override;
    std::string ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras, int aBarraLarga,
                                      int aBarraFina, int aVertical, int aHorizontal, const std::string &aTexto,
                                      int aAlturaBarras, TBrsETQBarraExibeCodigo aExibeCodigo) override;
    std::string ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto, int aLarguraModulo,
                                      int aErrorLevel, int aTipo) override;
    std::string ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura) override;
    std::string ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura, int aEspVertical,
                                     int aEspHorizontal, int aCanto) override;
    std::string ComandoImprimirImagem(int aMultImagem, int aVertical, int aHorizontal,
                                      const std::string &aNomeImagem) override;
    std::string ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool aFlipped,
                                      const std::string &aTipo) override;
    std::string ComandoApagarImagem(const std::string &NomeImagem) override;
    std::string ComandoGravaRFIDHexaDecimal(const std::string &aValue) override;
    std::string ComandoGravaRFIDASCII(const std::string &aValue) override;
    // The printer reads field data in the code page that ^CI announces, so the text goes into that page:
    // 852 and 860 are announced as 850, 1250 as 1252.
    TBrsETQPaginaCodigo PaginaDeCodigoTexto() const override;

    // The same commands as ComandoImprimirTexto and ComandoImprimirBarras, written in place. Everything in
    // front of the field data depends on the element's position, font or bar settings and the unit alone,
    // so it is built once per distinct element and reused (labels repeat the same elements row after row).
    // A dialect that builds these commands in another way must override these too.
    void AnexarImprimirTexto(std::string &out, TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                             int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                             const std::string &aTexto, int aSubFonte, bool aImprimirReverso) override;
    void AnexarImprimirBarras(std::string &out, TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                              int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                              const std::string &aTexto, int aAlturaBarras,
                              TBrsETQBarraExibeCodigo aExibeCodigo) override;

    // Operations of this language that its dialects change piece by piece.
    virtual std::string ConverterPaginaDeCodigo(TBrsETQPaginaCodigo aPagina) const;                         // 31
    virtual std::string ComandoConfigBarras(int aBarraFina, int aBarraLarga, int aAlturaBarras);            // 32
    virtual std::string ComandoCoordenadas(int aVertical, int aHorizontal);                                // 33
    virtual std::string ComandoReverso(bool aImprimirReverso);                                              // 34
    virtual std::string ComandoFonte(const std::string &aFonte, int aMultVertical, int aMultHorizontal,
                                     TBrsETQOrientacao aOrientacao);                                        // 35
    virtual std::string ComandoCor();                                                                       // 36
    virtual std::string ComandoBarras(const std::string &aTipoBarras, TBrsETQOrientacao aOrientacao,
                                      int aAlturaBarras, TBrsETQBarraExibeCodigo aExibeCodigo);             // 37
    virtual std::string ComandoCaixa(int aAltura, int aLargura, int aEspessura, int aCanto);               // 38
    virtual std::string CalcularCRC(const std::string &aDados);                                            // 39

    // A monochrome bitmap as a ~DG upload of the printer's graphic format.
    std::string ComandoBMP2GRF(MemoryStream &aStream, const std::string &aNomeImagem, bool Inverter);

protected:
    // "^FD" + escaped data + "^FS", with "^FH\" in front when anything had to be escaped.
    static std::string ComandoCampoTexto(const std::string &aTexto);
    // The same appended to `out`, after the pieces `antes`.
    static void AnexarCampoTexto(std::string &out, const std::string &aTexto,
                                 std::initializer_list<std::string_view> antes = {});
    // The 8.3 name under which the printer stores an image: base name of ASCII letters and digits (at
    // most eight, upper case) and an extension of at most three, "BMP" stored as "GRF". aExtensao is the
    // caller's extension in, the one used out.
    static std::string NomeImagemZPL(const std::string &aNome, std::string &aExtensao);
    static std::string ValidarMultiplicadorImagem(int aMultImagem);
    // "R:" (RAM, cleared with the memory) when LimparMemoria, else "E:" (flash).
    std::string DispositivoMemoria() const;
    static std::string OrientacaoZPL(TBrsETQOrientacao aOrientacao);

private:
    // An element's command up to its colour (text) or around it (barcode: `antes` the colour, `depois` after),
    // for the arguments and the unit and resolution it was built with.
    struct PrefixoElemento
    {
        bool barras;
        int orientacao, a, b, vertical, horizontal, altura, extra;
        TBrsETQUnidade unidade;
        TBrsETQDPI dpi;
        const std::string *chaveNome; // a look-up's font or barcode kind
        std::string nome;             // the stored element's
        std::string antes, depois;
    };
    const PrefixoElemento *acharPrefixo(const PrefixoElemento &chave) const;
    const PrefixoElemento &guardarPrefixo(PrefixoElemento &&novo);
    std::vector<PrefixoElemento> m_prefixos;
    // The settings the last opening block was built with, and the block.
    struct Ajustes
    {
        bool limparMemoria, guilhotina;
        TBrsETQOrigem origem;
        TBrsETQDeteccaoEtiqueta deteccao;
        TBrsETQBackFeed backFeed;
        TBrsETQPaginaCodigo pagina;
        TBrsETQUnidade unidade;
        std::int32_t temperatura, velocidade;
        TBrsETQDPI dpi;
        int largura, altura, espaco, esquerda;
        bool operator==(const Ajustes &) const = default;
    };
    bool m_temAbertura = false;
    Ajustes m_ajustesAbertura{};
    std::string m_abertura;
    mutable size_t m_proximoPrefixo = 0; // where the next look starts
};
