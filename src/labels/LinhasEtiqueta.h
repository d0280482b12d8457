#pragma once
// The label rows as the layouts' merge source: one record of values per row, read from the rows of the window
// that asked for the print, and the rule of how many labels a row asks for.
#include "labels/LayoutsEtiqueta.h"

#include <QString>

namespace platform::dataset {
class Field;
class MemDataset;
} // namespace platform::dataset

namespace labels {

// The values of one label row.
struct DadosLinha
{
    QString nome;
    QString gtin;            // without the blanks around it
    bool gtinInteiro = true; // false: no whole code (a blank inside, or cut by its column), which gets no bars
    QString codigoInterno;
    double preco = 0;
    double precoAtacado = 0;
    QString unidade;
    QString qtdAtacado;
    QString qtdTexto;
    int qtd = 0;
};

// The row's product as the user knows it, for messages: its name, or its code when it has no name.
QString produtoDaLinha(const DadosLinha &d);

// The copies a row's job asks the component for: the row's QTD where a layout prints it as copies (1 when it
// is not a number; 0 and negative numbers as they are, which the component prints as one), otherwise one.
int copiasDaLinha(layouts::Execucao execucao, const DadosLinha &d);

// The labels a row prints: per-row layouts their copies (one for fewer than one), or a single label; the
// position-filled layouts a tag per unit of QTD (none for 0 or less).
long long etiquetasDaLinha(layouts::Execucao execucao, const DadosLinha &d);

// The columns of the label rows, found once per print by name without regard to case: CodigoInterno, GTIN,
// PRECO, QTD, NOME, UNIDADE, PrecoAtacado and "Qtd Atacado". A missing column reads as empty.
class ColunasEtiqueta
{
public:
    explicit ColunasEtiqueta(const platform::dataset::MemDataset &linhas);
    // The current row.
    DadosLinha ler() const;

private:
    const platform::dataset::Field *m_nome, *m_gtin, *m_codigo, *m_preco, *m_precoAtacado, *m_unidade, *m_qtd,
        *m_qtdAtacado;
};

} // namespace labels
