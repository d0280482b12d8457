#pragma once
// The label printer component: the caller picks a printer language (Modelo), sets the printer settings
// and the port, then describes labels (start, texts, barcodes, boxes, finish with copies) and prints. The
// commands of the job are collected in a list, asked of the current writer, and sent as one byte stream
// at Imprimir; image uploads and erasures are sent at once. Positions and sizes are in the writer's unit.
#include "labelprinter/BrsETQClass.h"
#include "labelprinter/BrsETQCmdList.h"
#include "labelprinter/CodePageText.h"
#include "labelprinter/LabelCount.h"
#include "platform/device/TBrsDevice.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Ordinals are stored in the settings file.
enum TBrsETQModelo : int { etqNenhum, etqPpla, etqPplb, etqZPLII, etqEpl2, etqEscLabel, etqTSPL };
const char *enumName(TBrsETQModelo value);

// The writer of a model: the one place that maps each printer language to its writer class. A model
// without a writer yet raises a clear error; any value outside the enumeration gets the base writer.
std::unique_ptr<TBrsETQClass> CriarEscritorETQ(TBrsETQModelo Modelo, TBrsETQ *Owner);

// Receives every log line; setting Tratado stops the line from going to the log file.
using TBrsGravarLog = std::function<void(const QString &ALogLine, bool &Tratado)>;

class TBrsETQ
{
public:
    TBrsETQ();
    virtual ~TBrsETQ();
    TBrsETQ(const TBrsETQ &) = delete;
    TBrsETQ &operator=(const TBrsETQ &) = delete;

    // Settings kept by the current writer.
    TBrsETQPaginaCodigo PaginaDeCodigo() const { return m_etq->PaginaDeCodigo; }
    void setPaginaDeCodigo(TBrsETQPaginaCodigo v) { m_etq->PaginaDeCodigo = v; }
    TBrsETQUnidade Unidade() const { return m_etq->Unidade; }
    void setUnidade(TBrsETQUnidade v) { m_etq->Unidade = v; }
    TBrsETQBackFeed BackFeed() const { return m_etq->BackFeed; }
    void setBackFeed(TBrsETQBackFeed v) { m_etq->BackFeed = v; }
    bool LimparMemoria() const { return m_etq->LimparMemoria; }
    void setLimparMemoria(bool v) { m_etq->LimparMemoria = v; }
    int Temperatura() const { return m_etq->Temperatura; }
    void setTemperatura(int v) { m_etq->Temperatura = v; }
    int Velocidade() const { return m_etq->Velocidade; }
    void setVelocidade(int v) { m_etq->Velocidade = v; }
    TBrsETQOrigem Origem() const { return m_etq->Origem; }
    void setOrigem(TBrsETQOrigem v) { m_etq->Origem = v; }
    TBrsETQDPI DPI() const { return m_etq->DPI; }
    void setDPI(TBrsETQDPI v) { m_etq->DPI = v; }
    int Avanco() const { return m_etq->Avanco; }
    void setAvanco(int v) { m_etq->Avanco = v; }
    bool Guilhotina() const { return m_etq->Guilhotina; }
    void setGuilhotina(bool v) { m_etq->Guilhotina = v; }
    TBrsETQDeteccaoEtiqueta DeteccaoEtiqueta() const { return m_etq->DeteccaoEtiqueta; }
    void setDeteccaoEtiqueta(TBrsETQDeteccaoEtiqueta v) { m_etq->DeteccaoEtiqueta = v; }

    TBrsETQModelo Modelo() const { return m_modelo; }
    // Replaces the writer; refused while active. Temperature, memory clearing, advance, unit, resolution
    // and speed carry over; the other settings return to the new writer's defaults.
    void setModelo(TBrsETQModelo value);

    // Whether the texts of ImprimirTexto, ImprimirBarras and ImprimirQRCode are fields the caller has already
    // quoted for the language (EPL 2: a text that starts with a double quote; TSPL: a text holding \["]), to be
    // written as they are. Off: every text is data (product names, units, codes from the ERP) and is quoted and
    // escaped whatever it holds, so no byte of it can end or open a field. Only a caller that writes its own
    // quoted fields turns it on.
    bool callerQuotesTexts() const { return m_callerQuotesTexts; }
    void setCallerQuotesTexts(bool v) { m_callerQuotesTexts = v; }

