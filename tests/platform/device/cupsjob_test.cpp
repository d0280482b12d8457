// A CUPS job's fate as a table: what each reading of the queue makes of the print. The private scheduler's tests
// (ports_test.cpp) show the same end to end.
#include "platform/device/CupsJob.h"

#include <gtest/gtest.h>

using namespace platform::device::cups;

namespace {

// Flattens a fate into one string so that a table row can check its kind and its text in a single
// comparison. The colon appears only when there is text, so a row expecting plain "feito" also
// proves that a finished job carries no message.
std::string said(const JobFate &f)
{
    // Kinds other than Done and Failed fall through to "espera", so a kind added later would read
    // as waiting here until it gets its own word.
    const char *kind = f.kind == JobFate::Done ? "feito" : f.kind == JobFate::Failed ? "falhou" : "espera";
    return std::string(kind) + (f.text.isEmpty() ? "" : ": " + f.text.toStdString());
}

} // namespace

// The job state alone does not decide the fate: the queue state, the reasons and whether the job
// was already being sent count too. A Pending job in a Stopped queue with reason "none" waits when
// wasOnItsWay is false but fails when it is true, and "job-printing" among the reasons makes it
// fail even with false.
TEST(CupsJobFateTest, EachReadingOfTheQueueGivesTheJobsFate)
{
    struct Case
    {
        const char *name;
        JobReading r;
        // Goes to fateOf() beside the reading, because a job put back to wait may no longer show
        // in its own reasons that sending had begun.
        bool wasOnItsWay;
        const char *fate;
    };
    // Leaves `found` at its default, so each reading built here stands for a job the queue still
    // lists.
    const auto reading = [](JobState state, QueueState queue, QStringList reasons = {}, QString message = {}) {
        JobReading r;
        r.state = state;
        r.queue = queue;
        r.reasons = std::move(reasons);
        r.backendMessage = std::move(message);
        return r;
    };
    // Only `found` is set: the job's absence must decide the fate by itself, and it counts as a
    // failure because nobody can tell whether the labels came out.
    JobReading gone;
    gone.found = false;
    using J = JobState;
    using Q = QueueState;
    // Known reasons are added in Portuguese after a colon, while "none" and unknown keywords add
    // nothing: "some-new-keyword" vanishes beside "aborted-by-system". An unknown backend message
    // likewise drops the whole "Último aviso" line.
    const Case cases[] = {
        {"printed", reading(J::Completed, Q::Idle, {"processing-to-stop-point"}), true, "feito"},
        {"gone from the queue", gone, false, "falhou: O trabalho de impressão 12 não está mais na fila Etiquetas: não se sabe se foi impresso"},
        {"cancelled while handed over", reading(J::Canceled, Q::Idle, {"job-canceled-by-user"}), false,
         "falhou: O trabalho de impressão 12 foi cancelado na fila Etiquetas e não será impresso: cancelado por um usuário"},
        {"cancelled while sent to the printer", reading(J::Canceled, Q::Processing, {"job-canceled-by-operator"}), true,
         "falhou: O trabalho de impressão 12 foi cancelado na fila Etiquetas enquanto era enviado à impressora: cancelado pelo administrador"},
        {"aborted, a reason not known here", reading(J::Aborted, Q::Idle, {"aborted-by-system", "some-new-keyword"}), false,
         "falhou: O trabalho de impressão 12 foi abortado na fila Etiquetas e não será impresso: abortado pelo serviço de impressão"},
        {"stopped", reading(J::Stopped, Q::Stopped, {"none"}), false,
         "falhou: O trabalho de impressão 12 foi parado na fila Etiquetas e não será impresso"},
        {"waiting its turn", reading(J::Pending, Q::Processing, {"none"}), false, "espera: O trabalho 12 aguarda a sua vez na fila Etiquetas."},
        {"in a stopped queue", reading(J::Pending, Q::Stopped, {"none"}), false,
         "espera: A fila Etiquetas está parada.\nO trabalho 12 será impresso quando ela for reativada."},
        {"held", reading(J::Held, Q::Idle, {"job-hold-until-specified"}), false,
         "espera: O trabalho 12 está retido na fila Etiquetas.\nSerá impresso quando for liberado."},
        {"sent to the printer", reading(J::Processing, Q::Processing, {"job-printing"}, "Sending data to printer."), false,
         "espera: A fila Etiquetas está enviando o trabalho 12 à impressora.\nÚltimo aviso da fila: enviando os dados à impressora."},
        {"waiting for a printer that is off", reading(J::Processing, Q::Processing, {"job-printing"}, "The printer may not exist or is unavailable at this time."), true,
         "espera: A fila Etiquetas está enviando o trabalho 12 à impressora.\nÚltimo aviso da fila: a impressora pode estar desligada ou fora da rede."},
        {"a message not known here", reading(J::Processing, Q::Processing, {"job-printing"}, "Something else entirely."), false,
         "espera: A fila Etiquetas está enviando o trabalho 12 à impressora."},
        // Taken back to wait once sent: started again, the queue would send it whole once more.
        {"queue stopped while sending", reading(J::Pending, Q::Stopped, {"job-printing"}), false,
         "falhou: A fila Etiquetas parou durante o envio do trabalho de impressão 12 à impressora: reativada, ela o enviaria inteiro de novo"},
        {"back to wait, seen sent before", reading(J::Pending, Q::Stopped, {"none"}), true,
         "falhou: A fila Etiquetas parou durante o envio do trabalho de impressão 12 à impressora: reativada, ela o enviaria inteiro de novo"},
        {"queue stopped, the job not moved yet", reading(J::Processing, Q::Stopped, {"job-printing"}), false,
         "falhou: A fila Etiquetas parou durante o envio do trabalho de impressão 12 à impressora: reativada, ela o enviaria inteiro de novo"},
        {"held while sending", reading(J::Held, Q::Idle, {"job-hold-until-specified"}), true,
         "falhou: O trabalho de impressão 12 foi retido na fila Etiquetas durante o envio à impressora: liberado, seria enviado inteiro de novo"},
    };
    // Job number 12 and queue "Etiquetas" are fixed here, which is why the expected texts contain
    // them. A failing row prints its name and the loop goes on to the rest.
    for (const Case &c : cases)
        EXPECT_EQ(said(fateOf(c.r, c.wasOnItsWay, 12, QStringLiteral("Etiquetas"))), c.fate) << c.name;
}

