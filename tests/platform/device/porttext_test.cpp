// The port text read as what it names: a table of texts and their readings, and the descriptions the logs show.
#include "platform/device/PortText.h"

#include <gtest/gtest.h>

using namespace platform::device;

namespace {

// These words are the first piece of every reading, so the expected texts in the table depend on
// them. Changing a word here means changing each row that starts with it.
const char *kindName(PortKind k)
{
    // With no default case, a compiler that warns about unhandled enum values can point out a
    // PortKind added without a word here.
    switch (k) {
    case PortKind::None: return "nenhuma";
    case PortKind::Tcp: return "tcp";
    case PortKind::Usb: return "usb";
    case PortKind::Raw: return "raw";
    case PortKind::Share: return "compartilhamento";
    case PortKind::Parallel: return "paralela";
    case PortKind::Serial: return "serial";
    case PortKind::Device: return "dispositivo";
    case PortKind::Path: return "caminho";
    case PortKind::Refused: return "recusada";
    }
    // Reached only by a value that has no case above. No expected reading starts with "?", so such
    // a value fails the comparison and cannot slip through.
    return "?";
}

// A reading as one line: its kind and the fields the kind uses.
std::string reading(const PortText &p)
{
    // The kind is written even when every field is empty, so the text "" reads as just "nenhuma"
    // and "raw:" as just "raw".
    std::string out = kindName(p.kind);
    // A refusal by what it says of the text, the forms that work here left out.
    const QString why = p.refusal.section(QStringLiteral(" não serve no Linux: "), 1).section(QStringLiteral(". Portas aceitas"), 0, 0);
    // The order is fixed and an empty field leaves no gap: "TCP:" has no host, so it reads "tcp |
    // 9100". Nothing is filtered by kind, so a field the parser filled without need would show up
    // as an extra piece and fail the row.
    for (const QString &field : {p.host, p.service, p.name, p.path, why})
        if (!field.isEmpty())
            out += " | " + field.toStdString();
    return out;
}

} // namespace

// The table fixes the parser's rules by example. Prefixes match in either case, spaces around a
// host are dropped, and a TCP text without a port gets 9100. Parallel and serial numbers count
// from one in the text and from zero in the path: "lpt10" gives 10 - 1 = 9, so /dev/lp9, and
// "COM2" gives /dev/ttyS1.
TEST(PortTextTest, EachTextReadsAsWhatItNames)
{
    // Two rows mark the edge of the colon rule. In "TCP:[::1]:9200" the brackets set the host
    // apart from the port, while "TCP:fe80::1" has no brackets, so all its colons belong to the
    // host and the port is 9100.
    struct Case
    {
        // Backslashes are doubled for C++: "\\\\.\\LPT1" is the text \\.\LPT1. It must read as the
        // parallel port and not as a share on a host called ".", though both start with two
        // backslashes.
        const char *porta;
        // Compared whole, so spaces and the " | " separators count. For a refusal it holds only
        // the reason, since reading() cuts away the sentence around it.
        const char *reads;
    } cases[] = {
        {"", "nenhuma"},
        {"TCP:192.168.0.100:9100", "tcp | 192.168.0.100 | 9100"},
        {"TCP:impressora", "tcp | impressora | 9100"},
        {"tcp: impressora :", "tcp | impressora | 9100"},
        {"TCP:[::1]:9200", "tcp | ::1 | 9200"},
        {"TCP:[fe80::1]", "tcp | fe80::1 | 9100"},
        {"TCP:fe80::1", "tcp | fe80::1 | 9100"},
        {"TCP:", "tcp | 9100"},
        {"USB:Zebra Technologies ZD220", "usb | Zebra Technologies ZD220"},
        {"usb:lp0", "usb | lp0"},
        {"RAW:Etiquetas", "raw | Etiquetas"},
        {"raw:", "raw"},
        {"\\\\localhost\\L42", "compartilhamento | localhost | L42"},
        {"\\\\servidor\\zebra\\", "compartilhamento | servidor | zebra"},
        {"LPT1", "paralela | /dev/lp0"},
        {"lpt10", "paralela | /dev/lp9"},
        {"COM2", "serial | /dev/ttyS1"},
        {"/dev/ttyUSB0", "serial | /dev/ttyUSB0"},
        {"/dev/usb/lp0", "dispositivo | /dev/usb/lp0"},
        {"/dev/serial/by-id/usb-Zebra-if00", "dispositivo | /dev/serial/by-id/usb-Zebra-if00"},
        {"/tmp/teste.txt", "caminho | /tmp/teste.txt"},
        {"./saida/etiquetas.prn", "caminho | ./saida/etiquetas.prn"},
        // Brought from a Windows PC: read as what they mean here, or refused, never a file of that name.
        {"LPT1:", "paralela | /dev/lp0"},
        {"lpt2:", "paralela | /dev/lp1"},
        {"\\\\.\\LPT1", "paralela | /dev/lp0"},
        {"COM1:", "serial | /dev/ttyS0"},
        {"\\\\.\\COM10", "serial | /dev/ttyS9"},
        {"USB001", "recusada | é uma porta USB do Windows; aqui, uma impressora USB é USB:nome (como a janela de configuração a "
                   "lista) ou a sua fila, RAW:fila"},
        {"192.168.0.50:9100", "recusada | é o endereço de uma impressora de rede escrito como no Windows; aqui, escreva "
                              "TCP:192.168.0.50:9100"},
        {"192.168.0.50", "recusada | é o endereço de uma impressora de rede escrito como no Windows; aqui, escreva TCP:192.168.0.50"},
        {"IP_192.168.0.50", "recusada | é o endereço de uma impressora de rede escrito como no Windows; aqui, escreva "
                            "TCP:192.168.0.50"},
        {"zebra-loja:9100", "recusada | é o endereço de uma impressora de rede escrito como no Windows; aqui, escreva "
                            "TCP:zebra-loja:9100"},
        {"C:\\Etiquetas\\saida.prn", "recusada | é um caminho do Windows; aqui, um arquivo como porta é um caminho com /"},
        {"c:/temp/teste.txt", "recusada | é um caminho do Windows; aqui, um arquivo como porta é um caminho com /"},
        {"Etiquetas\\saida.prn", "recusada | é um caminho do Windows; aqui, um arquivo como porta é um caminho com /"},
        {"ZDesigner GC420t (EPL)", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como "
                                   "./etiquetas.prn); uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"etiquetas.prn", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como "
                          "./etiquetas.prn); uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"FILE:", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como ./etiquetas.prn); "
                  "uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"COM3:", "serial | /dev/ttyS2"},
        {"\\\\servidor\\share", "compartilhamento | servidor | share"},
        {"NUL", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como ./etiquetas.prn); "
                "uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"nul:", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como ./etiquetas.prn); "
                "uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"PRN", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como ./etiquetas.prn); "
                "uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"prn:", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como ./etiquetas.prn); "
                "uma impressora instalada no sistema é RAW:nome-da-fila"},
        {"CON", "recusada | não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como ./etiquetas.prn); "
                "uma impressora instalada no sistema é RAW:nome-da-fila"},
    };
    // toStdString() gives UTF-8, so the accented reasons match only if the compiler stores these
    // literals as UTF-8 too. EXPECT_EQ lets the loop go on after a failure, and the text streamed
    // at the end tells which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(reading(parsePortText(QString::fromUtf8(c.porta), QStringLiteral("/dev"))), c.reads) << c.porta;
    // The devices' folder is where the parallel and serial ports are looked for.
    EXPECT_EQ(reading(parsePortText(QStringLiteral("LPT2"), QStringLiteral("/tmp/dev"))), "paralela | /tmp/dev/lp1");
    // The kind follows the folder handed in, not a fixed /dev: this path lies under /tmp/dev, so
    // it is a device, and it is kept as typed.
    EXPECT_EQ(reading(parsePortText(QStringLiteral("/tmp/dev/usb/lp1"), QStringLiteral("/tmp/dev"))), "dispositivo | /tmp/dev/usb/lp1");
    // "/tmp/device.prn" starts with the same characters as "/tmp/dev" but is not inside it. A
    // plain prefix comparison would take this file for a device; the match has to end at a folder
    // boundary.
    EXPECT_EQ(reading(parsePortText(QStringLiteral("/tmp/device.prn"), QStringLiteral("/tmp/dev"))), "caminho | /tmp/device.prn");
}

