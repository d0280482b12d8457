#pragma once
// A scale file written under a temporary name beside its target and renamed over the target only when
// complete, so a failure never leaves a half-written file (and an older file stays as it was). The temporary
// of a target "NAME" in a folder is ".NAME." followed by six letters or digits; the writer holds a lock on it
// while it exists, so a run that was killed half-way can be told from a run still writing.
#include <QString>
#include <QStringList>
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

    // Removes from `folder` the temporaries of the targets named in `names` that no writer holds any more
    // (left by a run that was killed). Nothing else is touched: other files, links, folders, temporaries of
    // other names, or of a run still writing.
    static void removeStale(const QString &folder, const QStringList &names);

private:
    [[noreturn]] void fail(int error) const;
    void open();

    QString m_target;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_committed = false;
};
