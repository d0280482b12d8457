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
#include <functional>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace labelstest {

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
