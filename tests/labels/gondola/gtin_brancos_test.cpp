// GTINs from the ERP with blanks, on the label sheets (the report templates) of the shelf-label and wholesale
// windows, through the windows' own rows: blanks around a GTIN are not part of it (its EAN, decoded from the
// printed page); a GTIN with a blank inside, or longer than its column (cut by it), has no bars and shows its text.
#include "labels/EtiquetaAtacarejo.h"
#include "labels/EtiquetaGondula.h"
#include "labels/labels_test_support.h"
#include "platform/report/Report.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::dataset::MemDataset;
using platform::report::Symbology;

namespace {

struct Caso
{
    const char *doErp;  // the GTIN as the ERP sends it
    const char *texto;  // what the sheet shows
    Symbology barras;
};

const Caso kCasos[] = {
    {"7891000315507 ", "7891000315507", Symbology::Ean13},
    {" 96385074", "96385074", Symbology::Ean8},
    {"789 1000 315507", "789 1000 315507", Symbology::None},
    // Longer than any GTIN: it fills its column.
    {"789100031550712", "789100031550712", Symbology::None},
    // Cut by its column of 15 after two blanks: what is left reads as a GTIN, and is not the ERP's.
    {"7891000315507  9", "7891000315507", Symbology::None},
};

TViewProdutoEssencialVO produto(int i, const char *gtin)
{
    TViewProdutoEssencialVO p;
    p.Id = 100 + i;
    p.Nome = QStringLiteral("PRODUTO %1").arg(i);
    p.Codigo = QString::number(1000 + i); // digits: the GTIN itself goes to the sheet
    p.Gtin = QString::fromLatin1(gtin);
    p.ValorVenda = 9.9;
    p.Unid = QStringLiteral("UN");
    p.ValorVenda2 = 8.5;
    p.QtdAtacado = 6;
    return p;
}

QString modelo(const QString &nome)
{
    return QStringLiteral(BRISVANE_TEST_DATA "/../../Report/") + nome;
}

// The barcode items of the prepared sheet, in the order of the rows.
void verificar(const platform::report::PreparedReport &folha)
{
    const auto barras = folha.itemsNamed(QStringLiteral("barras"));
    ASSERT_EQ(barras.size(), std::size(kCasos));
    for (size_t i = 0; i < std::size(kCasos); ++i) {
        SCOPED_TRACE(kCasos[i].doErp);
        EXPECT_EQ(barras[i]->text, QString::fromLatin1(kCasos[i].texto));
        EXPECT_EQ(barras[i]->symbology, kCasos[i].barras);
        EXPECT_EQ(barras[i]->bars.isEmpty(), kCasos[i].barras == Symbology::None);
    }
}

} // namespace

// The shelf-label window's rows of the products, expanded into its print rows, with its print options.
struct LinhasDaJanela
{
    LinhasDaJanela()
    {
        labels::defineLabelRows(etq);
        labels::definePrintRows(imp);
        labels::definePrintOptions(cab);
        for (size_t i = 0; i < std::size(kCasos); ++i)
            labels::appendLabelRow(etq, produto(int(i), kCasos[i].doErp), 1);
        labels::expandPrintRows(etq, imp);
        labels::writePrintOptions(cab, false, true, 3);
    }
    // The sheet of label type `tipo`, prepared over the rows.
    const platform::report::PreparedReport &folha(int tipo)
    {
        EXPECT_TRUE(relatorio.loadFromFile(modelo(labels::templateForLabelType(tipo)))) << relatorio.lastError().toStdString();
        relatorio.setDataset(QStringLiteral("Etiqueta"), imp);
        relatorio.setDataset(QStringLiteral("CabRel"), cab);
        return relatorio.prepare();
    }
    MemDataset etq, imp, cab;
    platform::report::Report relatorio;
};

TEST(GtinComBrancos, EveryLabelSheetOfTheShelfLabelWindow)
{
    LinhasDaJanela linhas;
    // The grid shows the GTIN without the blanks around it.
    EXPECT_EQ(linhas.etq.valueAt(0, linhas.etq.fieldByName(QStringLiteral("GTIN")).index()).toString(),
              QStringLiteral("7891000315507"));
    for (int tipo = 0; tipo < 11; ++tipo) {
        SCOPED_TRACE(labels::templateForLabelType(tipo).toStdString());
        verificar(linhas.folha(tipo));
    }
}

TEST(GtinComBrancos, TheWholesaleLabel)
{
    namespace atacarejo = labels::atacarejo;
    MemDataset etq, imp, cab;
    atacarejo::defineLabelRows(etq);
    atacarejo::definePrintRows(imp);
    atacarejo::definePrintOptions(cab);
    for (size_t i = 0; i < std::size(kCasos); ++i)
        atacarejo::appendLabelRow(etq, produto(int(i), kCasos[i].doErp), atacarejo::Origem::PorCodigo, QStringLiteral("1"));
    atacarejo::buildPrintRows(etq, imp);
    atacarejo::appendPrintOptions(cab, true);
    platform::report::Report folha;
    ASSERT_TRUE(folha.loadFromFile(modelo(atacarejo::TemplateAtacarejo))) << folha.lastError().toStdString();
    folha.setDataset(QStringLiteral("Etiqueta"), imp);
    folha.setDataset(QStringLiteral("CabRel"), cab);
    verificar(folha.prepare());
}

// The sheet of three columns printed to a PDF: a reader decodes the two GTINs that had blanks around them, and
// nothing of the others.
TEST(GtinComBrancos, APrintedSheetDecodesToTheGtinsThemselves)
{
    if (!labelstest::leitorDeCodigos())
        GTEST_SKIP() << "zbar-tools and poppler-utils are needed";
    LinhasDaJanela linhas;
    QTemporaryDir dir;
    EXPECT_EQ(labelstest::codigosImpressos(linhas.folha(1), dir.path()),
              (QStringList{QStringLiteral("EAN-13:7891000315507"), QStringLiteral("EAN-8:96385074")}));
}
