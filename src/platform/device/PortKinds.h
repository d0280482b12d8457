#pragma once
// The kinds of port behind createPort, each in a unit of its own, and what they share: the system's reasons in
// Portuguese and the failure that names the port. Internal to the device layer.
#include "platform/device/TBrsDevice.h"

#include <QString>
#include <cerrno>
#include <memory>
#include <poll.h>

namespace platform::device {

// How often a wait on the printer looks again and tells the print's watcher how far it is.
inline constexpr int kLookMs = 20;

// The system's reason in Portuguese for the failures a printer port meets.
QString sysError(int err);

// Raises the port's failure: `what`, naming the port, and the system's reason when `err` is not 0.
[[noreturn]] void fail(const QString &porta, const QString &what, int err = 0);

// Closes the port's descriptor `fd` and sets it to -1; raises the port's failure when the system reports one.
void closeOrFail(int &fd, const QString &porta);
// Closes `fd` and sets it to -1, whatever the system says: the port is being dropped.
void closeQuietly(int &fd) noexcept;

// Raises the failure of a device that is not there (`err` as opening it failed; ENOENT when it does not
// exist): its printer is unplugged or switched off. Something else at the device's path (a file) is named.
[[noreturn]] void failMissingDevice(const QString &porta, const QString &path, int err = ENOENT);
// Whether opening a device failed with `err` because the device is not there.
bool deviceMissing(int err);

// poll(), again when a signal interrupted it.
int pollRetrying(pollfd *p, nfds_t n, int ms);

// A plain file, created when missing, each send appended (FdPorts.cpp).
std::unique_ptr<Port> filePort(const QString &porta, int timeOutMs);
// A character device (parallel or USB printer, a terminal line) or a pipe at `path` (FdPorts.cpp).
std::unique_ptr<Port> charDevicePort(const QString &porta, const QString &path, int timeOutMs);
// A serial line at `path`, 9600 8N1 (FdPorts.cpp).
std::unique_ptr<Port> serialPort(const QString &porta, const QString &path, int timeOutMs);
// Whether `path` names a character device or a pipe, maybe through a link (FdPorts.cpp).
bool namesADevice(const QString &path);
// Whether a file made at `path` would land in the system's devices folder or in `devRoot`, however the path is
// written: through a link, or spelled another way ("//dev/usb/lp1") (FdPorts.cpp).
bool landsInDevices(const QString &path, const QString &devRoot);

// A raw TCP connection to `host`:`service` (TcpPort.cpp).
std::unique_ptr<Port> tcpPort(const QString &porta, const QString &host, const QString &service, int writeTimeOutMs);

// A raw job on the CUPS queue `queue` (CupsPort.cpp).
std::unique_ptr<Port> cupsPort(const QString &porta, const QString &queue, int answerMs);

} // namespace platform::device
