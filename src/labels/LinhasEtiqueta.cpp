#include "labels/LinhasEtiqueta.h"

#include "labels/ConfiguracaoETQ.h"
#include "platform/codepage.h"
#include "platform/dataset/MemDataset.h"
#include "platform/report/Barcode.h"

#include <algorithm>

using platform::dataset::Field;
using platform::dataset::FieldType;
using platform::dataset::MemDataset;

namespace labels {

QString produtoDaLinha(const DadosLinha &d)
{
    return d.nome.isEmpty() ? d.codigoInterno : d.nome;
}

int copiasDaLinha(layouts::Execucao execucao, const DadosLinha &d)
{
    return execucao == layouts::Execucao::PorLinha ? textoParaInteiro(d.qtdTexto, 1) : 1;
}

long long etiquetasDaLinha(layouts::Execucao execucao, const DadosLinha &d)
{
    switch (execucao) {
    case layouts::Execucao::PorPosicao: return std::max(d.qtd, 0);
    case layouts::Execucao::PorLinha: return std::max(copiasDaLinha(execucao, d), 1);
    case layouts::Execucao::PorLinhaUma:
    case layouts::Execucao::Volumes: break;
    }
    return 1;
}

namespace {

// A field's text as a label shows it; a number with decimals gets the decimal comma.
QString texto(const Field *f)
{
    if (!f)
        return {};
    // The value is fetched once: texts and whole numbers are the value's own text.
    const QVariant v = f->value();
    if (!v.isValid())
        return {};
    switch (f->dataType()) {
    case FieldType::Float: {
        QString s = QString::number(f->asFloat(), 'g', 15);
        s.replace(u'.', u',');
        return s;
    }
    case FieldType::String:
    case FieldType::Integer: return v.toString();
    default: return f->asString();
    }
}

} // namespace

ColunasEtiqueta::ColunasEtiqueta(const MemDataset &linhas)
    : m_nome(linhas.findField(QStringLiteral("NOME"))), m_gtin(linhas.findField(QStringLiteral("GTIN"))),
      m_codigo(linhas.findField(QStringLiteral("CodigoInterno"))), m_preco(linhas.findField(QStringLiteral("PRECO"))),
      m_precoAtacado(linhas.findField(QStringLiteral("PrecoAtacado"))),
      m_unidade(linhas.findField(QStringLiteral("UNIDADE"))), m_qtd(linhas.findField(QStringLiteral("QTD"))),
      m_qtdAtacado(linhas.findField(QStringLiteral("Qtd Atacado")))
{
}

DadosLinha ColunasEtiqueta::ler() const
{
    DadosLinha d;
    // Composed before the layouts cut and centre it in characters: a name the ERP sent decomposed prints as the
    // same name typed with accented letters.
    d.nome = platform::composed(texto(m_nome));
    const platform::report::ColumnCode gtin =
        platform::report::codeInColumn(texto(m_gtin), m_gtin ? m_gtin->size() : 0);
    d.gtin = gtin.code;
    d.gtinInteiro = gtin.whole;
    d.codigoInterno = texto(m_codigo);
    d.preco = m_preco ? m_preco->asFloat() : 0.0;
    d.precoAtacado = m_precoAtacado ? m_precoAtacado->asFloat() : 0.0;
    d.unidade = texto(m_unidade);
    d.qtdAtacado = texto(m_qtdAtacado);
    d.qtdTexto = texto(m_qtd);
    d.qtd = m_qtd ? m_qtd->asInteger() : 0; // an empty QTD reads as 0
    return d;
}

} // namespace labels
