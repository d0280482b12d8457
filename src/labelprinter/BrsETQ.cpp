/*
 * Builds label printer jobs: each drawing request adds the left margin where it has a horizontal
 * position, asks the current writer for the command bytes and gathers them in one list.
 * IniciarEtiqueta and FinalizarEtiqueta move a small label state that montarJob completes;
 * Imprimir then sends the assembled bytes, GerarStreamBase64 encodes them, and both drop the job
 * afterwards, also on failure. Picture loads and erasures skip the list and go straight to the
 * port. Calls that reach the port during a print run through naPorta, which restates a failure in
 * labels. Ativar may swap the writer after probing the port, so it belongs before the first
 * drawing request, as happens when a job begins with IniciarEtiqueta.
 */
#include "labelprinter/BrsETQ.h"

#include "labelprinter/LogText.h"

#include "platform/codepage.h"
#include "platform/device/PrintCounts.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

std::string toAnsi(const QString &s) { return platform::toAnsi(s); }

// The same into `out`, reusing its storage; texts of ASCII alone (nearly every font name and barcode)
// need no table.
void toAnsi(const QString &s, std::string &out)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    out.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        // One character outside ASCII discards the partial copy and converts the whole text again:
        // with "Maçã" the loop copies "Ma", meets ç (0xE7) and leaves the work to the code page
        // conversion.
        if (src[i] >= 0x80) {
            out = platform::toAnsi(s);
            return;
        }
        out[size_t(i)] = char(src[i]);
    }
}

const char *boolText(bool b) { return b ? "True" : "False"; }

std::string num(long long v) { return std::to_string(v); }

// Bar widths given as text: digits give their value, any other text the code of its first character,
// upper-cased, minus 55 ("A" 10, "Z" 35); an empty text gives 10.
int TextoParaLarguraBarra(const QString &texto)
{
    if (texto.isEmpty())
        return 10;
    bool digits = true;
    for (QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            digits = false;
            break;
        }
    if (digits) {
        bool ok = false;
        const int v = texto.toInt(&ok);
        // Digits alone can still fail: "99999999999" is beyond the int range and is refused here
        // instead of turning into a width of 0.
        if (!ok)
            throw platform::Exception(QStringLiteral("Largura de barra inválida: ") + texto);
        return v;
    }
    return int(texto.at(0).toUpper().unicode()) - 55;
}

// Six is the minimum number of digits, not the maximum: 0xFF gives "0000FF", while a value above
// 0xFFFFFF prints up to eight digits, which the buffer still holds.
std::string hex6(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", v);
    return buf;
}

} // namespace

// The table follows the ordinals of TBrsETQModelo, so a new model needs its name at the same
// position and a higher bound. A value outside the range gives an empty text, which matters
// because Ativar logs a model number taken directly from the USB probe.
const char *enumName(TBrsETQModelo v)
{
    static const char *const n[] = {"etqNenhum", "etqPpla", "etqPplb", "etqZPLII", "etqEpl2", "etqEscLabel", "etqTSPL"};
    return int(v) >= 0 && int(v) < 7 ? n[v] : "";
}

// The first writer comes from the free function CriarEscritorETQ: a virtual call to CriarEscritor
// from a constructor would not reach the override of a derived class.
TBrsETQ::TBrsETQ() : m_device(std::make_unique<TBrsDevice>()), m_etq(CriarEscritorETQ(etqNenhum, this))
{
    // The default port is not empty, so activating a fresh component probes and opens this port
    // unless setPorta changed it first.
    m_device->setPorta(QStringLiteral("LPT1"));
    m_device->setTimeOut(1000);
    m_device->TipoHardwareUSB = htLabelPrinter;
}

TBrsETQ::~TBrsETQ()
{
    try {
        Desativar();
    } catch (...) {
        // A port that fails to close must not stop the component from going away.
    }
}

void TBrsETQ::setModelo(TBrsETQModelo value)
{
    if (logAtivo())
        GravarLog(std::string("- SetModelo. ") + enumName(value));
    // The comparison stands before the active check, so assigning the model already in use is
    // accepted at any time; only a real change is refused while active.
    if (value == m_modelo)
        return;
    if (m_ativo)
        throw platform::Exception(QStringLiteral("Não é possível mudar o Modelo com BrsETQ Ativo"));
    trocarEscritor(value, false);
}

