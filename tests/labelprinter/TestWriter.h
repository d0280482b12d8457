/*
 * Supplies two fake language writers and a label component that uses one of them, so tests can
 * compare whole command streams as plain text. One writer answers its start block commands from a
 * map the test fills, and the other spells the arguments it receives into its markers, which shows
 * what the component passed down. The component creates that second writer through its factory
 * override and sends finished jobs to an in-memory sink. The map is read at each call, so a test
 * may change it between commands.
 */
#pragma once
// A minimal writer for tests of the base class and the component: each command is a short marker, so
// streams can be compared byte for byte without a real printer language.
#include "labelprinter/BrsETQClass.h"

#include <map>
#include <string>

// The using declarations below republish base members, so a test can call them directly on the
// writer.
class TestWriter : public TBrsETQClass
{
public:
    explicit TestWriter(TBrsETQ *owner) : TBrsETQClass(owner) { FModeloStr = QStringLiteral("Teste"); }

    // Commands of the start block, by name; absent ones are empty.
    std::map<std::string, std::string> single;
    std::string get(const char *name) const
    {
        // Uses find because the method is const and a lookup must not add an entry. The keys are
        // short forms, not the method names: ComandoDeteccaoEtiqueta reads "Deteccao" and
        // ComandoLimparMemoria reads "Limpar".
        auto it = single.find(name);
        return it == single.end() ? std::string() : it->second;
    }
    using TBrsETQClass::AdicionarComando;
    using TBrsETQClass::ErroNaoImplementado;
    using TBrsETQClass::ValidarCopias;
    using TBrsETQClass::VerificarFormatoImagem;
    void setLimiteCopias(int n) { FLimiteCopias = n; }

    std::string ComandoAbertura() override { return get("Abertura"); }
    std::string ComandoBackFeed() override { return get("BackFeed"); }
    std::string ComandoDeteccaoEtiqueta() override { return get("Deteccao"); }
    std::string ComandoGuilhotina() override { return get("Guilhotina"); }
    std::string ComandoDimensoes() override { return get("Dimensoes"); }
    std::string ComandoUnidade() override { return get("Unidade"); }
    std::string ComandoTemperatura() override { return get("Temperatura"); }
    std::string ComandoPaginaDeCodigo() override { return get("Pagina"); }
    std::string ComandoResolucao() override { return get("Resolucao"); }
    std::string ComandoOrigemCoordenadas() override { return get("Origem"); }
    std::string ComandoVelocidade() override { return get("Velocidade"); }
    std::string ComandoLimparMemoria() override { return get("Limpar"); }
    std::string ComandoCopias(int n) override
    {
        // The base version runs first and its result is dropped; if it raises, no marker is
        // returned. Otherwise 3 copies give "Q3".
        TBrsETQClass::ComandoCopias(n);
        return "Q" + std::to_string(n);
    }
    std::string ComandoImprimir() override { return get("Imprimir"); }
    // Zero or a negative advance gives an empty string; 5 gives "AV5".
    std::string ComandoAvancarEtiqueta(int a) override { return a > 0 ? "AV" + std::to_string(a) : std::string(); }
};

