// A CUPS queue as a port: one raw job per print.
#include "platform/device/CupsJob.h"
#include "platform/device/Deadline.h"
#include "platform/device/PortKinds.h"
#include "platform/device/UsbPrinters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#ifdef BRISVANE_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace platform::device {
namespace {

#ifdef BRISVANE_HAVE_CUPS
// A print is one raw job on the queue, whatever its size: created when the print starts, its document
// streamed to the queue as it is written, and handed to the queue when the print ends. The print is done when
// the queue has printed the job (completed); until then the print waits, its watcher told what the job waits
// on, and may stop it. A print that fails or is stopped cancels its job, so nothing more of it is printed; the
// job's fate in the queue (CupsJob.h) fails the print when the job ends otherwise. The job has a connection
// to the queue of its own.
class CupsPort : public Port
{
public:
    CupsPort(QString porta, QString queue, int answerMs)
        : m_porta(std::move(porta)), m_queue(std::move(queue).toUtf8()), m_answerMs(answerMs)
    {
    }
    ~CupsPort() override { abortPrint(); }
    void open() override
    {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_queue.constData(), nullptr);
        if (!dest)
            fail(m_porta, QStringLiteral("Fila de impressão não encontrada: ") + queueName());
        cupsFreeDests(1, dest);
    }
    void close() override { abortPrint(); }
    // The job is created by the print's first bytes: a print that sends nothing makes no job.
    void beginPrint() override
    {
        abortPrint();
        m_leftJob = 0;
        m_onItsWay = false;
        m_completed = false;
    }
    void write(std::string_view bytes) override
    {
        if (!m_http)
            startJob();
        if (cupsWriteRequestData(m_http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
    }
    void endPrint() override
    {
        if (!m_http)
            return;
        if (cupsFinishDocument(m_http, m_queue.constData()) != IPP_STATUS_OK)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
        awaitJob();
    }
    // The unfinished document's connection is dropped first: the queue then holds a job without a document,
    // which is cancelled.
    void abortPrint() noexcept override
    {
        closeJobConnection();
        if (m_job > 0 && !cancelOnce(m_job, kCancelMs))
            m_leftJob = m_job;
        m_job = 0;
        m_waitingFor.clear();
    }
    QString droppedWhole() const override
    {
        if (m_leftJob)
            return {};
        if (m_onItsWay)
            return QStringLiteral("A impressão foi interrompida e o seu trabalho foi cancelado na fila, que já o enviava à "
                                  "impressora: parte dela pode ter sido impressa. Confira as últimas etiquetas antes de "
                                  "imprimir de novo.");
        return QStringLiteral("A impressão foi interrompida e o seu trabalho foi cancelado na fila: nada dela será impresso.");
    }
    // The printer has the print once the queue has printed it: nothing before.
    std::uint64_t taken(std::uint64_t written) const override { return m_completed ? written : 0; }
    QString waitingFor() const override { return m_waitingFor; }

private:
    // How long the queue may take to answer a request.
    static constexpr int kQueueMs = 30000;
    // How long one request to cancel a job, or to tell of it, may wait for the scheduler to answer.
    static constexpr int kCancelMs = 2000;
    // How often a scheduler that did not answer is asked again, and a job waiting in the queue looked at.
    static constexpr int kAskAgainMs = 100;
    // A job the queue says the same of, time after time, is looked at less often, down to once a second: a job may
    // wait for hours (held, or for a printer that is off) with its scheduler asked twenty times a second.
    static constexpr int kAskAtMostEveryMs = 1000;

    QString queueName() const { return QString::fromUtf8(m_queue); }

    void startJob()
    {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kQueueMs, nullptr);
        if (!m_http) {
            const int err = errno;
            fail(m_porta, QStringLiteral("Não foi possível conectar ao serviço de impressão (CUPS)"), err ? err : ECONNREFUSED);
        }
        m_job = createJob();
        if (m_job <= 0)
            failJob(QStringLiteral("Não foi possível criar o trabalho de impressão: "));
        if (cupsStartDocument(m_http, m_queue.constData(), m_job, "Brisvane", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
    }

    // A job of the queue, asking for the queue's messages about it in the words CUPS writes them (English),
    // whatever the language of this computer: CupsJob.h knows them, and says them in Portuguese.
    int createJob()
    {
        ipp_t *request = ippNewRequest(IPP_OP_CREATE_JOB);
        if (ipp_attribute_t *language = ippFindAttribute(request, "attributes-natural-language", IPP_TAG_LANGUAGE))
            ippSetString(request, &language, 0, "en");
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         m_queue.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Brisvane");
        ipp_t *response = cupsDoRequest(m_http, request, "/");
        ipp_attribute_t *id = response ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
        const int job = id && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ? ippGetInteger(id, 0) : 0;
        ippDelete(response);
        return job;
    }

    void closeJobConnection() noexcept
    {
        if (m_http) {
            httpClose(m_http);
            m_http = nullptr;
        }
    }

    // Why the last request to the scheduler failed: the scheduler's own answer, or, when none came (the library
    // then still tells the status of an earlier answer, "successful-ok"), the lost connection.
    QString whyNot() const
    {
        const int err = m_http ? httpError(m_http) : errno;
        const ipp_status_t status = cupsLastError();
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && err == 0)
            return cups::statusText(int(status));
        QString why = QStringLiteral("a conexão com o serviço de impressão (CUPS) foi perdida");
        if (err != 0 && err != EPIPE && err != ECONNRESET)
            why += QStringLiteral(" (") + sysError(err) + QLatin1Char(')');
        return why;
    }

    // Waits until the queue has printed the job, looking at it ten times a second, less often while the queue
    // says the same of it, and telling the print's watcher what it waits on ten times a second; fails as the
    // job's fate says, the job cancelled. A scheduler that stops answering (restarting) is asked again for up to
    // the bound.
    void awaitJob()
    {
        Deadline silence(m_answerMs);
        Deadline look(0);
        int lookMs = kAskAgainMs;
        std::optional<cups::JobReading> last;
        for (;;) {
            if (look.passed()) {
                if (const std::optional<cups::JobReading> r = readJob()) {
                    silence.renew();
                    lookMs = r == last ? std::min(2 * lookMs, kAskAtMostEveryMs) : kAskAgainMs;
                    look = Deadline(lookMs);
                    last = r;
                    m_onItsWay = m_onItsWay || cups::onItsWay(*r);
                    const cups::JobFate fate = cups::fateOf(*r, m_onItsWay, m_job, queueName());
                    m_waitingFor = fate.kind == cups::JobFate::Waiting ? fate.text : QString();
                    if (fate.kind == cups::JobFate::Done) {
                        m_completed = true;
                        closeJobConnection();
                        m_job = 0;
                        return;
                    }
                    if (fate.kind == cups::JobFate::Failed)
                        dropAndFail(fate.text); // a job stopped or taken back would print once its queue starts again
                } else if (silence.passed()) {
                    failJob(QStringLiteral("Não foi possível saber do trabalho de impressão %1 na fila %2: ")
                                .arg(m_job)
                                .arg(queueName()));
                }
            }
            if (onWait)
                onWait();
            pollRetrying(nullptr, 0, kAskAgainMs);
        }
    }

    // What the queue says of the job and of itself; nothing when it does not answer.
    std::optional<cups::JobReading> readJob()
    {
        if (!m_http)
            m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kCancelMs, nullptr);
        if (!m_http)
            return std::nullopt;
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", m_job);
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        static const char *const jobWanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, jobWanted);
        ipp_t *response = cupsDoRequest(m_http, request, "/");
        cups::JobReading r;
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            ippDelete(response);
            r.found = false;
            return r;
        }
        if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            ippDelete(response);
            closeJobConnection();
            return std::nullopt;
        }
        if (ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            r.state = cups::JobState(ippGetInteger(state, 0));
        if (ipp_attribute_t *why = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ippGetCount(why); ++i)
                r.reasons << QString::fromUtf8(ippGetString(why, i, nullptr));
        if (ipp_attribute_t *said = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
            r.backendMessage = QString::fromUtf8(ippGetString(said, 0, nullptr));
        ippDelete(response);

        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         m_queue.constData());
        request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
        response = cupsDoRequest(m_http, request, "/");
        if (ipp_attribute_t *state = response ? ippFindAttribute(response, "printer-state", IPP_TAG_ENUM) : nullptr)
            r.queue = cups::QueueState(ippGetInteger(state, 0));
        ippDelete(response);
        return r;
    }

    // Asks the scheduler once, on a connection of its own, to cancel the job; true once the job will not
    // print (cancelled now, or already ended or gone).
    bool cancelOnce(int job, int waitMs) const noexcept
    {
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, waitMs, nullptr);
        if (!http)
            return false;
        const ipp_status_t status = cupsCancelJob2(http, m_queue.constData(), job, 0);
        httpClose(http);
        return status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_NOT_FOUND;
    }

    // Cancels the job after a failure. A scheduler that does not answer (restarting) is asked again until it
    // does, within the bound; the print's watcher is told meanwhile and may stop the waiting. False, and the
    // job is left, when it could not be cancelled.
    bool dropJob()
    {
        closeJobConnection();
        const int job = m_job;
        m_job = 0;
        if (job <= 0)
            return true;
        const Deadline deadline(m_answerMs);
        for (;;) {
            if (cancelOnce(job, deadline.nextLookMs(kCancelMs)))
                return true;
            if (deadline.passed())
                break;
            try {
                if (onWait)
                    onWait();
            } catch (...) {
                break; // the watcher stopped waiting
            }
            pollRetrying(nullptr, 0, kAskAgainMs);
        }
        m_leftJob = job;
        return false;
    }

    // Fails the print with `message`, its job cancelled first; says so when it could not be.
    [[noreturn]] void dropAndFail(QString message)
    {
        if (!dropJob())
            message += QStringLiteral("; o trabalho de impressão %1 pode ter ficado na fila %2: o serviço de impressão "
                                      "não respondeu ao pedido para cancelá-lo")
                           .arg(m_leftJob)
                           .arg(queueName());
        fail(m_porta, message);
    }

    [[noreturn]] void failJob(const QString &what) { dropAndFail(what + whyNot()); }

    QString m_porta;
    QByteArray m_queue;
    int m_answerMs;        // how long a scheduler that stopped answering is asked again to cancel a job
    http_t *m_http = nullptr;
    int m_job = 0;
    int m_leftJob = 0;     // a job of the print that could not be cancelled
    bool m_onItsWay = false; // the queue was seen sending the job to the printer
    bool m_completed = false; // the queue printed the job
    QString m_waitingFor;  // what the job waits on in the queue, while the print waits for it
};
#endif

} // namespace

std::unique_ptr<Port> cupsPort(const QString &porta, const QString &queue, int answerMs)
{
#ifdef BRISVANE_HAVE_CUPS
    return std::make_unique<CupsPort>(porta, queue, answerMs);
#else
    (void)queue;
    (void)answerMs;
    fail(porta, QStringLiteral("Este programa foi compilado sem suporte a filas de impressão (CUPS)"));
#endif
}

QStringList rawQueueNames()
{
    QStringList out;
#ifdef BRISVANE_HAVE_CUPS
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
#endif
    return out;
}

} // namespace platform::device