namespace {

// The settings of writer `old` that `novo` takes over: those a change of model keeps, or all of them.
void copiarAjustes(TBrsETQClass &novo, const TBrsETQClass &old, bool carregarTudo)
{
    novo.Temperatura = old.Temperatura;
    novo.LimparMemoria = old.LimparMemoria;
    novo.Avanco = old.Avanco;
    novo.Unidade = old.Unidade;
    novo.DPI = old.DPI;
    novo.Velocidade = old.Velocidade;
    if (carregarTudo) {
        // A model found by the USB probe replaces the writer behind the caller's back: keep everything
        // the caller set, not only the settings a deliberate model change keeps.
        novo.PaginaDeCodigo = old.PaginaDeCodigo;
        novo.BackFeed = old.BackFeed;
        novo.Origem = old.Origem;
        novo.Guilhotina = old.Guilhotina;
        novo.DeteccaoEtiqueta = old.DeteccaoEtiqueta;
        // These accessors return references, so the assignments write into the new writer's own
        // colours and dimensions.
        novo.CorFrente() = old.CorFrente();
        novo.CorFundo() = old.CorFundo();
        novo.Dimensoes() = old.Dimensoes();
    }
}

} // namespace

// The new writer is created and filled while the old one still exists, because the settings are
// read from it. If creation throws, m_etq and m_modelo keep their old values; on success the two
// change together. There is no active check here: setModelo does its own, and Ativar calls this
// before it sets m_ativo.
void TBrsETQ::trocarEscritor(TBrsETQModelo value, bool carregarTudo)
{
    std::unique_ptr<TBrsETQClass> novo = CriarEscritor(value);
    copiarAjustes(*novo, *m_etq, carregarTudo);
    m_etq = std::move(novo);
    m_modelo = value;
}

std::unique_ptr<TBrsETQ> TBrsETQ::CopiaDeProva() const
{
    auto prova = std::make_unique<TBrsETQ>();
    // The constructor gave the copy a default port. Emptying it means that an activation of the
    // copy, which IniciarEtiqueta or a job would trigger, neither probes nor opens a device.
    prova->m_device->setPorta(QString());
    // The writer gets the copy as its owner, not this component, and is made without asking
    // CriarEscritor, so an override of that method has no effect on the copy.
    prova->m_etq = CriarEscritorETQ(m_modelo, prova.get());
    copiarAjustes(*prova->m_etq, *m_etq, true);
    prova->m_modelo = m_modelo;
    prova->m_margemEsquerda = m_margemEsquerda;
    prova->m_callerQuotesTexts = m_callerQuotesTexts;
    return prova;
}

void TBrsETQ::setPorta(const QString &porta)
{
    // Setting the port that is already in use passes even while active, since nothing changes.
    if (m_ativo && porta != Porta())
        throw platform::device::DeviceError(QStringLiteral("Não é possível mudar a Porta com o Dispositivo Ativo (porta ") +
                                            Porta() + QLatin1Char(')'));
    m_device->setPorta(porta);
}

// Order matters: the port is probed first, the writer is swapped if the probe names another
// language, then the device is opened, and m_ativo is set last. An exception on the way leaves the
// component inactive, so the next call tries everything again.
void TBrsETQ::Ativar()
{
    if (m_ativo)
        return;
    if (logAtivo()) {
        const std::string line(80, '-');
        GravarLog("\r\n" + line + "\r\nATIVAR - " +
                  toAnsi(platform::formatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss:zzz"), platform::now())) +
                  " - Modelo: " + toAnsi(ModeloStr()) + " - Porta: " + toAnsi(Porta()) + " - Device: " +
                  toAnsi(m_device->DeviceToString()) + "\r\n" + line + "\r\n");
    }
    // An empty port activates the component without touching a device, which is enough to build a
    // job for GerarStreamBase64.
    if (!Porta().isEmpty()) {
        // Both values are preset so that a probe that leaves them alone passes the checks below
        // and keeps the model the caller chose.
        THardwareType tipo = htLabelPrinter;
        int protocolo = 0;
        m_device->DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
        // A device of unknown kind is let through; only one recognised as something other than a
        // label printer is refused.
        if (tipo != htUnknown && tipo != htLabelPrinter)
            throw platform::Exception(QStringLiteral("Porta: ") + Porta() +
                                      QStringLiteral(" não está conectada a uma Impressora de Etiquetas"));
        // The protocol number is read as an ordinal of TBrsETQModelo: 3 selects etqZPLII. Zero
        // means that no language was found, so a probe cannot bring the model back to etqNenhum.
        // The swap passes true to keep all the caller's settings, which setModelo would not do.
        if (protocolo > 0) {
            if (logAtivo())
                GravarLog(std::string("- SetModelo. ") + enumName(TBrsETQModelo(protocolo)));
            if (TBrsETQModelo(protocolo) != m_modelo)
                trocarEscritor(TBrsETQModelo(protocolo), true);
        }
        m_device->Ativar();
    }
    m_ativo = true;
    m_etqFinalizada = false;
    m_etqInicializada = false;
    m_copias = 1;
    m_avancoEtq = 0;
    m_etiquetasDaEtiqueta = -1;
}

void TBrsETQ::Desativar()
{
    if (!m_ativo)
        return;
    if (logAtivo())
        GravarLog("DESATIVAR");
    m_ativo = false; // even when the port fails to close, it is no longer in use
    // Closing goes through naPorta so that a PrintError raised by it also clears the label counts
    // of the print.
    if (!Porta().isEmpty())
        naPorta([&] { m_device->Desativar(); });
}

void TBrsETQ::AtivarSeNecessario()
{
    if (!m_ativo)
        Ativar();
}

void TBrsETQ::GravarLog(std::string_view aString, bool Traduz)
{
    if (!logAtivo())
        return;
    const std::string text = Traduz ? labelprinter::readableBytes(aString) : std::string(aString);
    // The handler comes before the file and gets the bare text; the time stamp is added only for
    // the file. With no handler, or one that leaves tratado false, the line goes on to the file if
    // one is named.
    if (OnGravarLog) {
        bool tratado = false;
        OnGravarLog(platform::fromAnsi(text), tratado);
        if (tratado)
            return;
    }
    if (m_arqLog.isEmpty())
        return;
    const std::string line = "-- " +
                             toAnsi(platform::formatDateTime(QStringLiteral("dd/mm hh:nn:ss:zzz"), platform::now())) +
                             " " + text + "\r\n";
    // The file is opened for each line and closed when the method returns, so it is not held
    // between lines.
    QFile f(m_arqLog);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.data(), qint64(line.size())); // a log that cannot be written is not worth a failed print
}

