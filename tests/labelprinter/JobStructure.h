#pragma once
// The command structure of a printer job, read the way each language's printer reads it: every field that
// holds data is replaced by one mark, so two jobs that differ only in what their fields hold have the same
// structure, and a data byte that ended a field, opened one or started a command shows as a difference.
//   EPL 2, PPLB  "..." with a backslash escaping the next byte; a field never spans lines
//   TSPL         "..." with the sequence \["] standing for a double quote
//   ZPL II, ESC/Label  commands start at ^ or ~; the data of ^FD runs to the next of them; ^FH\ (which
//                only says that the data holds escapes) is left out
//   PPLA         lines end at CR; a label record is 15 bytes of fields, then its data up to the line end
#include "labelprinter/BrsETQ.h"

#include <QString>
#include <string>
#include <vector>

namespace jobstructure {

inline const std::string kCampo = "<dado>";
inline const std::string kCampoSemFim = "<campo sem fim>";

inline std::string quotedFields(const std::string &job, bool tspl)
{
    std::string out;
    size_t i = 0;
    while (i < job.size()) {
        if (job[i] != '"') {
            out.push_back(job[i++]);
            continue;
        }
        size_t j = i + 1;
        bool fechado = false;
        while (j < job.size() && job[j] != '\n') {
            if (tspl && job.compare(j, 4, "\\[\"]") == 0) {
                j += 4;
            } else if (!tspl && job[j] == '\\' && j + 1 < job.size()) {
                j += 2;
            } else if (job[j] == '"') {
                fechado = true;
                break;
            } else {
                ++j;
            }
        }
        out += fechado ? '"' + kCampo + '"' : '"' + kCampoSemFim;
        i = fechado ? j + 1 : j;
    }
    return out;
}

inline std::string caretFields(const std::string &job)
{
    std::string out;
    size_t i = 0;
    while (i < job.size()) {
        size_t fim = job.find_first_of("^~", i + 1);
        if (fim == std::string::npos)
            fim = job.size();
        const std::string comando = job.substr(i, fim - i);
        if (comando.rfind("^FD", 0) == 0)
            out += "^FD" + kCampo;
        else if (comando != "^FH\\")
            out += comando;
        i = fim;
    }
    return out;
}

inline std::string pplaRecords(const std::string &job)
{
    std::string out;
    size_t i = 0;
    while (i < job.size()) {
        size_t fim = job.find('\r', i);
        if (fim == std::string::npos)
            fim = job.size();
        const std::string linha = job.substr(i, fim - i);
        const bool registro = linha.size() >= 15 && linha[0] >= '1' && linha[0] <= '4';
        out += registro ? linha.substr(0, 15) + kCampo : linha;
        out += '\r';
        i = fim + 1;
    }
    return out;
}

inline std::string of(TBrsETQModelo modelo, const std::string &job)
{
    switch (modelo) {
    case etqEpl2:
    case etqPplb: return quotedFields(job, false);
    case etqTSPL: return quotedFields(job, true);
    case etqZPLII:
    case etqEscLabel: return caretFields(job);
    case etqPpla: return pplaRecords(job);
    default: return job;
    }
}

// The control bytes of a job in their order: line ends and the command bytes the writers put there
// themselves; data adds none. Bytes below 0x20 everywhere, and DEL in the languages that print it as a
// blank (in ZPL II field data DEL is a character like any other).
inline std::string controlBytes(TBrsETQModelo modelo, const std::string &job)
{
    const bool del = modelo != etqZPLII && modelo != etqEscLabel;
    std::string out;
    for (char c : job)
        if (static_cast<unsigned char>(c) < 0x20 || (del && c == 0x7F))
            out.push_back(c);
    return out;
}

// Hostile data and the harmless text of the same length that stands for it.
struct Dado
{
    QString hostil;
    QString inofensivo() const { return QString(hostil.size(), u'x'); }
};

// Quotes at the start, in the middle and at the end, TSPL's escape sequence, ZPL's command bytes, the
// characters of ZPL barcode subsets, commas, line breaks and other control bytes, non-Latin text and a text
// of 10,000 characters (the last one).
inline std::vector<Dado> hostileData()
{
    QString longo;
    while (longo.size() < 10000)
        longo += QStringLiteral("\"a\\[\"]b^XA~JA<>,\r\n\x01\x1B\x7F\\");
    longo.truncate(10000);
    return {
        {QStringLiteral("\"A")},
        {QStringLiteral("A\"B")},
        {QStringLiteral("AB\"")},
        {QStringLiteral("\"")},
        {QStringLiteral("\"A\"")},
        {QStringLiteral("A\\[\"]B\"C")},
        {QStringLiteral("\\[\"]")},
        {QStringLiteral("AB\\")},
        {QStringLiteral("AB\\[")},
        {QStringLiteral("^XA^FDX^FS~JA")},
        {QStringLiteral("<>,<,>")},
        {QStringLiteral("A\r\nP9\rN\n")},
        {QStringLiteral("\x01\x02L\x1B!R\x7F\x18")},
        {QStringLiteral("Привет 中文 😀 ĉ")},
        {longo},
    };
}

} // namespace jobstructure
