// A label is the printer's once the printer has read its print command: a printer that stops reading right
// after a label's print command holds that label, whatever bytes the job sends after it. A stopped print's
// count says so in all six languages, for jobs of one label, of many, and of copies.
#include "CapturedETQ.h"

#include "platform/format.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Language
{
    TBrsETQModelo modelo;
    const char *name;
    // A label's print command as it stands in the job, with its copies for %1. A line language reads a
    // command at its line end, so the line end belongs to it; ZPL II's ^XZ ends where its last letter does.
    const char *printCommand;
};

const Language kLanguages[] = {
    {etqZPLII, "ZPL II", "^XZ"},
    {etqEscLabel, "ESC/Label", "^XZ"},
    {etqPpla, "PPLA", "\rE\r"},
    {etqPplb, "PPLB", "\nP%1\n"},
    {etqEpl2, "EPL 2", "\nP%1\n"},
    {etqTSPL, "TSPL", "\nPRINT %1\n"},
};

// How the print's labels go out.
enum class Jobs {
    OneLabelEach, // a job a label, as the shelf layouts print a row
    AllInOne,     // every label in one job, as the volume labels
    ThreeCopies,  // a job a label of three copies: one print command prints three labels
};

const char *name(Jobs j)
{
    return j == Jobs::OneLabelEach ? "a job a label" : j == Jobs::AllInOne ? "one job" : "three copies a label";
}

// The print of `labels` labels (copies counted), each with a text and a barcode, as the layouts send one.
void printLabels(TBrsETQ &etq, Jobs jobs, int labels)
{
    etq.setUnidade(etqMilimetros);
    etq.setPaginaDeCodigo(pce850);
    const int copies = jobs == Jobs::ThreeCopies ? 3 : 1;
    etq.beginPrint(nullptr, labels);
    try {
        for (int i = 0; i < labels / copies; ++i) {
            etq.IniciarEtiqueta();
            etq.ImprimirTexto(orNormal, QStringLiteral("2"), 1, 1, 3, 3,
                              QStringLiteral("PRODUTO %1 AÇÚCAR CRISTAL UNIÃO 1KG").arg(i));
            etq.ImprimirBarras(orNormal, barEAN13, 2, 2, 8, 5, QStringLiteral("7891000315507"), 10, becSIM);
            etq.FinalizarEtiqueta(copies, 0);
            if (jobs != Jobs::AllInOne) {
                etq.nextJobLabels(copies);
                etq.Imprimir(copies, 0);
            }
        }
        if (jobs == Jobs::AllInOne) {
            etq.nextJobLabels(labels);
            etq.Imprimir(1, 0);
        }
        etq.endPrint();
    } catch (...) {
        etq.abortPrint();
        throw;
    }
}

// Where the `n`th print command of `stream` ends; npos when it has fewer.
size_t endOfPrintCommand(const std::string &stream, const std::string &command, int n)
{
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = stream.find(command, i == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return at;
    }
    return at + command.size();
}

// A printer behind a named pipe that reads `count` bytes and is then unplugged.
class PipePrinter
{
public:
    explicit PipePrinter(size_t count)
    {
        m_path = m_dir.filePath(QStringLiteral("impressora"));
        if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0)
            return;
        m_reader = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread = std::thread([this, count] {
            char buf[4096];
            while (m_read < count) {
                pollfd p{m_reader, POLLIN, 0};
                if (::poll(&p, 1, 10000) <= 0)
                    break;
                const ssize_t n = ::read(m_reader, buf, std::min(sizeof buf, count - m_read));
                if (n <= 0)
                    break;
                m_read += size_t(n);
            }
            ::close(m_reader);
        });
    }
    ~PipePrinter()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool ok() const { return m_reader >= 0; }
    const QString &path() const { return m_path; }
    size_t read()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_read;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_reader = -1;
    size_t m_read = 0;
    std::thread m_thread;
};

QString numero(size_t n) { return platform::formatFloat(QStringLiteral("#,##0"), double(n)); }

} // namespace

TEST(LabelsTakenTest, ALabelIsThePrintersOnceItsPrintCommandIs)
{
    constexpr int kLabels = 6000; // more than a pipe holds: the print is still sending when the printer goes
    for (const Language &language : kLanguages) {
        for (const Jobs jobs : {Jobs::OneLabelEach, Jobs::AllInOne, Jobs::ThreeCopies}) {
            SCOPED_TRACE(std::string(language.name) + ", " + name(jobs));
            CapturedETQ captured(language.modelo);
            printLabels(captured.etq, jobs, kLabels);
            const std::string stream = captured.take();
            // The printer reads up to the end of the print command that prints the 81st label, or a byte short
            // of it.
            const int command = jobs == Jobs::ThreeCopies ? 27 : 81;
            std::string printCommand = language.printCommand;
            if (const size_t copies = printCommand.find("%1"); copies != std::string::npos)
                printCommand.replace(copies, 2, jobs == Jobs::ThreeCopies ? "3" : "1");
            const size_t end = endOfPrintCommand(stream, printCommand, command);
            ASSERT_NE(end, std::string::npos);
            ASSERT_GT(stream.size(), end + 2 * 65536);
            for (const size_t read : {end, end - 1}) {
                PipePrinter printer(read);
                ASSERT_TRUE(printer.ok());
                TBrsETQ etq;
                etq.setModelo(language.modelo);
                etq.setPorta(printer.path());
                const QString message = testsupport::messageOf([&] { printLabels(etq, jobs, kLabels); });
                EXPECT_EQ(printer.read(), read);
                const QString expected = QStringLiteral("A impressão foi interrompida: a impressora recebeu %1 de 6.000 etiquetas "
                                                        "\\(%2 bytes recebidos, de [0-9.]+ enviados até a interrupção\\)\\.$")
                                             .arg(read == end ? 81 : command == 27 ? 78 : 80)
                                             .arg(QRegularExpression::escape(numero(read)));
                EXPECT_TRUE(message.section(u'\n', 1).contains(QRegularExpression(expected))) << message.toStdString();
            }
        }
    }
}
