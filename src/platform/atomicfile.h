#pragma once
// A file written under a temporary name beside its target and renamed over the target only when complete and
// on disk, so a failure (a full disk, a killed run) never leaves a half-written file and an older file stays
// as it was until the new one takes its place in one step. Every write and the final flush are checked: a
// full disk is an error here, whatever a library writing through this file makes of it.
//
// The temporary of a target "NAME" in a folder is ".NAME.brisvane-" followed by six letters or digits (for a
// name too long to take 17 bytes more, NAME is shortened to its first characters and a "~" with a hash of the
// whole name); the writer holds a lock on it while it exists, so a run that was killed half-way can be told
// from a run still writing, and the temporaries of killed runs are removed the next time the same target is
// written. Only names with the marker are ever removed: a hidden file of the user's is never taken for one. A
// target that is a link is written through it: the linked file is replaced and the link stays. A new file gets
// the usual permissions of the process (0666 less its umask); a replaced one keeps its own.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class AtomicFile
{
public:
    explicit AtomicFile(QString target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    const QString &target() const { return m_target; }
    // Appends bytes; the temporary file is created on the first call. Throws platform::FileError.
    void write(std::string_view bytes);
    // Everything written so far.
    std::string readAll() const;
    // `size` bytes written so far, from `offset` on.
    std::string readAt(std::uint64_t offset, std::size_t size) const;
    // Drops what was written, to start over.
    void truncate();
    // Flushes the content to disk and puts it in place under the target name (an existing file is replaced).
    void commit();
    // The system error number of the last failure (0 when none), for callers that word their own message.
    int error() const { return m_error; }

    // Whether `entry` (a bare file name) is the temporary of a target named `name`, shortened or not.
    static bool isTemporaryOf(std::string_view entry, std::string_view name);
    // Removes from `folder` the temporaries of the files named in `names` that no writer holds any more (left
    // by a run that was killed). Nothing else is touched: other files, links, folders, temporaries of other
    // names, or of a run still writing.
    static void removeStale(const QString &folder, const QStringList &names);
    // The same for the entries `isTemporary` accepts (file names of the folder, without the folder): each is
    // removed only when it is a plain file that no process holds a lock on.
    static void removeStale(const QString &folder, const std::function<bool(std::string_view)> &isTemporary);

private:
    [[noreturn]] void fail(int error) const;
    void open();

    QString m_target;
    std::string m_path; // the file written: the target, or the file it links to
    std::string m_tempPath;
    int m_fd = -1;
    mutable int m_error = 0;
    bool m_committed = false;
};

} // namespace platform