void TBrsETQ::IniciarEtiqueta()
{
    if (logAtivo())
        GravarLog("- IniciarEtiqueta");
    // Activation comes before the writer is asked for anything, because it may replace the writer
    // and the start commands must be in the language of the new one.
    AtivarSeNecessario();
    std::string inicio = m_etq->ComandosIniciarEtiqueta();
    // With no label open or finished, the list may already hold elements, since drawing does not
    // start a label by itself. The start commands therefore go in front of them: a text followed
    // by Imprimir gives start, text, finish.
    if (!m_etqInicializada && !m_etqFinalizada) {
        m_listaCmd.Insert(0, inicio);
    } else {
        // The finish block of the previous label is written only now, because its copies, advance
        // and label count could still change until another label followed it.
        if (m_etqFinalizada)
            adicionarFinalizacao();
        m_listaCmd.Add(inicio);
    }
    m_etqInicializada = true;
    m_etqFinalizada = false;
    m_copias = 1;
    m_avancoEtq = 0;
    m_etiquetasDaEtiqueta = -1;
}

// Only records the copies and the advance; adicionarFinalizacao writes the bytes when the next
// label starts or the job is assembled. With no label open it starts one first, so a second call
// in a row closes the first label and adds one without elements.
void TBrsETQ::FinalizarEtiqueta(int Copias, int AvancoEtq)
{
    if (logAtivo())
        GravarLog("- FinalizarEtiqueta: Copias:" + num(Copias) + ", AvancoEtq:" + num(AvancoEtq));
    if (!m_etqInicializada)
        IniciarEtiqueta();
    m_etqInicializada = false;
    m_etqFinalizada = true;
    m_copias = Copias;
    m_avancoEtq = AvancoEtq;
}

void TBrsETQ::adicionarFinalizacao()
{
    const std::string bloco = m_etq->ComandosFinalizarEtiqueta(m_copias, m_avancoEtq);
    // The offset is a place inside the block just built, so it is asked for right after it. When
    // the writer reports none, the block joins the list without a mark and no labels are tied to
    // it.
    const size_t fimDoImprimir = m_etq->FimDoComandoImprimir();
    if (fimDoImprimir == std::string::npos) {
        m_listaCmd.Add(bloco);
        return;
    }
    // One print command prints every copy (the writer makes a count below 1 one copy).
    const long long etiquetas = m_etiquetasDaEtiqueta >= 0 ? m_etiquetasDaEtiqueta : std::max(m_copias, 1);
    // A count given by thisLabelCounts wins over the copies, zero included. Three copies without
    // such a count are 3 labels; one copy after thisLabelCounts(5) is 5; zero copies without a
    // count are 1.
    m_listaCmd.AddPrinting(bloco, fimDoImprimir, etiquetas);
}

