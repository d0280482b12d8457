#pragma once
// Failures travel as exceptions that carry the Portuguese text a window shows to the user.
#include <QString>
#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A text that does not convert to a number or a date.
class ConversionError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be read or written.
class FileError : public Exception
{
public:
    using Exception::Exception;
};

// What the operating system's error number `err` means, in Portuguese, for the messages shown to shop staff
// (the C library's own texts follow the process locale, which is usually English here).
QString osErrorText(int err);

} // namespace platform
