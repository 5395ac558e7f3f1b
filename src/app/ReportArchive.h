#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tervano {

// The posting reports of a link folder (its reportFiles folder): one file per run, named by the
// run's start to the second, PostingReport_yyyyMMdd_HHmmss.html; a second run that starts in
// the same second gets _01, _02 ... after it, so no report is ever written over. The newest
// reports are kept, older ones removed. Beside each report lies its figures for a
// spreadsheet, under the same name ending .csv.
class ReportArchive {
public:
    static constexpr int kDefaultKeep = 200;

    explicit ReportArchive(QString folder, int keep = kDefaultKeep);

    // Writes the report under a name of its own and removes the oldest beyond the number
    // kept. Returns the path, or empty when it could not be written (problem then says why).
    // csv: the report's figures as comma separated lines; none written when empty.
    QString write(const QString& html, const QDateTime& started, QString* problem = nullptr,
                  const QString& csv = QString());
    // The reports there, oldest first.
    QStringList reportFiles() const;
    // The figures file beside a report.
    static QString csvBeside(const QString& reportPath);
    // CSV text as a spreadsheet program reads it: UTF-8 with a byte order mark.
    static QByteArray csvFileBytes(const QString& csv);

private:
    void removeOldest();

    QString folder_;
    int keep_;
};

} // namespace tervano