    int MargemEsquerda() const { return m_margemEsquerda; }
    void setMargemEsquerda(int v) { m_margemEsquerda = v; }
    const QString &ArqLOG() const { return m_arqLog; }
    void setArqLOG(const QString &fileName) { m_arqLog = fileName; }
    TBrsGravarLog OnGravarLog;

    QString Porta() const { return m_device->Porta(); }
    // Refused while active, also when the current port is empty and nothing was opened.
    void setPorta(const QString &porta);
    bool Ativo() const { return m_ativo; }
    void setAtivo(bool v) { v ? Ativar() : Desativar(); }

    TBrsDevice &Device() { return *m_device; }
    TBrsETQClass &ETQ() { return *m_etq; }
    const TBrsETQCmdList &ListaCmd() const { return m_listaCmd; }
    const QString &ModeloStr() const { return m_etq->ModeloStr(); }
    bool EtqFinalizada() const { return m_etqFinalizada; }
    bool EtqInicializada() const { return m_etqInicializada; }

    void Ativar();
    void Desativar();
    // Logs a line (made readable when Traduz: control bytes become "[CR]", "[LF]", "[27]", ...).
    void GravarLog(std::string_view aString, bool Traduz = false);

    void IniciarEtiqueta();
    void FinalizarEtiqueta(int Copias = 1, int AvancoEtq = 0);
    void Imprimir(int Copias = 1, int AvancoEtq = 0);

    // A print: every job that Imprimir sends between beginPrint and endPrint, and every picture load or
    // erasure, reaches the printer as one whole (one job of a CUPS queue, one connection to a network
    // printer), done only when the printer has taken all of it. `monitor` (not owned) is told how far it is,
    // in labels of `labels` (the whole print's) as the caller counts them with nextJobLabels, and may stop it. A
    // print that fails or is stopped is abandoned at once; its message says how much of it the printer took.
    // Without beginPrint, the first send starts a print that Desativar ends.
    void beginPrint(platform::device::PrintMonitor *monitor = nullptr, long long labels = -1);
    // The job that the next Imprimir sends carries `n` labels of the print, shared among its labels' print
    // commands in order. Without it, each print command counts the labels it prints: its copies.
    void nextJobLabels(long long n) { m_etiquetasDoProximo = n; }
    // The label being built (open, or finished and not yet followed by another) is `n` labels of the print as
    // the caller counts them (a label of several tags filled across rows), whatever its copies. A label counts
    // once the printer has read its print command.
    void thisLabelCounts(long long n) { m_etiquetasDaEtiqueta = n; }
    void endPrint();
    void abortPrint() noexcept;
    // The job as Imprimir would send it, with CR LF line ends, in Base64; nothing is sent.
    std::string GerarStreamBase64(int Copias = 1, int AvancoEtq = 0);

    void ImprimirTexto(TBrsETQOrientacao Orientacao, int Fonte, int MultiplicadorH, int MultiplicadorV,
                       int Vertical, int Horizontal, const QString &Texto, int SubFonte = 0,
                       bool ImprimirReverso = false);
    void ImprimirTexto(TBrsETQOrientacao Orientacao, const QString &Fonte, int MultiplicadorH,
                       int MultiplicadorV, int Vertical, int Horizontal, const QString &Texto, int SubFonte = 0,
                       bool ImprimirReverso = false);
    void ImprimirBarras(TBrsETQOrientacao Orientacao, TBrsTipoCodBarra TipoBarras, int LarguraBarraLarga,
                        int LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                        int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo = becPadrao);
    void ImprimirBarras(TBrsETQOrientacao Orientacao, const QString &TipoBarras, int LarguraBarraLarga,
                        int LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                        int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo = becPadrao);
    void ImprimirBarras(TBrsETQOrientacao Orientacao, const QString &TipoBarras, const QString &LarguraBarraLarga,
                        const QString &LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                        int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo = becPadrao);
    void ImprimirQRCode(int Vertical, int Horizontal, const QString &Texto, int LarguraModulo, int ErrorLevel,
                        int Tipo);
    void ImprimirLinha(int Vertical, int Horizontal, int Largura, int Altura);
    void ImprimirCaixa(int Vertical, int Horizontal, int Largura, int Altura, int EspessuraVertical,
                       int EspessuraHorizontal, int Canto = 0);
    void ImprimirImagem(int MultiplicadorImagem, int Vertical, int Horizontal, const QString &NomeImagem);
    void ComandoGravaRFIDHexaDecimal(const QString &aValue);
    void ComandoGravaRFIDASCII(const QString &aValue);

