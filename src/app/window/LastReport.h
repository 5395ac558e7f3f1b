#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace tervano {

class LinkSession;
class PostingRun;
class ReportViewer;
class WindowDialogs;

// The report "View report" opens: this session's last run or preview from memory, unless a
// report file was written after it (a background run), and then the newest file of the link
// folder's reports. One viewer at a time: a new one closes the one before.
class LastReport final {
public:
    LastReport(LinkSession& session, PostingRun& run, WindowDialogs& dialogs);

    // There is a report to view.
    bool available() const;
    // Opens the report in a viewer over parent; nullptr when there is none or it cannot be read.
    ReportViewer* view(QWidget* parent);
    // The viewer open now, if any.
    ReportViewer* viewer() const;

private:
    // The newest posting report in the link folder's reports folder, or empty.
    QString newestReportFile() const;

    LinkSession& session_;
    PostingRun& run_;
    WindowDialogs& dialogs_;
    QPointer<ReportViewer> viewer_;
};

} // namespace tervano
