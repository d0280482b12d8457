// A CUPS queue as a port: one raw job per print.
#include "platform/device/Deadline.h"
#include "platform/device/PortKinds.h"
#include "platform/device/UsbPrinters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#ifdef BRISVANE_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace platform::device {
namespace {

#ifdef BRISVANE_HAVE_CUPS
// A print is one raw job on the queue, whatever its size: created when the print starts, its document
// streamed to the queue as it is written, and handed to the printer when the print ends. A print that fails or
// is stopped cancels its job, so nothing of it is printed; a job cancelled, aborted or stopped in the queue
// while its document was handed over fails the print. The job has a connection to the queue of its own.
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
            fail(m_porta, QStringLiteral("Fila de impressão não encontrada: ") + QString::fromUtf8(m_queue));
        cupsFreeDests(1, dest);
    }
    void close() override { abortPrint(); }
    // The job is created by the print's first bytes: a print that sends nothing makes no job.
    void beginPrint() override
    {
        abortPrint();
        m_leftJob = 0;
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
        const QString fate = jobFate();
        if (!fate.isEmpty()) {
            dropJob(); // a stopped job would print once its printer starts again
            fail(m_porta, fate);
        }
        httpClose(m_http);
        m_http = nullptr;
        m_job = 0;
    }
    // The unfinished document's connection is dropped first: the queue then holds a job without a document,
    // which is cancelled.
    void abortPrint() noexcept override
    {
        closeJobConnection();
        if (m_job > 0 && !cancelOnce(m_job, kCancelMs))
            m_leftJob = m_job;
        m_job = 0;
    }
    QString droppedWhole() const override
    {
        return m_leftJob ? QString()
                         : QStringLiteral("A impressão foi interrompida e o seu trabalho foi cancelado na fila: nada dela será impresso.");
    }
    // A job that could not be cancelled holds what the queue took of it; the printer has none of it yet.
    std::uint64_t taken(std::uint64_t written) const override { return m_leftJob ? 0 : written; }

private:
    // How long the queue may take to answer a request.
    static constexpr int kQueueMs = 30000;
    // How long one request to cancel a job may wait for the scheduler to answer.
    static constexpr int kCancelMs = 2000;
    // How often a scheduler that did not answer is asked again.
    static constexpr int kAskAgainMs = 100;

    void startJob()
    {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kQueueMs, nullptr);
        if (!m_http) {
            const int err = errno;
            fail(m_porta, QStringLiteral("Não foi possível conectar ao serviço de impressão (CUPS)"), err ? err : ECONNREFUSED);
        }
        m_job = cupsCreateJob(m_http, m_queue.constData(), "Brisvane", 0, nullptr);
        if (m_job <= 0)
            failJob(QStringLiteral("Não foi possível criar o trabalho de impressão: "));
        if (cupsStartDocument(m_http, m_queue.constData(), m_job, "Brisvane", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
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
            return QString::fromUtf8(cupsLastErrorString());
        QString why = QStringLiteral("a conexão com o serviço de impressão (CUPS) foi perdida");
        if (err != 0 && err != EPIPE && err != ECONNRESET)
            why += QStringLiteral(" (") + sysError(err) + QLatin1Char(')');
        return why;
    }

    // The state the queue gives the job once its document was handed over: empty when the job goes on to
    // the printer (pending, held, printing or printed) or when the queue does not say; else why it will not.
    QString jobFate() const
    {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", m_job);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        static const char *const wanted[] = {"job-state", "job-state-reasons"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t *response = cupsDoRequest(m_http, request, "/");
        if (!response)
            return {};
        ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        const int value = state ? ippGetInteger(state, 0) : 0;
        QString fate;
        if (value == IPP_JSTATE_CANCELED)
            fate = QStringLiteral("foi cancelado na fila");
        else if (value == IPP_JSTATE_ABORTED)
            fate = QStringLiteral("foi abortado na fila");
        else if (value == IPP_JSTATE_STOPPED)
            fate = QStringLiteral("foi parado na fila");
        if (!fate.isEmpty()) {
            fate = QStringLiteral("O trabalho de impressão %1 ").arg(m_job) + fate + QLatin1Char(' ') +
                   QString::fromUtf8(m_queue) + QStringLiteral(" e não será impresso");
            QStringList reasons;
            ipp_attribute_t *why = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
            for (int i = 0; why && i < ippGetCount(why); ++i)
                if (const char *r = ippGetString(why, i, nullptr);
                    r && std::strcmp(r, "none") != 0 && std::strcmp(r, "processing-to-stop-point") != 0)
                    reasons << reasonText(r);
            if (!reasons.isEmpty())
                fate += QStringLiteral(": ") + reasons.join(QStringLiteral(", "));
        }
        ippDelete(response);
        return fate;
    }

    static QString reasonText(const char *keyword)
    {
        static const std::pair<const char *, const char *> known[] = {
            {"job-canceled-by-user", "cancelado por um usuário"},
            {"job-canceled-by-operator", "cancelado pelo administrador"},
            {"job-canceled-at-device", "cancelado na impressora"},
            {"aborted-by-system", "abortado pelo serviço de impressão"},
            {"job-aborted-by-system", "abortado pelo serviço de impressão"},
            {"printer-stopped", "a fila está parada"},
            {"job-stopped", "o trabalho foi parado"},
            {"job-hold-until-specified", "o trabalho foi retido"},
            {"document-format-error", "formato de documento recusado"},
            {"job-data-insufficient", "o trabalho chegou sem dados"},
        };
        for (const auto &[key, text] : known)
            if (std::strcmp(keyword, key) == 0)
                return QString::fromUtf8(text);
        return QString::fromUtf8(keyword);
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

    [[noreturn]] void failJob(const QString &what)
    {
        QString message = what + whyNot();
        if (!dropJob())
            message += QStringLiteral("; o trabalho de impressão %1 pode ter ficado na fila %2: o serviço de impressão "
                                      "não respondeu ao pedido para cancelá-lo")
                           .arg(m_leftJob)
                           .arg(QString::fromUtf8(m_queue));
        fail(m_porta, message);
    }

    QString m_porta;
    QByteArray m_queue;
    int m_answerMs;        // how long a scheduler that stopped answering is asked again to cancel a job
    http_t *m_http = nullptr;
    int m_job = 0;
    int m_leftJob = 0;     // a job of the print that could not be cancelled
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