    void CarregarImagem(MemoryStream &aStream, QString &NomeImagem, bool Flipped, const QString &Tipo);
    // Tipo is the file's extension with its dot (".bmp").
    void CarregarImagem(const QString &ArquivoImagem, QString &NomeImagem, bool Flipped);
    void ApagarImagem(const QString &NomeImagem);

    void DefinirCor(std::uint32_t FrenteCor, std::uint8_t FrenteOpacidade, std::uint32_t FundoCor,
                    std::uint8_t FundoOpacidade);
    void DefinirCor(std::uint8_t FrenteR, std::uint8_t FrenteG, std::uint8_t FrenteB, std::uint8_t FrenteOpacidade,
                    std::uint8_t FundoR, std::uint8_t FundoG, std::uint8_t FundoB, std::uint8_t FundoOpacidade);
    void DefinirCorPadrao();
    void DefinirDimensoes(int Largura, int Altura, int EspacoEntreEtiquetas, int EspacoEsquerda);

    // A component of the same language and settings as this one, without port or log, never active: requests
    // tried on it tell whether this one would take them, and leave this one's job and writer as they were.
    std::unique_ptr<TBrsETQ> CopiaDeProva() const;

    // Drops the job being built and returns to the idle label state, so a label print that failed half way
    // leaves nothing behind for the next one. Every label print starts with it.
    void discardJob();

    // The text of ImprimirTexto in the printer's code page, or folded to printable ASCII with pceNone.
    std::string AjustarTextoPaginaDeCodigo(const QString &Texto) const;
    // The same into `bytes` (replacing what it held).
    void AjustarTextoPaginaDeCodigo(const QString &Texto, std::string &bytes) const;

protected:
    // The writer of a model; CriarEscritorETQ unless a test supplies its own writers.
    virtual std::unique_ptr<TBrsETQClass> CriarEscritor(TBrsETQModelo value) { return CriarEscritorETQ(value, this); }

private:
    bool logAtivo() const { return OnGravarLog || !m_arqLog.isEmpty(); }
    void AtivarSeNecessario();
    // The horizontal position plus the left margin; a sum beyond the integer range is refused.
    int comMargem(int Horizontal) const;
    // The requests with their font and barcode kind already in host bytes.
    void imprimirTexto(TBrsETQOrientacao Orientacao, const std::string &Fonte, int MultiplicadorH, int MultiplicadorV,
                       int Vertical, int Horizontal, const QString &Texto, int SubFonte, bool ImprimirReverso);
    void imprimirBarras(TBrsETQOrientacao Orientacao, const std::string &TipoBarras, int LarguraBarraLarga,
                        int LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto, int AlturaCodBarras,
                        TBrsETQBarraExibeCodigo ExibeCodigo);
    void trocarEscritor(TBrsETQModelo value, bool carregarTudo);
    std::string montarJob(const char *logPrefix, int Copias, int AvancoEtq);
    // The finish block of the label finished, marking where its print command ends.
    void adicionarFinalizacao();
    void enviarDireto(const std::string &cmd);
    // Runs a call that reaches the port; a print it stops is told in labels when the caller counts them.
    template <typename Call>
    void naPorta(Call &&call);
    void contarEtiquetasRecebidas(platform::device::PrintProgress &p) const;

    // Where the labels of the print end in its bytes.
    labelprinter::PrintLabels m_marcas;
    long long m_etiquetasDaImpressao = -1;
    long long m_etiquetasDoProximo = -1; // below 0: not told
    long long m_etiquetasDaEtiqueta = -1; // below 0: its copies

    int m_margemEsquerda = 0;
    bool m_callerQuotesTexts = false;
    bool m_etqFinalizada = false;
    bool m_etqInicializada = false;
    int m_copias = 1;
    int m_avancoEtq = 0;
    TBrsETQModelo m_modelo = etqNenhum;
    TBrsETQCmdList m_listaCmd;
    std::unique_ptr<TBrsDevice> m_device;
    std::unique_ptr<TBrsETQClass> m_etq;
    QString m_arqLog;
    bool m_ativo = false;
    // Reused for the bytes of each drawn text, so drawing an element allocates nothing once warm.
    std::string m_fonte, m_texto;
};
