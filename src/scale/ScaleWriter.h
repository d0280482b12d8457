#pragma once
// What a per-model scale file writer works with: the fourteen line lists of one generation, the items and
// operators, progress reports and the model table (display text, writer, file names) in ScaleModels.cpp.
#include "scale/BrsCargaBal.h"
#include "scale/ScaleLines.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file kinds, in the order their files are saved.
enum class ScaleFile {
    Itens,
    Setor,
    Receita,
    Nutricional,
    ProdutoNutricional,
    ProdutoReceita,
    Tara,
    Fornecedor,
    Fracionador,
    Extra1,
    Extra2,
    Conservacao,
    Teclado,
    Operador,
};
inline constexpr int ScaleFileCount = 14;

// One run of GerarArquivos as a writer sees it.
class ScaleLoadContext
{
public:
    explicit ScaleLoadContext(TBrsCargaBal &carga) : m_carga(carga) {}
    ScaleLoadContext(const ScaleLoadContext &) = delete;
    ScaleLoadContext &operator=(const ScaleLoadContext &) = delete;

    TBrsCargaBal &carga() { return m_carga; }
    TBrsCargaBalItens &produtos() { return m_carga.Produtos; }
    TBrsCargaBalOperadores &operadores() { return m_carga.Operadores; }
    ScaleLines &lista(ScaleFile file) { return m_lists[std::size_t(file)]; }
    const ScaleLines &lista(ScaleFile file) const { return m_lists[std::size_t(file)]; }

    // "Gerando produto %6.6d %s" for the item at zero-based position `index`.
    void progressoProduto(int index, const TBrsCargaBalItem &item) const;
    // "Gerando operador %s %s" for the operator at zero-based position `index`.
    void progressoOperador(int index, const TBrsCargaBalOperador &operador) const;

    // The code a model's sale type table gives; throws EBrsCargaBal naming the item, its sale type and
    // the model when the table has none, so no record is written with a shifted field.
    char tipoVenda(std::optional<char> code, const TBrsCargaBalItem &item) const;

private:
    TBrsCargaBal &m_carga;
    std::array<ScaleLines, ScaleFileCount> m_lists;
};

// Fills the lists of one model from the items (and operators).
using ScaleWriterFn = void (*)(ScaleLoadContext &);

struct ScaleModelInfo
{
    TBrsCargaBalModelo modelo;
    const char *modeloStr;                             // UTF-8
    ScaleWriterFn writer;
    std::array<const char *, ScaleFileCount> nomes;    // file name per ScaleFile; nullptr: no such file
};

// The row of the model table.
const ScaleModelInfo &scaleModelInfo(TBrsCargaBalModelo modelo);
// The file name of a kind of file for a model ("" when the model has no such file).
QString NomeArquivo(TBrsCargaBalModelo modelo, ScaleFile file);
// Every file name of every model, once each.
QStringList NomesDeTodosOsArquivos();

inline QString NomeArquivoItens(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Itens); }
inline QString NomeArquivoSetor(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Setor); }
inline QString NomeArquivoReceita(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Receita); }
inline QString NomeArquivoNutricional(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Nutricional); }
inline QString NomeArquivoProdutoNutricional(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::ProdutoNutricional); }
inline QString NomeArquivoProdutoReceita(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::ProdutoReceita); }
inline QString NomeArquivoTara(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Tara); }
inline QString NomeArquivoFornecedor(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Fornecedor); }
inline QString NomeArquivoFracionador(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Fracionador); }
inline QString NomeArquivoExtra1(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Extra1); }
inline QString NomeArquivoExtra2(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Extra2); }
inline QString NomeArquivoConservacao(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Conservacao); }
inline QString NomeArquivoTeclado(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Teclado); }
inline QString NomeArquivoOperador(TBrsCargaBalModelo m) { return NomeArquivo(m, ScaleFile::Operador); }

// Writes the lines to `path` whole: each line followed by CR LF, no byte-order mark, through a temporary
// file renamed over the target, so a failure leaves no half-written file. Throws platform::FileError.
void writeScaleFile(const QString &path, const ScaleLines &lines);