// A writer shaped like a small real language, used by the component tests and the benchmark.
class MarkerWriter : public TBrsETQClass
{
public:
    explicit MarkerWriter(TBrsETQ *owner, const QString &nome = QStringLiteral("Marcador")) : TBrsETQClass(owner)
    {
        FModeloStr = nome;
        // Set here so that the ValidarCopias call in ComandoCopias works with a known limit.
        FLimiteCopias = 9999;
    }
    std::string ComandoAbertura() override { return "<L>"; }
    std::string ComandoTemperatura() override { return "D" + std::to_string(Temperatura); }
    std::string ComandoLimparMemoria() override { return "CLR"; }
    std::string ComandoCopias(int n) override
    {
        ValidarCopias(n);
        return "Q" + std::to_string(n);
    }
    std::string ComandoImprimir() override { return "</L>"; }
    std::string ComandoAvancarEtiqueta(int a) override { return a > 0 ? "AV" + std::to_string(a) : std::string(); }
    // Positions are written in dots, vertical before horizontal, while the multipliers and the
    // subtype stay as received. The reverse flag adds ",R" before the colon, and the text follows
    // it unescaped.
    std::string ComandoImprimirTexto(TBrsETQOrientacao o, const std::string &fonte, int mh, int mv, int v, int h,
                                     const std::string &texto, int sub, bool rev) override
    {
        return "T" + std::to_string(int(o)) + "," + fonte + "," + std::to_string(mh) + "," + std::to_string(mv) +
               "," + std::to_string(ConverterUnidade(etqDots, v)) + "," + std::to_string(ConverterUnidade(etqDots, h)) +
               "," + std::to_string(sub) + (rev ? ",R" : "") + ":" + texto;
    }
    std::string ConverterTipoBarras(TBrsTipoCodBarra t) override
    {
        // Kinds other than these two give an empty string, so EAN-13 and Code 128 are the ones
        // with a marker.
        return t == barEAN13 ? "E13" : t == barCODE128 ? "C128" : std::string();
    }
    // Only the position is converted to dots; altura and the bar widths appear exactly as the
    // caller gave them.
    std::string ComandoImprimirBarras(TBrsETQOrientacao o, const std::string &tipo, int larga, int fina, int v, int h,
                                      const std::string &texto, int altura, TBrsETQBarraExibeCodigo e) override
    {
        return "B" + std::to_string(int(o)) + "," + tipo + "," + std::to_string(larga) + "," + std::to_string(fina) +
               "," + std::to_string(ConverterUnidade(etqDots, v)) + "," + std::to_string(ConverterUnidade(etqDots, h)) +
               "," + std::to_string(altura) + "," + std::to_string(int(e)) + ":" + texto;
    }
    std::string ComandoImprimirQRCode(int v, int h, const std::string &texto, int m, int l, int t) override
    {
        // Unlike text and barcodes, the position is not converted, so the marker shows the raw
        // numbers received. Lines and images do the same.
        return "QR" + std::to_string(v) + "," + std::to_string(h) + "," + std::to_string(m) + "," +
               ConverterErrorLevel(l) + "," + std::to_string(t) + ":" + texto;
    }
    std::string ComandoImprimirLinha(int v, int h, int l, int a) override
    {
        return "LN" + std::to_string(v) + "," + std::to_string(h) + "," + std::to_string(l) + "," + std::to_string(a);
    }
    std::string ComandoImprimirCaixa(int v, int h, int l, int a, int ev, int eh, int c) override
    {
        // Position and size are converted to dots, but the two thicknesses and the corner value
        // are written unchanged.
        return "BX" + std::to_string(ConverterUnidade(etqDots, v)) + "," + std::to_string(ConverterUnidade(etqDots, h)) +
               "," + std::to_string(ConverterUnidade(etqDots, l)) + "," + std::to_string(ConverterUnidade(etqDots, a)) +
               "," + std::to_string(ev) + "," + std::to_string(eh) + "," + std::to_string(c);
    }
    std::string ComandoImprimirImagem(int m, int v, int h, const std::string &nome) override
    {
        return "IM" + std::to_string(m) + "," + std::to_string(v) + "," + std::to_string(h) + ":" + nome;
    }
    // The name is both input and output: the caller's string gains the prefix "IMG_", so later
    // commands can use the stored name. A 10-byte picture "x" of type "PCX" gives
    // "UP:IMG_x,PCX,10" and a line end, with ",F" before it when flipped. The size stands in for
    // the picture bytes.
    std::string ComandoCarregarImagem(MemoryStream &s, std::string &nome, bool flipped, const std::string &tipo) override
    {
        // Checked before the name is touched, so a format that raises leaves the caller's string
        // as it was.
        VerificarFormatoImagem(s, tipo);
        nome = "IMG_" + nome;
        return "UP:" + nome + "," + tipo + "," + std::to_string(s.size()) + (flipped ? ",F" : "") + "\r\n";
    }
    std::string ComandoApagarImagem(const std::string &nome) override { return "DEL:" + nome; }
    std::string ComandoGravaRFIDHexaDecimal(const std::string &v) override { return "RH:" + v; }
    std::string ComandoGravaRFIDASCII(const std::string &v) override { return "RA:" + v; }
};

// The component with the marker writer for every model that has a language (named after the model), and
// a capturing port: every job it sends is kept.
#include "labelprinter/BrsETQ.h"
#include "platform/device/CapturingPort.h"

class TestETQ : public TBrsETQ
{
public:
    TestETQ()
    {
        // The factory is installed before a model is chosen, and the sink already exists because
        // members are built before the constructor body. No port name is set here.
        Device().setPortFactory(sink.factory());
        // Called from this constructor rather than the base one because virtual calls reach the
        // CriarEscritor override only once the base is built.
        setModelo(etqPpla);
    }
    platform::device::CaptureSink sink;

protected:
    std::unique_ptr<TBrsETQClass> CriarEscritor(TBrsETQModelo value) override
    {
        // The model without a language, and values whose enumName is empty, keep the base
        // behaviour. The name is dereferenced, so enumName must not return null.
        if (value == etqNenhum || *enumName(value) == '\0')
            return TBrsETQ::CriarEscritor(value);
        return std::make_unique<MarkerWriter>(this, QString::fromLatin1(enumName(value)));
    }
};
