#pragma once
// The port text read as what it names (see the table at the top of TBrsDevice.h): a plain reading of the text,
// nothing is looked at on the system. Whether a path names a device or a file is the system's to say, at
// activation.
#include <QString>

namespace platform::device {

enum class PortKind {
    None,     // "": no device
    Tcp,      // a network printer's raw port
    Usb,      // a USB printer by name
    Raw,      // a CUPS queue
    Share,    // \\host\share: the CUPS queue `share` of this machine
    Parallel, // LPTn
    Serial,   // COMn, /dev/tty*
    Device,   // a path in the system's devices folder: a device, never a file
    Path,     // any other path the user gave (it holds a '/'): a device, a pipe or a plain file
    Refused,  // a text that names no port here (a Windows port or printer name, a Windows path)
};

struct PortText
{
    PortKind kind = PortKind::None;
    QString host;    // Tcp, Share
    QString service; // Tcp: the port, 9100 when the text names none
    QString name;    // Usb: the printer's name; Raw, Share: the queue
    QString path;    // Parallel, Serial, Device, Path: the device or the file
    QString refusal; // Refused: why, naming the forms that work here
};

// `devRoot` is where the system's devices live ("/dev"; tests point it elsewhere). Texts brought from a Windows PC
// are read as what they mean here where there is one ("LPT1:" is LPT1, "COM1:" and "\\.\COM1" are COM1); the
// others (USB001, an address without TCP:, a Windows path, a printer's name) are refused, never taken for a file:
// a file port is a path the user gave, which holds a '/'.
PortText parsePortText(const QString &porta, const QString &devRoot);

// The port for logs ("TCP: 10.0.0.5:9100 - TimeOut: 1000"); `isDevice` says whether a Path names a device.
QString describePortText(const PortText &p, int timeOutMs, bool isDevice);

} // namespace platform::device
