// The port text read as what it names: a table of texts and their readings, and the descriptions the logs show.
#include "platform/device/PortText.h"

#include <gtest/gtest.h>

using namespace platform::device;

namespace {

const char *kindName(PortKind k)
{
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
    }
    return "?";
}

// A reading as one line: its kind and the fields the kind uses.
std::string reading(const PortText &p)
{
    std::string out = kindName(p.kind);
    for (const QString &field : {p.host, p.service, p.name, p.path})
        if (!field.isEmpty())
            out += " | " + field.toStdString();
    return out;
}

} // namespace

TEST(PortTextTest, EachTextReadsAsWhatItNames)
{
    struct Case
    {
        const char *porta;
        const char *reads;
    } cases[] = {
        {"", "nenhuma"},
        {"TCP:192.168.0.100:9100", "tcp | 192.168.0.100 | 9100"},
        {"TCP:impressora", "tcp | impressora | 9100"},
        {"tcp: impressora:", "tcp | impressora | 9100"},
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
    };
    for (const Case &c : cases)
        EXPECT_EQ(reading(parsePortText(QString::fromUtf8(c.porta), QStringLiteral("/dev"))), c.reads) << c.porta;
    // The devices' folder is where the parallel and serial ports are looked for.
    EXPECT_EQ(reading(parsePortText(QStringLiteral("LPT2"), QStringLiteral("/tmp/dev"))), "paralela | /tmp/dev/lp1");
    EXPECT_EQ(reading(parsePortText(QStringLiteral("/tmp/dev/usb/lp1"), QStringLiteral("/tmp/dev"))), "dispositivo | /tmp/dev/usb/lp1");
    EXPECT_EQ(reading(parsePortText(QStringLiteral("/tmp/device.prn"), QStringLiteral("/tmp/dev"))), "caminho | /tmp/device.prn");
}

TEST(PortTextTest, TheLogsDescribeThePort)
{
    struct Case
    {
        const char *porta;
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
    for (const Case &c : cases)
        EXPECT_EQ(describePortText(parsePortText(QString::fromUtf8(c.porta), QStringLiteral("/dev")), 1000, c.isDevice),
                  QString::fromUtf8(c.described))
            << c.porta;
}
