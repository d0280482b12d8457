#pragma once
// A scale file written under a temporary name beside its target and renamed over the target only when
// complete, so a failure never leaves a half-written file (and an older file stays as it was).
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class ScaleTempFile
{
public:
    explicit ScaleTempFile(QString target);
    ~ScaleTempFile();
    ScaleTempFile(const ScaleTempFile &) = delete;
    ScaleTempFile &operator=(const ScaleTempFile &) = delete;

    const QString &target() const { return m_target; }
    // Appends bytes; the temporary file is created on the first call. Throws platform::FileError.
    void write(std::string_view bytes);
    // Everything written so far.
    std::string readAll() const;
    // `size` bytes written so far, from `offset` on.
    std::string readAt(std::uint64_t offset, std::size_t size) const;
    // Drops what was written, to start over.
    void truncate();
    // Puts the content in place under the target name (an existing file is replaced).
    void commit();

private:
    [[noreturn]] void fail(int error) const;
    void open();

    QString m_target;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_committed = false;
};
