#pragma once

#include "support/TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tervano::test {

// A demo link folder made by scripts/demo-folder.sh in a temporary folder: staging database,
// sandbox company file, the stand-in driver in a private odbcinst.ini, settings and the
// demo's three batches. A failing script is a test failure.
class DemoLinkFolder {
public:
    DemoLinkFolder();

    QString dir() const { return temp_.file(QStringLiteral("link")); }
    QString file(const QString& name) const { return dir() + QLatin1Char('/') + name; }
    // The environment a program run on this folder needs, then extra.
    QStringList environment(const QStringList& extra = {}) const;
    // Points this process at the folder (TERVANOMYOB_HOME, ODBCSYSINI). Before the first ODBC
    // call of the process: unixODBC reads where its drivers are once.
    void useInThisProcess() const;
    // The first column of the first row of a statement against the company file; -1 when
    // the sandbox tool fails.
    int count(const QString& statement) const;
    // The demo's batches taken out of the pending folder and one generated batch of sales
    // invoices put in (tervano-export --generate), dated from the demo's cutover date on.
    void useGeneratedBatch(int transactions, int batchNumber) const;
    // The one cost centre the demo leaves unmapped mapped too, so that every sales invoice posts.
    void mapEveryCostCentre() const;
    // The demo's mapping file name (accmap, taxmap) made again from its template with each
    // text of changes replaced.
    void rebuildMapping(const QString& name,
                        const QList<std::pair<QString, QString>>& changes) const;

protected:
    TempFolder temp_;
};

} // namespace tervano::test
