/*
 * Turns one reading of a job and its queue into a fate, Waiting, Done or Failed, with the
 * Portuguese sentence that goes with it. fateOf settles the endings first (job gone, completed,
 * cancelled, aborted, stopped), then the job taken back after its sending began, and what is left
 * is waiting. The functions keep nothing between calls: CupsPort reads the job repeatedly and
 * passes in whether it was ever seen on its way. The lookups turn keywords, backend messages and
 * IPP statuses into text through fixed tables, matching whole values.
 */
#include "platform/device/CupsJob.h"

#include <utility>

namespace platform::device::cups {
namespace {

// The job's state reasons worth telling, in Portuguese; the others (the state says them, or nothing known
// here) are left out.
QString reasonText(const QString &keyword)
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
        if (keyword == QLatin1String(key))
            return QString::fromUtf8(text);
    return {};
}

// The result carries its own leading ": ", so fateOf can append it to a finished sentence; with no
// known reason it is empty and the sentence ends without a dangling colon.
QString reasonsText(const QStringList &keywords)
{
    QStringList said;
    // Repeats are found by text, not by keyword, because two keywords may share one text:
    // "aborted-by-system" with "job-aborted-by-system" is told once. The order of the queue's list
    // is kept.
    for (const QString &k : keywords)
        if (const QString text = reasonText(k); !text.isEmpty() && !said.contains(text))
            said << text;
    return said.isEmpty() ? QString() : QStringLiteral(": ") + said.join(QStringLiteral(", "));
}

} // namespace

// True for one reading only. CupsPort ORs it into a flag that stays set until the next print
// begins, since a later reading may no longer show the sending.
bool onItsWay(const JobReading &r)
{
    // A job the queue took back to wait keeps the reason it had while it was sent.
    return r.state == JobState::Processing || r.reasons.contains(QStringLiteral("job-printing"));
}

JobFate fateOf(const JobReading &r, bool wasOnItsWay, int job, const QString &queue)
{
    // This reading counts too: a job first seen as Pending with "job-printing" among its reasons
    // is already treated as sent.
    const bool sent = wasOnItsWay || onItsWay(r);
    const QString trabalho = QStringLiteral("O trabalho de impressão %1").arg(job);
    const QString duringTheSend = QStringLiteral(" enquanto era enviado à impressora");
    // Must come before the state is looked at: CupsPort's reading of a missing job leaves the
    // state Unknown, which would otherwise end as a job waiting its turn, and the print would wait
    // on.
    if (!r.found)
        return {JobFate::Failed, trabalho + QStringLiteral(" não está mais na fila %1: não se sabe se foi impresso").arg(queue)};
    // Endings return here whatever the queue's state, so a completed job is Done even if its queue
    // has since stopped. A state number outside the enum matches no case and goes on to the
    // waiting part.
    switch (r.state) {
    case JobState::Completed: return {JobFate::Done, {}};
    case JobState::Canceled:
    case JobState::Aborted:
    case JobState::Stopped: {
        const QString what = r.state == JobState::Canceled  ? QStringLiteral("cancelado")
                             : r.state == JobState::Aborted ? QStringLiteral("abortado")
                                                            : QStringLiteral("parado");
        // For job 12 cancelled by a user in queue "etiquetas" before any sending: "O trabalho de
        // impressão 12 foi cancelado na fila etiquetas e não será impresso: cancelado por um
        // usuário". Had it been sent, the middle would say it happened during the sending, as part
        // may be on paper.
        return {JobFate::Failed, trabalho + QStringLiteral(" foi %1 na fila %2").arg(what, queue) +
                                     (sent ? duringTheSend : QStringLiteral(" e não será impresso")) + reasonsText(r.reasons)};
    }
    case JobState::Pending:
    case JobState::Held:
    case JobState::Processing:
    case JobState::Unknown: break;
    }
    // A stopped queue counts even while the job still reads Processing: that pair fails the print
    // at once, without waiting for the job to be seen Pending.
    const bool waitsAgain = r.state == JobState::Pending || r.state == JobState::Held || r.queue == QueueState::Stopped;
    // A job never seen on its way passes by and may wait as long as it needs. Failed makes
    // CupsPort cancel the job, which keeps a restarted queue from sending it again.
    if (sent && waitsAgain) {
        // Started again, the queue would send the whole job to the printer once more.
        if (r.state == JobState::Held)
            return {JobFate::Failed, trabalho + QStringLiteral(" foi retido na fila %1 durante o envio à impressora: liberado, "
                                                               "seria enviado inteiro de novo")
                                                    .arg(queue)};
        return {JobFate::Failed, QStringLiteral("A fila %1 parou durante o envio do trabalho de impressão %2 à impressora: "
                                                "reativada, ela o enviaria inteiro de novo")
                                     .arg(queue)
                                     .arg(job)};
    }
    // Held here means held before any sending, and Processing means the queue is not stopped,
    // because the other combinations have failed above.
    switch (r.state) {
    case JobState::Held:
        return {JobFate::Waiting,
                QStringLiteral("O trabalho %1 está retido na fila %2.\nSerá impresso quando for liberado.").arg(job).arg(queue)};
    case JobState::Processing: {
        QString text = QStringLiteral("A fila %1 está enviando o trabalho %2 à impressora.").arg(queue).arg(job);
        // The table's texts start in lower case and have no full stop, so the label and the stop
        // are added here. An unknown or empty message leaves just the first sentence.
        if (const QString said = backendMessageText(r.backendMessage); !said.isEmpty())
            text += QStringLiteral("\nÚltimo aviso da fila: ") + said + QLatin1Char('.');
        return {JobFate::Waiting, text};
    }
    // Takes Pending, Unknown and unlisted state numbers. With the queue stopped, only a job not
    // yet sent gets this far, so promising that it will print after the restart is right.
    default:
        if (r.queue == QueueState::Stopped)
            return {JobFate::Waiting,
                    QStringLiteral("A fila %1 está parada.\nO trabalho %2 será impresso quando ela for reativada.").arg(queue).arg(job)};
        return {JobFate::Waiting, QStringLiteral("O trabalho %1 aguarda a sua vez na fila %2.").arg(job).arg(queue)};
    }
}