// Brings the label state to finished from wherever it stands and returns the bytes to send. It
// leaves m_listaCmd filled because Imprimir still reads the list and its marks; the callers must
// run discardJob afterwards, also when this throws.
std::string TBrsETQ::montarJob(const char *logPrefix, int Copias, int AvancoEtq)
{
    if (logAtivo())
        GravarLog(logPrefix + num(Copias) + ", AvancoEtq:" + num(AvancoEtq));
    AtivarSeNecessario();
    if (!m_etqInicializada && !m_etqFinalizada)
        IniciarEtiqueta();
    // For a label already finished, the arguments replace the recorded values only when they say
    // more than the defaults. After FinalizarEtiqueta(3), a plain Imprimir() still prints 3
    // copies, while Imprimir(5) prints 5. An open label takes the arguments as they are.
    if (m_etqFinalizada) {
        if (Copias > 1)
            m_copias = Copias;
        if (AvancoEtq > 0)
            m_avancoEtq = AvancoEtq;
    } else {
        FinalizarEtiqueta(Copias, AvancoEtq);
    }
    adicionarFinalizacao();
    // The memory clearing command is added once per job, after the finish block of its last label.
    if (m_etq->LimparMemoria)
        m_listaCmd.Add(m_etq->ComandoLimparMemoria());
    // The writer may change the complete text here, so the job can differ from the list; that is
    // why Imprimir passes both to labelsOfSentJob. The log gets these final bytes.
    std::string job = m_etq->TratarComandoAntesDeEnviar(m_listaCmd.Text());
    if (logAtivo())
        GravarLog(job, true);
    return job;
}

// Touches only the job: activation, the writer's settings and the marks of the running print stay.
// The count given by nextJobLabels is dropped too, so it has to be told again for each job.
void TBrsETQ::discardJob()
{
    m_listaCmd.Clear();
    m_etiquetasDoProximo = -1;
    m_etqInicializada = false;
    m_etqFinalizada = false;
    m_copias = 1;
    m_avancoEtq = 0;
    m_etiquetasDaEtiqueta = -1;
}

void TBrsETQ::Imprimir(int Copias, int AvancoEtq)
{
    try {
        const std::string job = montarJob("- Imprimir. Copias:", Copias, AvancoEtq);
        // The marks are added before the send: printWritten() still tells where this job begins in
        // the bytes of the print, and progress or a failure during the send is already counted
        // with them. Without a label total, or outside a print of the device, nothing is marked.
        if (m_etiquetasDaImpressao >= 0 && m_device->printing())
            m_marcas.addJob(m_device->printWritten(),
                            labelprinter::labelsOfSentJob(m_listaCmd.Text(), job, m_listaCmd.printMarks(),
                                                          m_etq->ComandoTerminaNaLinha(), m_etiquetasDoProximo));
        naPorta([&] { m_device->EnviaString(job); });
    } catch (...) {
        // The list is emptied on failure too; otherwise the next Imprimir would send these
        // commands again ahead of its own.
        discardJob();
        throw;
    }
    discardJob();
}

// Handles PrintError alone; any other exception passes unchanged and leaves the counts as they
// were. After a PrintError the print is over, so its marks and label total are reset before the
// error goes on, and later sends are not measured against them.
template <typename Call>
void TBrsETQ::naPorta(Call &&call)
{
    try {
        call();
    } catch (const platform::device::PrintError &e) {
        platform::device::PrintProgress p;
        p.written = e.written();
        p.taken = e.taken();
        p.onTheWay = e.onTheWay();
        // Must run before the two resets below, since it reads both the marks and the label total.
        contarEtiquetasRecebidas(p);
        m_marcas.clear();
        const long long total = std::exchange(m_etiquetasDaImpressao, -1);
        // A print dropped whole, or one whose labels were not counted, keeps its original error
        // and message.
        if (e.droppedWhole() || total < 0)
            throw;
        // Told in labels: those whose print command the printer acknowledged, and those whose print command had
        // left for it.
        throw platform::device::PrintError(platform::device::stoppedMessage(e.reason(), p), e.reason(), e.taken(),
                                           e.onTheWay(), e.written(), false);
    }
}

void TBrsETQ::beginPrint(platform::device::PrintMonitor *monitor, long long labels)
{
    m_marcas.clear();
    m_etiquetasDaImpressao = labels;
    // A count told before beginPrint is lost here, so nextJobLabels has to be called after it,
    // before each Imprimir.
    m_etiquetasDoProximo = -1;
    // Capturing this is sound because the component owns the device and cannot be copied, so the
    // callback does not outlive the object it points to.
    m_device->describeProgress = [this](platform::device::PrintProgress &p) { contarEtiquetasRecebidas(p); };
    // Connecting may wait for a printer that does not answer: the watcher sees it and may stop it.
    m_device->watchActivation(monitor);
    try {
        AtivarSeNecessario();
    } catch (...) {
        m_device->watchActivation(nullptr);
        // Without a total, a later send that does not go through beginPrint is not counted as part
        // of this failed print.
        m_etiquetasDaImpressao = -1;
        throw;
    }
    // The monitor is not owned, so the device stops watching the activation on both paths; it is
    // handed over again below for the print itself.
    m_device->watchActivation(nullptr);
    m_device->beginPrint(monitor);
}

// The printer may refuse the last bytes only at this point, so the call goes through naPorta. If
// that throws a PrintError, the marks and the total have already been reset there.
void TBrsETQ::endPrint()
{
    naPorta([&] { m_device->endPrint(); });
    m_marcas.clear();
    m_etiquetasDaImpressao = -1;
}

