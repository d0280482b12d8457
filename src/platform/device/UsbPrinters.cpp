/*
 * Lists USB printers from the sysfs tree that the settings point to and works out what each one
 * speaks. The text of a printer's ID file goes through parseDeviceId, and the command set found
 * there through classifyCommandSet. listUsbPrinters joins both results into one record per node.
 * The searches by kind, name and port are built on that list; nothing is kept between calls, so
 * each search reads the tree again.
 */
#include "platform/device/UsbPrinters.h"

#include <QDir>
#include <QFile>

namespace platform::device {

// Cuts at ';' and then at the first ':' of each part, so a value may itself hold colons.
// "MFG:Acme;MDL:X1;" gives manufacturer "Acme" and model "X1". Parts without a colon and unknown
// keys are skipped; when a key comes twice, the later value stays.
DeviceId parseDeviceId(const QString &id)
{
    DeviceId out;
    const QStringList parts = id.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = part.left(colon).trimmed().toUpper();
        const QString value = part.mid(colon + 1).trimmed();
        if (key == QLatin1String("MFG") || key == QLatin1String("MANUFACTURER"))
            out.manufacturer = value;
        else if (key == QLatin1String("MDL") || key == QLatin1String("MODEL"))
            out.model = value;
        else if (key == QLatin1String("CMD") || key == QLatin1String("COMMAND SET"))
            out.commandSet = value;
        else if (key == QLatin1String("CLS") || key == QLatin1String("CLASS"))
            out.printerClass = value;
    }
    return out;
}

// Both results are reset first, so an empty or unknown command set gives htUnknown and 0. A label
// language outranks ESC/POS wherever it stands: "ESC/POS,TSPL" gives htLabelPrinter and 6, while
// "ESC/POS" alone gives htPOSPrinter and 0.
void classifyCommandSet(const QString &commandSet, THardwareType &kind, int &language)
{
    kind = htUnknown;
    language = 0;
    bool pos = false;
    for (QString token : commandSet.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        token = token.trimmed().toUpper();
        int lang = 0;
        if (token == QLatin1String("ZPL") || token == QLatin1String("ZPL2") || token == QLatin1String("ZPLII"))
            lang = 3;
        else if (token == QLatin1String("EPL") || token == QLatin1String("EPL2"))
            lang = 4;
        else if (token == QLatin1String("PPLA"))
            lang = 1;
        else if (token == QLatin1String("PPLB"))
            lang = 2;
        else if (token == QLatin1String("TSPL") || token == QLatin1String("TSPL2"))
            lang = 6;
        else if (token == QLatin1String("ESCLABEL") || token == QLatin1String("ESC/LABEL"))
            lang = 5;
        else if (token == QLatin1String("ESC/POS") || token == QLatin1String("ESCPOS"))
            pos = true;
        if (lang > 0 && language == 0)
            language = lang; // the first label language the printer lists is its own
    }
    if (language > 0)
        kind = htLabelPrinter;
    else if (pos)
        kind = htPOSPrinter;
}

std::vector<UsbPrinter> listUsbPrinters(const PortSettings &settings)
{
    std::vector<UsbPrinter> out;
    const QDir dir(settings.sysfsRoot + QStringLiteral("/class/usbmisc"));
    // A missing directory gives an empty list. The order is that of text, so lp10 comes before
    // lp2.
    const QStringList nodes = dir.entryList({QStringLiteral("lp*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                            QDir::Name);
    for (const QString &node : nodes) {
        UsbPrinter p;
        p.node = node;
        p.devicePath = settings.devRoot + QStringLiteral("/usb/") + node;
        QFile idFile(dir.filePath(node + QStringLiteral("/device/ieee1284_id")));
        QString id;
        if (idFile.open(QIODevice::ReadOnly))
            id = QString::fromLatin1(idFile.read(4096)).trimmed(); // a device ID is short; never read more
        const DeviceId parsed = parseDeviceId(id);
        // Trimming removes the joining space when the manufacturer or the model is absent. An ID
        // file that cannot be opened leaves both empty, and the printer is still listed, under its
        // node and with kind htUnknown.
        p.name = (parsed.manufacturer + QLatin1Char(' ') + parsed.model).trimmed();
        if (p.name.isEmpty())
            p.name = node;
        p.commandSet = parsed.commandSet;
        classifyCommandSet(parsed.commandSet, p.kind, p.language);
        out.push_back(p);
    }
    // Two printers of one model give one name; each then carries its node, so both can be chosen.
    std::vector<bool> shared(out.size(), false);
    // The marks are all set before any name changes: renaming in this pass would make the first
    // twin unique and leave the second without its node. A name equal to another printer's node is
    // marked too, because findUsbPrinter accepts either.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = 0; j < out.size(); ++j)
            if (i != j && (out[i].name.compare(out[j].name, Qt::CaseInsensitive) == 0 ||
                           out[i].name.compare(out[j].node, Qt::CaseInsensitive) == 0))
                shared[i] = true;
    for (size_t i = 0; i < out.size(); ++i)
        if (shared[i] && out[i].name != out[i].node)
            out[i].name += QStringLiteral(" (") + out[i].node + QLatin1Char(')');
    return out;
}

QStringList usbPrinterNames(const PortSettings &settings, THardwareType kind)
{
    QStringList names;
    for (const UsbPrinter &p : listUsbPrinters(settings))
        if (p.kind == kind)
            names << p.name;
    return names;
}

// The first match in list order wins; out is left untouched when there is none.
bool findUsbPrinter(const QString &name, const PortSettings &settings, UsbPrinter &out)
{
    for (const UsbPrinter &p : listUsbPrinters(settings))
        if (p.name.compare(name, Qt::CaseInsensitive) == 0 || p.node.compare(name, Qt::CaseInsensitive) == 0) {
            out = p;
            return true;
        }
    return false;
}

void probeUsbPort(const QString &porta, const PortSettings &settings, THardwareType &kind, int &language)
{
    if (!porta.startsWith(QLatin1String("USB:"), Qt::CaseInsensitive))
        return;
    UsbPrinter p;
    if (!findUsbPrinter(porta.mid(4), settings, p))
        return; // opening the port reports the missing printer
    // A printer that is found replaces both values, even with htUnknown and 0 when its command set
    // is not recognised.
    kind = p.kind;
    language = p.language;
}

} // namespace platform::device
