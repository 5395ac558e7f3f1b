#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tervano {

// The posting reports of a link folder (its Reports folder): one file per run, named by the
// run's start to the second, PostingReport_yyyyMMdd_HHmmss.html; a second run that starts in
// the same second gets _01, _02 ... after it, so no report is ever written over. The newest
// reports are kept, older ones removed. Beside each report lies its figures for a
// spreadsheet, under the same name ending .csv.
class ReportArchive {
public:
    static constexpr int DefaultKeep = 200;

    explicit ReportArchive(QString folder, int keep = DefaultKeep);

    // Writes the report under a name of its own and removes the oldest beyond the number
    // kept. Returns the path, or empty when it could not be written (problem then says why).
    // csv: the report's figures as comma separated lines; none written when empty.
    QString Write(const QString& html, const QDateTime& started, QString* problem = nullptr,
                  const QString& csv = QString());
    // The reports there, oldest first.
    QStringList Reports() const;
    // The figures file beside a report.
    static QString CsvBeside(const QString& reportPath);
    // CSV text as a spreadsheet program reads it: UTF-8 with a byte order mark.
    static QByteArray CsvFileBytes(const QString& csv);

private:
    void RemoveOldest();

    QString folder_;
    int keep_;
};

} // namespace tervano