TEST(CupsJobFateTest, OnlyWhatIsKnownIsSaidAndInPortuguese)
{
    // Surrounding spaces and the final full stop do not hinder the match, and the phrase comes
    // back without a stop because the waiting text puts its own after it.
    EXPECT_EQ(backendMessageText(QStringLiteral(" The printer is not responding. ")), QStringLiteral("a impressora não está respondendo"));
    EXPECT_EQ(backendMessageText(QStringLiteral("Printer on fire.")), QString());
    EXPECT_EQ(backendMessageText(QString()), QString());
    // The last row is the fallback: a status without a phrase of its own still yields a sentence,
    // with the code as four hexadecimal digits so that it can be looked up.
    struct Case
    {
        int status;
        const char *text;
    } cases[] = {
        {0x0406, "a fila ou o trabalho não existe"},
        {0x0506, "a fila não está aceitando trabalhos"},
        {0x050B, "a fila tem trabalhos demais"},
        {0x0403, "o usuário não tem permissão na fila"},
        {0x0409, "o serviço de impressão recusou o pedido (código IPP 0x0409)"},
    };
    // A failing row prints its status in decimal, so 0x0406 shows as 1030.
    for (const Case &c : cases)
        EXPECT_EQ(statusText(c.status), QString::fromUtf8(c.text)) << c.status;
}