// Abandons the print without naPorta, so no failure is told in labels. It is noexcept, so it can
// be called while another error is being handled.
void TBrsETQ::abortPrint() noexcept
{
    m_device->abortPrint();
    m_marcas.clear();
    m_etiquetasDaImpressao = -1;
}

void TBrsETQ::contarEtiquetasRecebidas(platform::device::PrintProgress &p) const
{
    // Without a label total the label fields of p stay untouched. Otherwise they are worked out
    // from the byte counts the caller has already put in p.
    if (m_etiquetasDaImpressao < 0)
        return;
    p.labelsTotal = m_etiquetasDaImpressao;
    const labelprinter::LabelCount c = m_marcas.count(p.taken, p.onTheWay);
    p.labelsTaken = c.taken;
    p.labelsOnTheWay = c.onTheWay;
}

// Assembling the job activates the component, so a port that is not empty is opened even though
// the job is not sent to it. The job is dropped afterwards as in Imprimir.
std::string TBrsETQ::GerarStreamBase64(int Copias, int AvancoEtq)
{
    std::string job;
    try {
        job = montarJob("- Gerar Stream. Copias:", Copias, AvancoEtq);
    } catch (...) {
        discardJob();
        throw;
    }
    discardJob();
    // Every line ended by CR LF, the last one too; a final line break adds no empty line.
    QByteArray lines;
    // Leaves room for about one added byte in eight; a job with more line breaks makes the array
    // grow.
    lines.reserve(qsizetype(job.size() + job.size() / 8 + 2));
    size_t start = 0;
    const size_t n = job.size();
    while (start < n) {
        size_t end = start;
        while (end < n && job[end] != '\r' && job[end] != '\n')
            ++end;
        lines.append(job.data() + start, qsizetype(end - start));
        lines.append("\r\n", 2);
        // A CR LF pair counts as one break, a lone CR or LF as one too. "A\nB" and "A\r\nB\r\n"
        // both become "A\r\nB\r\n", and empty lines in the middle are kept.
        if (end < n && job[end] == '\r' && end + 1 < n && job[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    const QByteArray b64 = lines.toBase64();
    return std::string(b64.constData(), size_t(b64.size()));
}

std::string TBrsETQ::AjustarTextoPaginaDeCodigo(const QString &Texto) const
{
    std::string bytes;
    AjustarTextoPaginaDeCodigo(Texto, bytes);
    return bytes;
}

void TBrsETQ::AjustarTextoPaginaDeCodigo(const QString &Texto, std::string &bytes) const
{
    labelprinter::textInCodePage(Texto, m_etq->PaginaDeCodigoTexto(), bytes);
}

int TBrsETQ::comMargem(int Horizontal) const
{
    // The sum is made in 64 bits so that it cannot overflow before the check: 2147483640 with a
    // margin of 10 gives 2147483650, above the int limit of 2147483647, and is refused.
    const long long h = static_cast<long long>(Horizontal) + m_margemEsquerda;
    if (h < std::numeric_limits<int>::min() || h > std::numeric_limits<int>::max())
        throw platform::Exception(QStringLiteral("Posição horizontal fora do intervalo: %1 + margem %2")
                                      .arg(Horizontal)
                                      .arg(m_margemEsquerda));
    return static_cast<int>(h);
}

void TBrsETQ::ImprimirTexto(TBrsETQOrientacao Orientacao, int Fonte, int MultiplicadorH, int MultiplicadorV,
                            int Vertical, int Horizontal, const QString &Texto, int SubFonte, bool ImprimirReverso)
{
    std::string fonte;
    // Fonts from 10 upwards become letters: 10 gives character 65, "A", and 35 gives "Z", the
    // reverse of what TextoParaLarguraBarra does.
    if (Fonte < 10)
        fonte = std::to_string(Fonte);
    else
        fonte = toAnsi(QString(QChar(char16_t(55 + Fonte))));
    imprimirTexto(Orientacao, fonte, MultiplicadorH, MultiplicadorV, Vertical, Horizontal, Texto, SubFonte,
                  ImprimirReverso);
}

void TBrsETQ::ImprimirTexto(TBrsETQOrientacao Orientacao, const QString &Fonte, int MultiplicadorH,
                            int MultiplicadorV, int Vertical, int Horizontal, const QString &Texto, int SubFonte,
                            bool ImprimirReverso)
{
    // m_fonte is passed on by reference, so imprimirTexto must not write to it; it uses m_texto
    // for its own conversion.
    toAnsi(Fonte, m_fonte);
    imprimirTexto(Orientacao, m_fonte, MultiplicadorH, MultiplicadorV, Vertical, Horizontal, Texto, SubFonte,
                  ImprimirReverso);
}

void TBrsETQ::imprimirTexto(TBrsETQOrientacao Orientacao, const std::string &Fonte, int MultiplicadorH,
                            int MultiplicadorV, int Vertical, int Horizontal, const QString &Texto, int SubFonte,
                            bool ImprimirReverso)
{
    if (logAtivo())
        GravarLog("- ImprimirTexto:  Orientacao:" + std::string(enumName(Orientacao)) + ", Fonte:" + Fonte +
                  ", MultiplicadorH:" + num(MultiplicadorH) + ", MultiplicadorV:" + num(MultiplicadorV) +
                  ", Vertical:" + num(Vertical) + ", Horizontal:" + num(Horizontal) + ", Texto:" + toAnsi(Texto) +
                  ", SubFonte:" + num(SubFonte) + ", ImprimirReverso:" + boolText(ImprimirReverso));
    // The position is checked before the list is touched, so a refused one adds no command.
    const int h = comMargem(Horizontal);
    AjustarTextoPaginaDeCodigo(Texto, m_texto);
    // The flag is set on the writer at each request because copiarAjustes does not carry it to a
    // new writer.
    m_etq->quotedTextAllowed = m_callerQuotesTexts;
    // The writer appends its command directly to the list's storage, with no separate string for
    // each element.
    m_listaCmd.AddInPlace([&](std::string &out) {
        m_etq->AnexarImprimirTexto(out, Orientacao, Fonte, MultiplicadorH, MultiplicadorV, Vertical, h, m_texto,
                                   SubFonte, ImprimirReverso);
    });
}

void TBrsETQ::ImprimirBarras(TBrsETQOrientacao Orientacao, TBrsTipoCodBarra TipoBarras, int LarguraBarraLarga,
                             int LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                             int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo)
{
    const std::string codigo = m_etq->ConverterTipoBarras(TipoBarras);
    // An empty code means that the writer has no such barcode kind, and the request is refused
    // before anything is added. The overloads that take the kind as text pass it on without this
    // check.
    if (codigo.empty())
        throw platform::Exception(QStringLiteral("Código ") + QString::fromLatin1(enumName(TipoBarras)) +
                                  QStringLiteral("não suportado por: ") + ModeloStr());
    imprimirBarras(Orientacao, codigo, LarguraBarraLarga, LarguraBarraFina, Vertical, Horizontal, Texto,
                   AlturaCodBarras, ExibeCodigo);
}

// Widths may be digits or a letter: "12" and "C" (67 - 55) both give 12.
void TBrsETQ::ImprimirBarras(TBrsETQOrientacao Orientacao, const QString &TipoBarras, const QString &LarguraBarraLarga,
                             const QString &LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                             int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo)
{
    imprimirBarras(Orientacao, toAnsi(TipoBarras), TextoParaLarguraBarra(LarguraBarraLarga),
                   TextoParaLarguraBarra(LarguraBarraFina), Vertical, Horizontal, Texto, AlturaCodBarras, ExibeCodigo);
}

void TBrsETQ::ImprimirBarras(TBrsETQOrientacao Orientacao, const QString &TipoBarras, int LarguraBarraLarga,
                             int LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                             int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo)
{
    imprimirBarras(Orientacao, toAnsi(TipoBarras), LarguraBarraLarga, LarguraBarraFina, Vertical, Horizontal, Texto,
                   AlturaCodBarras, ExibeCodigo);
}

void TBrsETQ::imprimirBarras(TBrsETQOrientacao Orientacao, const std::string &TipoBarras, int LarguraBarraLarga,
                             int LarguraBarraFina, int Vertical, int Horizontal, const QString &Texto,
                             int AlturaCodBarras, TBrsETQBarraExibeCodigo ExibeCodigo)
{
    if (logAtivo())
        GravarLog("- ImprimirBarras:  Orientacao:" + std::string(enumName(Orientacao)) + ", TipoBarras:" + TipoBarras +
                  ", LarguraBarraLarga:" + num(LarguraBarraLarga) + ", LarguraBarraFina:" + num(LarguraBarraFina) +
                  ", Vertical:" + num(Vertical) + ", Horizontal:" + num(Horizontal) + ", Texto:" + toAnsi(Texto) +
                  ", AlturaCodBarras:" + num(AlturaCodBarras) + ", ExibeCodigo:" + enumName(ExibeCodigo));
    const int h = comMargem(Horizontal);
    // Barcode content is converted to host bytes and does not go through the writer's code page as
    // the content of ImprimirTexto does.
    toAnsi(Texto, m_texto);
    m_etq->quotedTextAllowed = m_callerQuotesTexts;
    m_listaCmd.AddInPlace([&](std::string &out) {
        m_etq->AnexarImprimirBarras(out, Orientacao, TipoBarras, LarguraBarraLarga, LarguraBarraFina, Vertical, h,
                                    m_texto, AlturaCodBarras, ExibeCodigo);
    });
}

void TBrsETQ::ImprimirQRCode(int Vertical, int Horizontal, const QString &Texto, int LarguraModulo, int ErrorLevel,
                             int Tipo)
{
    // Both limits are applied before logging, so the log shows the values used: Tipo 0 becomes 1
    // and 5 becomes 2, and a module width of 0 becomes 1. ErrorLevel is passed on unchanged.
    Tipo = std::clamp(Tipo, 1, 2);
    LarguraModulo = std::max(LarguraModulo, 1);
    if (logAtivo())
        GravarLog("- ImprimirQRCode:  Vertical:" + num(Vertical) + ", Horizontal:" + num(Horizontal) +
                  ", Texto:" + toAnsi(Texto) + ", LarguraModulo:" + num(LarguraModulo) +
                  ", ErrorLevel:" + num(ErrorLevel) + ", Tipo:" + num(Tipo));
    m_etq->quotedTextAllowed = m_callerQuotesTexts;
    m_listaCmd.Add(m_etq->ComandoImprimirQRCode(Vertical, comMargem(Horizontal), toAnsi(Texto), LarguraModulo,
                                                ErrorLevel, Tipo));
}

void TBrsETQ::ImprimirLinha(int Vertical, int Horizontal, int Largura, int Altura)
{
    if (logAtivo())
        GravarLog("- ImprimirLinha:  Vertical:" + num(Vertical) + ", Horizontal:" + num(Horizontal) +
                  ", Largura:" + num(Largura) + ", Altura:" + num(Altura));
    // The margin moves the line but does not shorten it; Largura stays as given. Boxes work the
    // same way.
    m_listaCmd.Add(m_etq->ComandoImprimirLinha(Vertical, comMargem(Horizontal), Largura, Altura));
}

void TBrsETQ::ImprimirCaixa(int Vertical, int Horizontal, int Largura, int Altura, int EspessuraVertical,
                            int EspessuraHorizontal, int Canto)
{
    if (logAtivo())
        GravarLog("- ImprimirCaixa:  Vertical:" + num(Vertical) + ", Horizontal:" + num(Horizontal) +
                  ", Largura:" + num(Largura) + ", Altura:" + num(Altura) +
                  ", EspessuraVertical:" + num(EspessuraVertical) +
                  ", EspessuraHorizontal:" + num(EspessuraHorizontal) + ", Canto:" + num(Canto));
    m_listaCmd.Add(m_etq->ComandoImprimirCaixa(Vertical, comMargem(Horizontal), Largura, Altura,
                                               EspessuraVertical, EspessuraHorizontal, Canto));
}

void TBrsETQ::ImprimirImagem(int MultiplicadorImagem, int Vertical, int Horizontal, const QString &NomeImagem)
{
    if (logAtivo())
        GravarLog("- ImprimirImagem:  MultiplicadorImagem:" + num(MultiplicadorImagem) + ", Vertical:" +
                  num(Vertical) + ", Horizontal:" + num(Horizontal) + ", NomeImagem:" + toAnsi(NomeImagem));
    // The command carries only the picture's name, not its content. The name to give is the one
    // CarregarImagem handed back, which may differ from the one asked for.
    m_listaCmd.Add(m_etq->ComandoImprimirImagem(MultiplicadorImagem, Vertical, comMargem(Horizontal),
                                                toAnsi(NomeImagem)));
}

void TBrsETQ::ComandoGravaRFIDHexaDecimal(const QString &aValue)
{
    if (logAtivo())
        GravarLog("- GravarRFIDHEXADecimal : " + toAnsi(aValue));
    // An RFID write has no position, so no margin applies; it takes its place in the list among
    // the drawn elements.
    m_listaCmd.Add(m_etq->ComandoGravaRFIDHexaDecimal(toAnsi(aValue)));
}

void TBrsETQ::ComandoGravaRFIDASCII(const QString &aValue)
{
    if (logAtivo())
        GravarLog("- GravarRFIDASCII : " + toAnsi(aValue));
    m_listaCmd.Add(m_etq->ComandoGravaRFIDASCII(toAnsi(aValue)));
}

// Sends at once, ahead of any job still being built, so a picture loaded while a label is open
// reaches the printer before the label that uses it. The bytes get no label marks; later jobs
// still find their start, as Imprimir asks for printWritten() at that time.
void TBrsETQ::enviarDireto(const std::string &cmd)
{
    if (logAtivo())
        GravarLog(cmd, true);
    naPorta([&] { m_device->EnviaString(cmd); });
}

void TBrsETQ::CarregarImagem(MemoryStream &aStream, QString &NomeImagem, bool Flipped, const QString &Tipo)
{
    if (logAtivo())
        GravarLog("- CarregarImagem:  AStream.Size: " + num(aStream.size()) + ", NomeImagem: " + toAnsi(NomeImagem) +
                  ", Flipped: " + boolText(Flipped) + ", Tipo: " + toAnsi(Tipo));
    AtivarSeNecessario();
    // The writer receives the name in a variable it may change, and the result goes back to the
    // caller before the send, so NomeImagem is updated even if sending fails.
    std::string nome = toAnsi(NomeImagem);
    const std::string cmd = m_etq->ComandoCarregarImagem(aStream, nome, Flipped, toAnsi(Tipo));
    NomeImagem = platform::fromAnsi(nome);
    enviarDireto(cmd);
}

void TBrsETQ::CarregarImagem(const QString &ArquivoImagem, QString &NomeImagem, bool Flipped)
{
    const QFileInfo info(ArquivoImagem);
    // A directory is refused with the same message as a missing file.
    if (!info.exists() || !info.isFile())
        throw platform::Exception(QStringLiteral("Arquivo ") + ArquivoImagem + QStringLiteral(" não encontrado"));
    MemoryStream stream = MemoryStream::fromFile(ArquivoImagem);
    // Only the part after the last dot counts, in its original case: "logo.v2.BMP" gives ".BMP". A
    // name without an extension passes an empty Tipo.
    const QString suffix = info.suffix();
    CarregarImagem(stream, NomeImagem, Flipped, suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void TBrsETQ::ApagarImagem(const QString &NomeImagem)
{
    if (logAtivo())
        GravarLog("- ApagarImagem:" + toAnsi(NomeImagem));
    AtivarSeNecessario();
    enviarDireto(m_etq->ComandoApagarImagem(toAnsi(NomeImagem)));
}

void TBrsETQ::DefinirCor(std::uint32_t FrenteCor, std::uint8_t FrenteOpacidade, std::uint32_t FundoCor,
                         std::uint8_t FundoOpacidade)
{
    if (logAtivo())
        GravarLog("- DefinirCor:  Frente:" + hex6(FrenteCor) + ", FrenteOpacidade:" + num(FrenteOpacidade) +
                  "  Fundo:" + hex6(FundoCor) + ", FundoOpacidade:" + num(FundoOpacidade));
    // The colours are settings of the writer and add nothing to the list. A change through
    // setModelo does not carry them over, so they have to be set after the model is chosen; a swap
    // made by Ativar keeps them.
    m_etq->CorFrente().setColor(FrenteCor);
    m_etq->CorFrente().setOpacidade(FrenteOpacidade);
    m_etq->CorFundo().setColor(FundoCor);
    m_etq->CorFundo().setOpacidade(FundoOpacidade);
}

void TBrsETQ::DefinirCor(std::uint8_t FrenteR, std::uint8_t FrenteG, std::uint8_t FrenteB,
                         std::uint8_t FrenteOpacidade, std::uint8_t FundoR, std::uint8_t FundoG, std::uint8_t FundoB,
                         std::uint8_t FundoOpacidade)
{
    if (logAtivo())
        GravarLog("- DefinirCor:  FrenteR:" + num(FrenteR) + ", FrenteG:" + num(FrenteG) + ", FrenteB:" +
                  num(FrenteB) + ", FrenteOpacidade:" + num(FrenteOpacidade) + ", FundoR:" + num(FundoR) +
                  ", FundoG:" + num(FundoG) + ", FundoB:" + num(FundoB) + ", FundoOpacidade:" + num(FundoOpacidade));
    TBrsETQCor &frente = m_etq->CorFrente();
    frente.setR(FrenteR);
    frente.setG(FrenteG);
    frente.setB(FrenteB);
    frente.setOpacidade(FrenteOpacidade);
    TBrsETQCor &fundo = m_etq->CorFundo();
    fundo.setR(FundoR);
    fundo.setG(FundoG);
    fundo.setB(FundoB);
    fundo.setOpacidade(FundoOpacidade);
}

// Black at full opacity in front, white at opacity 0 behind.
void TBrsETQ::DefinirCorPadrao() { DefinirCor(0u, 255, 0xFFFFFFu, 0); }

void TBrsETQ::DefinirDimensoes(int Largura, int Altura, int EspacoEntreEtiquetas, int EspacoEsquerda)
{
    if (logAtivo())
        GravarLog("- DefinirDimensoes:  Largura:" + num(Largura) + ", Altura:" + num(Altura) +
                  ", EspacoEntreEtiquetas:" + num(EspacoEntreEtiquetas) + ", EspacoEsquerda:" + num(EspacoEsquerda));
    // Like the colours, the dimensions live in the writer and are lost when setModelo changes the
    // model. The four values are stored as given, with no range check.
    TBrsETQDimensoes &d = m_etq->Dimensoes();
    d.Largura = Largura;
    d.Altura = Altura;
    d.EspacoEntreEtiquetas = EspacoEntreEtiquetas;
    d.EspacoEsquerda = EspacoEsquerda;
}
