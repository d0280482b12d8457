#include "scale/ScaleWriter.h"

#include "scale/BrsCargaBalFormato.h"

#include <QSaveFile>

namespace {

// Windows-1252 bytes folded to lower case: ASCII letters, the accented Latin-1 letters and the four
// letters of the 0x80-0x9F block that have a case partner.
struct FoldTable
{
    unsigned char map[256];
    constexpr FoldTable() : map()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            map[c] = static_cast<unsigned char>(c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                map[c] = static_cast<unsigned char>(c + 32);
        map[0x8A] = 0x9A; // Š
        map[0x8C] = 0x9C; // Œ
        map[0x8E] = 0x9E; // Ž
        map[0x9F] = 0xFF; // Ÿ
    }
};
constexpr FoldTable foldTable;

inline unsigned char fold(char c)
{
    return foldTable.map[static_cast<unsigned char>(c)];
}

} // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::size_t ScaleLines::FoldedHash::operator()(std::size_t index) const
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (char c : (*lines)[index]) {
        h ^= fold(c);
        h *= 1099511628211ull;
    }
    return std::size_t(h);
}

bool ScaleLines::FoldedEqual::operator()(std::size_t a, std::size_t b) const
{
    return equalIgnoringCase((*lines)[a], (*lines)[b]);
}

ScaleLines::ScaleLines() : m_index(0, FoldedHash{&m_lines}, FoldedEqual{&m_lines}) {}

void ScaleLines::add(std::string line)
{
    m_lines.push_back(std::move(line));
    if (m_indexed)
        m_index.insert(m_lines.size() - 1);
}

bool ScaleLines::addUnique(std::string line)
{
    if (!m_indexed) {
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            m_index.insert(i);
        m_indexed = true;
    }
    m_lines.push_back(std::move(line));
    if (m_index.insert(m_lines.size() - 1).second)
        return true;
    m_lines.pop_back();
    return false;
}

void ScaleLines::prepend(const ScaleLines &front)
{
    m_lines.insert(m_lines.begin(), front.m_lines.begin(), front.m_lines.end());
    m_index.clear();
    m_indexed = false;
}

void ScaleLoadContext::progressoProduto(int index, const TBrsCargaBalItem &item) const
{
    if (!m_carga.OnProgresso)
        return;
    // "%6.6d": at least six digits, zeros in front, the sign before them.
    const std::int64_t code = item.Codigo;
    const QString digits = QStringLiteral("%1").arg(code < 0 ? -code : code, 6, 10, QLatin1Char('0'));
    const QString text = QStringLiteral("Gerando produto %1%2 %3")
                             .arg(code < 0 ? QStringLiteral("-") : QString(), digits, item.Descricao);
    m_carga.Progresso(text, index, m_carga.Produtos.Count());
}

void ScaleLoadContext::progressoOperador(int index, const TBrsCargaBalOperador &operador) const
{
    if (!m_carga.OnProgresso)
        return;
    m_carga.Progresso(QStringLiteral("Gerando operador %1 %2").arg(operador.Codigo, operador.Nome), index,
                      m_carga.Operadores.Count());
}

char ScaleLoadContext::tipoVenda(std::optional<char> code, const TBrsCargaBalItem &item) const
{
    if (code)
        return *code;
    throw EBrsCargaBal(QStringLiteral("O tipo de venda %1 do produto %2 (%3) não é aceito pela balança %4.")
                           .arg(NomeTipoVenda(item.Tipo))
                           .arg(item.Codigo)
                           .arg(item.Descricao, m_carga.ModeloStr()));
}

void writeScaleFile(const QString &path, const ScaleLines &lines)
{
    QSaveFile file(path);
    auto fail = [&](const QString &reason) {
        throw platform::FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    constexpr std::size_t chunk = 1 << 20;
    std::string buffer;
    buffer.reserve(chunk + 4096);
    auto flush = [&] {
        if (!buffer.empty() && file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
            fail(file.errorString());
        buffer.clear();
    };
    for (const std::string &line : lines.lines()) {
        if (buffer.size() + line.size() + 2 > chunk)
            flush();
        if (line.size() + 2 > chunk) {
            if (file.write(line.data(), qint64(line.size())) != qint64(line.size()))
                fail(file.errorString());
        } else {
            buffer.append(line);
        }
        buffer.append("\r\n");
    }
    flush();
    if (!file.commit())
        fail(file.errorString());
}
