#pragma once
// What becomes of a print's job in a CUPS queue, as a plain function of what the queue says of it: the job's
// state and reasons, the queue's state and the last message of the queue's backend about the job. The port
// (CupsPort.cpp) asks the queue, and waits, succeeds or fails as the fate says.
//
// A print is done when its job is completed: until then the job may wait in a stopped queue, held, or for a
// printer that is off, and the person printing sees why. A job cancelled, aborted or stopped fails the print.
// A queue stopped while it sent the job to the printer puts the job back to wait, and sends it whole again once
// it is started: the printer would print again what it already printed. Such a print fails, and its job is
// cancelled (nothing more of it prints), saying that part of it may have printed.
#include <QString>
#include <QStringList>

namespace platform::device::cups {

// The job's states, by IPP's numbers.
enum class JobState { Unknown = 0, Pending = 3, Held = 4, Processing = 5, Stopped = 6, Canceled = 7, Aborted = 8, Completed = 9 };
// The queue's states, by IPP's numbers.
enum class QueueState { Unknown = 0, Idle = 3, Processing = 4, Stopped = 5 };

struct JobReading
{
    bool found = true; // the queue still knows the job
    JobState state = JobState::Unknown;
    QStringList reasons; // the job's state reasons (IPP keywords)
    QueueState queue = QueueState::Unknown;
    QString backendMessage; // the last message of the queue's backend about the job, as CUPS words it

    bool operator==(const JobReading &) const = default;
};

struct JobFate
{
    enum Kind { Waiting, Done, Failed } kind = Waiting;
    // Waiting: what the print waits on, as the person printing reads it; Failed: why, the port not named.
    QString text;
};

// Whether the reading shows the job on its way to the printer: once it was, part of it may have printed.
bool onItsWay(const JobReading &r);

// The fate of job `job` of queue `queue` by reading `r`; `wasOnItsWay`: an earlier reading showed it on its way.
JobFate fateOf(const JobReading &r, bool wasOnItsWay, int job, const QString &queue);

// What a backend's message about a job says, in Portuguese; empty for a message not known here (CUPS words its
// messages in English unless the job asks otherwise: nothing in English reaches the person printing).
QString backendMessageText(const QString &message);

// Why the queue refused a request, in Portuguese, by its IPP status.
QString statusText(int ippStatus);

} // namespace platform::device::cups