QString backendMessageText(const QString &message)
{
    // The messages of CUPS's own backends (socket, usb, lpd, ipp) about a printer they wait for or send to.
    static const std::pair<const char *, const char *> known[] = {
        {"The printer may not exist or is unavailable at this time.", "a impressora pode estar desligada ou fora da rede"},
        {"The printer is unreachable at this time.", "a impressora está inalcançável"},
        {"The printer is in use.", "a impressora está ocupada ou recusou a conexão"},
        {"The printer is not responding.", "a impressora não está respondendo"},
        {"The printer is busy.", "a impressora está ocupada"},
        {"The printer is not connected.", "a impressora não está conectada"},
        {"Waiting for printer to become available.", "esperando a impressora ficar disponível"},
        {"Waiting for printer to finish.", "esperando a impressora terminar"},
        {"Connecting to printer.", "conectando à impressora"},
        {"Connected to printer.", "conectada à impressora"},
        {"Sending data to printer.", "enviando os dados à impressora"},
        {"Printer is currently offline.", "a impressora está fora de linha"},
        {"The printer is out of paper.", "a impressora está sem papel"},
    };
    // The comparison is exact, final full stop included, so surrounding blanks have to go first.
    const QString trimmed = message.trimmed();
    for (const auto &[key, text] : known)
        if (trimmed == QLatin1String(key))
            return QString::fromUtf8(text);
    return {};
}

// Unlike the other lookups this never returns empty: CupsPort puts the text after a colon at the
// end of an error message.
QString statusText(int ippStatus)
{
    static const std::pair<int, const char *> known[] = {
        {0x0400, "o serviço de impressão não entendeu o pedido"},
        {0x0401, "o serviço de impressão recusou o pedido (acesso proibido)"},
        {0x0402, "o serviço de impressão pediu uma identificação"},
        {0x0403, "o usuário não tem permissão na fila"},
        {0x0404, "o pedido não é possível agora"},
        {0x0405, "o serviço de impressão esperou dados que não chegaram"},
        {0x0406, "a fila ou o trabalho não existe"},
        {0x0407, "a fila ou o trabalho não existe mais"},
        {0x0408, "o trabalho é grande demais para a fila"},
        {0x040A, "a fila não aceita este formato de documento"},
        {0x040B, "a fila não aceita as opções do trabalho"},
        {0x0411, "formato de documento recusado"},
        {0x0412, "o serviço de impressão não conseguiu ler o documento"},
        {0x0500, "erro interno do serviço de impressão"},
        {0x0501, "o serviço de impressão não faz esta operação"},
        {0x0502, "o serviço de impressão está indisponível"},
        {0x0504, "erro na impressora"},
        {0x0505, "erro temporário no serviço de impressão"},
        {0x0506, "a fila não está aceitando trabalhos"},
        {0x0507, "o serviço de impressão está ocupado"},
        {0x0508, "o trabalho foi cancelado"},
        {0x050A, "a fila está desativada"},
        {0x050B, "a fila tem trabalhos demais"},
        {0x1000, "a fila recusou um valor do pedido"},
        {0x1001, "a identificação foi cancelada"},
        {0x1003, "o serviço de impressão exige uma conexão segura"},
    };
    for (const auto &[status, text] : known)
        if (status == ippStatus)
            return QString::fromUtf8(text);
    // Pads the hexadecimal code to the four digits the table uses: 1033 becomes "409", then
    // "0409", shown as "código IPP 0x0409".
    return QStringLiteral("o serviço de impressão recusou o pedido (código IPP 0x%1)")
        .arg(QString::number(ippStatus, 16).rightJustified(4, QLatin1Char('0')));
}

} // namespace platform::device::cups
