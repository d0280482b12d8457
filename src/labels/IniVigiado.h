#pragma once
// A settings file read at every use, as the label options are at every label, without parsing it
// again while it has not changed. The file is found whatever the letter case of its name, as IniFile finds it. The file's folder is watched through the program's one inotify instance
// (kept for the whole run: closing an instance waits for the kernel, some milliseconds): the kernel queues a
// change while the writing call runs, so a value written by any program before a look is seen by that look,
// and a look at an unchanged file costs one non-blocking system call. Where no watch can be made, each look
// compares the file's identity, size and modification time with those of the last parse instead.
#include "platform/ini.h"

#include <QHash>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace labels {

class IniVigiado
{
public:
    explicit IniVigiado(QString path);
    IniVigiado(const IniVigiado &) = delete;
    IniVigiado &operator=(const IniVigiado &) = delete;

    // Looks for a change of the file since the last look and parses it again when there was one; true when
    // it was parsed again. One non-blocking system call while the file stays as it was.
    bool atualizar();
    // The key's value in the file as the last look found it; `padrao` when the file, section or key is
    // missing. The first read looks at the file itself.
    QString ler(const QString &secao, const QString &chave, const QString &padrao = {});

private:
    struct Assinatura
    {
        bool existe = false;
        dev_t dispositivo = 0;
        ino_t inode = 0;
        off_t tamanho = 0;
        long long modificadoNs = 0;
        bool operator==(const Assinatura &) const = default;
    };
    Assinatura assinatura() const;
    QString m_path;
    int m_watch = -1;               // the folder's watch, -1 when the file is compared instead
    unsigned long long m_geracao = 0; // the folder's changes counted at the last look
    Assinatura m_assinatura;
    std::optional<platform::IniFile> m_ini;
    QHash<QString, QString> m_valores; // values already looked up in this parse, by section and key
};

} // namespace labels