// A refusal names the text and the forms that work here.
TEST(PortTextTest, ARefusalNamesTheFormsThatWorkHere)
{
    // The whole sentence is checked here because reading() drops its start and its end. reading()
    // cuts at " não serve no Linux: " and at ". Portas aceitas": if the first is reworded, the
    // refused rows above read just "recusada"; if the second is, they carry the list of forms as
    // well.
    EXPECT_EQ(parsePortText(QStringLiteral("USB001"), QStringLiteral("/dev")).refusal,
              QStringLiteral("A porta \"USB001\" não serve no Linux: é uma porta USB do Windows; aqui, uma impressora USB é "
                             "USB:nome (como a janela de configuração a lista) ou a sua fila, RAW:fila. Portas aceitas no "
                             "Linux: RAW:fila (uma fila de impressão do sistema), TCP:endereço ou TCP:endereço:porta, USB:nome, "
                             "LPT1, COM1, um dispositivo em /dev, ou o caminho de um arquivo com / (como "
                             "/home/loja/etiquetas.prn). Nada foi enviado à impressora."));
}

TEST(PortTextTest, TheLogsDescribeThePort)
{
    struct Case
    {
        const char *porta;
        // Told by the caller, and it matters for a path outside the devices' folder: /tmp/fifo is
        // described as "Dispositivo" because this is true, while /tmp/teste.txt stays "Arquivo".
        // /dev/usb/lp1 is a device by its place, even with false.
        bool isDevice;
        const char *described;
    } cases[] = {
        {"", false, "Nenhum"},
        {"TCP:127.0.0.1", false, "TCP: 127.0.0.1:9100 - TimeOut: 1000"},
        {"USB:lp0", false, "USB: lp0"},
        {"RAW:Etiquetas", false, "Fila RAW: Etiquetas"},
        {"\\\\localhost\\L42", false, "Compartilhamento: localhost fila L42"},
        {"LPT1", false, "Paralela: /dev/lp0"},
        {"COM1", false, "Serial: /dev/ttyS0 9600,8,N,1 - TimeOut: 1000"},
        {"/tmp/teste.txt", false, "Arquivo: /tmp/teste.txt"},
        {"/tmp/fifo", true, "Dispositivo: /tmp/fifo"},
        {"/dev/usb/lp1", false, "Dispositivo: /dev/usb/lp1"},
    };
    // Each row gets the same 1000, yet only the TCP and serial descriptions show it as their
    // TimeOut. The other kinds must leave it out.
    for (const Case &c : cases)
        EXPECT_EQ(describePortText(parsePortText(QString::fromUtf8(c.porta), QStringLiteral("/dev")), 1000, c.isDevice),
                  QString::fromUtf8(c.described))
            << c.porta;
}
