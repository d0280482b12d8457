// Times the shelf-label sheet: the rows of a CSV (NOME;PRECO;GTIN, first line the keys) become the "Etiqueta"
// dataset, the template is prepared and the PDF written. Prints the best of the runs in milliseconds.
//
//     bench_report_labels ROWS.csv TEMPLATE.fr3 OUT.pdf [RUNS]
#include "platform/dataset/MemDataset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

using platform::dataset::FieldType;
using platform::dataset::MemDataset;

// Loads the CSV into one dataset up front, then lets each run build a fresh report from the
// template, bind the same two datasets, prepare it and write over the same PDF, so no run reuses
// another's prepared pages. Exits with 2 when arguments are missing and 1 when the CSV or the
// template can't be read.
int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "uso: %s LINHAS.csv MODELO.fr3 SAIDA.pdf [VEZES]\n", argv[0]);
        return 2;
    }
    // Text that isn't a number gives 0 from atoi and is raised to 1, so the loop runs at least
    // once and the times don't stay at -1.
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    // Read once, outside the timing: the windows have their rows in memory already.
    MemDataset etiqueta;
    etiqueta.addField(QStringLiteral("ID_PRODUTO"), FieldType::String, 10);
    etiqueta.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    etiqueta.addField(QStringLiteral("GTIN"), FieldType::String, 14);
    etiqueta.addField(QStringLiteral("NOME"), FieldType::String, 60);
    etiqueta.addField(QStringLiteral("QTD"), FieldType::Integer);
    etiqueta.addField(QStringLiteral("PRECO"), FieldType::Float);
    etiqueta.addField(QStringLiteral("UNIDADE"), FieldType::String, 20);
    etiqueta.createDataSet();
    QFile csv(QString::fromLocal8Bit(argv[1]));
    if (!csv.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "não foi possível ler %s\n", argv[1]);
        return 1;
    }
    QTextStream in(&csv);
    in.readLine(); // keys
    int n = 0;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u';');
        // A blank or short line is skipped before n grows, so the numbering has no gaps and n
        // equals the rows appended.
        if (f.size() < 3)
            continue;
        QString price = f[1];
        // The dots go first, while they can only be thousands separators: "R$ 1.234,56" becomes
        // "1234,56", then "1234.56". In the other order the decimal point would be lost as well,
        // giving 123456.
        price.remove(QStringLiteral("R$ ")).remove(u'.').replace(u',', u'.');
        ++n;
        // Values follow the order of the addField calls, not that of the CSV. The running number
        // fills both ID_PRODUTO and CodigoInterno.
        etiqueta.appendRecord({QString::number(n), QString::number(n), f[2], f[0], 1, price.toDouble(), QStringLiteral("UN")});
    }
    MemDataset cabRel;
    cabRel.addField(QStringLiteral("MostraLinhas"), FieldType::String, 1);
    cabRel.addField(QStringLiteral("MostraValor"), FieldType::String, 1);
    cabRel.addField(QStringLiteral("AlturaEtq"), FieldType::Float);
    cabRel.createDataSet();
    cabRel.appendRecord({QStringLiteral("N"), QStringLiteral("S"), 3.0});

    qint64 best = -1;
    qint64 bestPrepare = -1;
    int pages = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // Started before the template is loaded, so both the prepare time and the total include
        // reading it.
        t.start();
        platform::report::Report report;
        if (!report.loadFromFile(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "%s\n", qPrintable(report.lastError()));
            return 1;
        }
        report.setDataset(QStringLiteral("Etiqueta"), etiqueta);
        report.setDataset(QStringLiteral("CabRel"), cabRel);
        const platform::report::PreparedReport &prepared = report.prepare();
        const qint64 prepareMs = t.elapsed();
        // Kept apart from the best total, so the two printed times can come from different runs.
        if (bestPrepare < 0 || prepareMs < bestPrepare)
            bestPrepare = prepareMs;
        platform::report::writePdf(prepared, QString::fromLocal8Bit(argv[3]));
        const qint64 ms = t.elapsed();
        pages = prepared.pageCount();
        if (best < 0 || ms < best)
            best = ms;
    }
    std::printf("%d etiquetas, %d páginas: %lld ms (preparar %lld ms)\n", n, pages, static_cast<long long>(best),
                static_cast<long long>(bestPrepare));
    return 0;
}
