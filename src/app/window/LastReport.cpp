/*
 * Chooses the report "View report" shows, either run_'s report held in memory or the last file
 * ReportArchive lists in the link folder's Reports folder. Then it opens that report in a
 * ReportViewer. viewer_ is a QPointer, and the viewer deletes itself on close, so viewer() becomes
 * nullptr once it is closed. Each view call closes any earlier viewer before opening a new one.
 */
#include "app/window/LastReport.h"

#include "app/LinkSession.h"
#include "app/PostingReport.h"
#include "app/PostingRun.h"
#include "app/ReportArchive.h"
#include "app/window/ReportViewer.h"
#include "app/window/WindowDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tervano {

LastReport::LastReport(LinkSession& session, PostingRun& run, WindowDialogs& dialogs)
    : session_(session), run_(run), dialogs_(dialogs) {}

bool LastReport::available() const {
    // True when this session has a report in memory or the Reports folder lists at least one file.
    return run_.lastReport().started.isValid() || !newestReportFile().isEmpty();
}

ReportViewer* LastReport::viewer() const {
    return viewer_.data();
}

QString LastReport::newestReportFile() const {
    const QString folder = QDir(session_.linkFolder()).filePath(QStringLiteral("Reports"));
    const QStringList reports = ReportArchive(folder).reportFiles();
    // The last entry of reportFiles() is taken as the newest.
    return reports.isEmpty() ? QString() : QDir(folder).filePath(reports.last());
}

ReportViewer* LastReport::view(QWidget* parent) {
    const PostingReport& report = run_.lastReport();
    const QString newest = newestReportFile();
    // This session's last run or preview, unless a report was written after it (a background
    // run, or this session's own run, whose file is the same report).
    const bool shownFromMemory =
        report.started.isValid() &&
        (newest.isEmpty() ||
         (newest != run_.lastReportPath() && QFileInfo(newest).lastModified() <= report.ended));
    QString title;
    QString html;
    QString pdfName;
    QByteArray csv;
    if (shownFromMemory) {
        title =
            report.preview ? QStringLiteral("Posting preview") : QStringLiteral("Posting report");
        html = postingReportHtml(report);
        csv = ReportArchive::csvFileBytes(postingReportCsv(report));
        // The base name carries the run's start as yyyyMMdd_HHmmss; the same base names the PDF
        // and the CSV.
        pdfName = (report.preview ? QStringLiteral("PostingPreview_")
                                  : QStringLiteral("PostingReport_")) +
                  report.started.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    } else if (!newest.isEmpty()) {
        QFile file(newest);
        // On a read failure an error is shown and any viewer already open is left as it was.
        if (!file.open(QIODevice::ReadOnly)) {
            dialogs_.error(parent, QStringLiteral("The report %1 cannot be read: %2")
                                       .arg(QDir::toNativeSeparators(newest), file.errorString()));
            return nullptr;
        }
        title = QStringLiteral("Posting report - ") + QDir::toNativeSeparators(newest);
        html = QString::fromUtf8(file.readAll());
        pdfName = QFileInfo(newest).completeBaseName();
        // A report kept from before its figures were written beside it has none.
        QFile figures(ReportArchive::csvBeside(newest));
        // Without the figures file csv stays empty.
        if (figures.open(QIODevice::ReadOnly)) {
            csv = figures.readAll();
        }
    } else {
        // Nothing in memory and no file: no viewer and no message.
        return nullptr;
    }
    if (viewer_) {
        // Closing the old viewer deletes it through WA_DeleteOnClose before viewer_ is replaced.
        viewer_->close();
    }
    viewer_ = new ReportViewer(title, html, dialogs_, parent);
    viewer_->setPdfName(pdfName + QStringLiteral(".pdf"));
    viewer_->setCsv(csv, pdfName + QStringLiteral(".csv"));
    // With delete-on-close, closing the window frees the viewer and nulls viewer_.
    viewer_->setAttribute(Qt::WA_DeleteOnClose);
    viewer_->show();
    return viewer_;
}

} // namespace tervano
