#pragma once
// A settings file read at every use, as the label options and the printer model are, without parsing it
// again while it has not changed: each read compares the file's identity, size and modification time with
// those of the last parse. A change written by any program between two labels is seen by the next label.
#include "platform/ini.h"

#include <QString>
#include <optional>
#include <sys/types.h>

namespace labels {

class IniVigiado
{
public:
    explicit IniVigiado(QString path);
    // The key's value; `padrao` when the file, section or key is missing.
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
    Assinatura m_assinatura;
    std::optional<platform::IniFile> m_ini;
};

} // namespace labels
