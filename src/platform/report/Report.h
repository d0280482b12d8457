#pragma once
// A report template bound to named datasets. Templates are our own JSON files (format described in
// Report/README.md) kept under the file names the windows ask for. Loading never throws: a missing,
// unreadable or foreign file leaves an empty report, whose prepare() gives no pages, and says why in
// lastError().
//
//     platform::report::Report report;
//     report.loadFromFile(platform::appPath("Report/EtiqGondula3Col63X25_A4.fr3"));
//     report.setDataset("Etiqueta", CDSEtiquetaImp);
//     report.setDataset("CabRel", CDSCabRel);
//     const PreparedReport &prepared = report.prepare();
//     output.print(prepared);
#include "platform/report/DisplayList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform::dataset {
class MemDataset;
}

namespace platform::report {

struct Template;

// The template `fileName` in the "Report" folder beside the running program, the name matched without regard
// to letter case as Windows matches it.
QString templatePath(const QString &fileName);

class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Replaces the template by the file's. False (and an empty report) when the file is missing, is not
    // JSON, or is not of our format; never throws. The prepared pages are dropped either way.
    bool loadFromFile(const QString &path);
    // The same from the file's bytes; `sourceName` only names the template in lastError().
    bool loadFromJson(const QByteArray &utf8, const QString &sourceName = {});
    // Back to an empty report (datasets stay bound).
    void clear();
    // True when no template is loaded.
    bool isEmpty() const;
    // Why the last load failed, in Portuguese; empty after a successful load.
    const QString &lastError() const { return m_lastError; }
    // The template's title, or its file name when it has none.
    QString title() const;

    // Binds a dataset under a report name (found without regard to case; binding a name again replaces it).
    // The dataset is not owned and must outlive the report's preparations. `fieldAliases` are lines
    // "Alias=Field": the template may then name the field by its alias; fields keep their own names too.
    void setDataset(const QString &name, const platform::dataset::MemDataset &dataset,
                    const QStringList &fieldAliases = {});
    void removeDataset(const QString &name);
    void clearDatasets();

    // Lays the template out over the datasets: a label report makes one label per posted record of its
    // master dataset, placed cell after cell on the page grid, new pages as needed; a single-record report
    // reads the current record of each dataset (also a record being inserted or edited). Every other
    // dataset is read at its current record. A missing dataset or field reads as empty text. Drops the pages
    // prepared before. Never moves a dataset's cursor or posts its pending record.
    const PreparedReport &prepare();
    // The pages of the last prepare().
    const PreparedReport &prepared() const { return m_prepared; }

private:
    std::unique_ptr<Template> m_template;
    struct Binding;
    std::vector<Binding> m_datasets;
    PreparedReport m_prepared;
    QString m_lastError;
    QString m_sourceName;
};

} // namespace platform::report
