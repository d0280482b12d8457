#pragma once
// What the label and poster window tests share: the sample ERP's test account with products of their own,
// a report output whose dialogs are modal windows, and readable texts in failure messages.
#include "platform/report/ReportOutput.h"
#include "platform/ui/Services.h"
#include "session/erp_fixture.h"
#include "testsupport.h"
#include "uisupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <functional>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace labelstest {

// Whether the tools that print a report to pictures and read their barcodes are here (poppler-utils, zbar-tools).
inline bool leitorDeCodigos()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// What a barcode reader decodes from `report` printed to a PDF in folder `pasta` and rendered at 300 dpi, sorted
// ("EAN-13:7891234567895", ...). A step that fails gives a line that says so.
inline QStringList codigosImpressos(const platform::report::PreparedReport &report, const QString &pasta)
{
    const QString pdf = QDir(pasta).filePath(QStringLiteral("etiquetas.pdf"));
    platform::report::writePdf(report, pdf);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, QDir(pasta).filePath(QStringLiteral("folha"))});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {QStringLiteral("pdftoppm falhou: ") + QString::fromUtf8(render.readAllStandardError())};
    QStringList lidos;
    for (const QString &pagina : QDir(pasta).entryList({QStringLiteral("folha*.png")}, QDir::Files, QDir::Name)) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QDir(pasta).filePath(pagina)});
        if (!zbar.waitForFinished(60000))
            return {QStringLiteral("zbarimg não terminou")};
        lidos << QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    lidos.sort();
    return lidos;
}

// The session tests' catalogue with the members of `json` ("produtos", "promocoes", ...) put in place of its own.
inline sampleerp::Catalogue catalogoCom(const char *json)
{
    QJsonObject raiz = QJsonDocument::fromJson(erptest::Catalogo).object();
    const QJsonObject proprio = QJsonDocument::fromJson(json).object();
    for (auto it = proprio.begin(); it != proprio.end(); ++it)
        raiz.insert(it.key(), it.value());
    return sampleerp::Catalogue::fromObject(raiz);
}

// The report output as the program runs it: the print dialog ("QPrintDialog") and the preview
// ("QPrintPreviewDialog") are modal windows, run through the window services, which answer them.
class ModalOutput : public platform::report::RecordingOutput
{
public:
    bool print(const platform::report::PreparedReport &report) override
    {
        RecordingOutput::print(report);
        return runDialog(QStringLiteral("QPrintDialog")) == QDialog::Accepted;
    }
    void preview(const platform::report::PreparedReport &report) override
    {
        RecordingOutput::preview(report);
        runDialog(QStringLiteral("QPrintPreviewDialog"));
    }

private:
    static int runDialog(const QString &name)
    {
        QDialog dialog;
        dialog.setObjectName(name);
        return platform::ui::runModal(dialog);
    }
};

// An answer for the first modal window a key opens: while it is open, the same key comes again at the text box
// and at the window, and `button` (when given) is clicked; then the window is cancelled. Later windows are
// cancelled at once.
inline std::function<int(QDialog &)> keyAgainWhileOpen(QWidget *textBox, QWidget *window, int key,
                                                      QAbstractButton *button = nullptr)
{
    return [textBox, window, key, button, first = true](QDialog &) mutable {
        if (std::exchange(first, false)) {
            testsupport::pressKey(textBox, key);
            testsupport::pressKey(window, key);
            if (button)
                button->click();
        }
        return int(QDialog::Rejected);
    };
}

} // namespace labelstest
