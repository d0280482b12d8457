#pragma once
// The poppler tools the tests read PDFs back with (installed by scripts/install-deps.sh).
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace reportfixtures {

// Standard output of a tool the test set-up installs; fails the test when it is missing or fails.
inline QString run(const QString &program, const QStringList &args)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reportfixtures
