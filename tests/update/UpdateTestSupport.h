#pragma once

#include "common/DateText.h"
#include "platform/UpdateScheduleStore.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePageFetcher.h"
#include "update/UpdatePrompts.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateSite.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <functional>

namespace tervano::test {

// A small HTTP/1.1 server on 127.0.0.1 that serves fixed answers by path, one request per
// connection. Unknown paths get 404; a silent answer accepts the request and never replies.
class PageServer final : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // a Location header, for redirects
        bool silent = false;
    };

    PageServer();

    void serve(const QByteArray& path, Answer answer) { answers_.insert(path, std::move(answer)); }
    // The update page of this server's site.
    void servePage(const QByteArray& body) { serve(kPagePath, Answer{200, body, {}, false}); }
    void servePage(Answer answer) { serve(kPagePath, std::move(answer)); }
    // "http://127.0.0.1:<port>"
    QString site() const;
    // The paths asked for, in order.
    const QList<QByteArray>& requests() const { return requests_; }

    static inline const QByteArray kPagePath = "/Update/Tervano/Updatesmyob.htm";

private:
    void answer(class QTcpSocket* socket);

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
    QList<QByteArray> requests_;
};

// Points the user's native settings (where the schedule lives off Windows) at a folder of
// its own for as long as it lives; a broken location makes every store unwritable.
class ScheduleLocation {
public:
    enum Kind { Writable, Unwritable };
    explicit ScheduleLocation(Kind kind = Writable);
    ~ScheduleLocation();
    ScheduleLocation(const ScheduleLocation&) = delete;
    ScheduleLocation& operator=(const ScheduleLocation&) = delete;

private:
    TempFolder folder_;
};

// Records what the check asked of the window. The update dialog is replaced by showDialog
// (nothing when not set).
class RecordingPrompts final : public UpdatePrompts {
public:
    QStringList versionQuestions; // the prefilled texts
    QString versionAnswer;
    QStringList dialogPaths;
    QList<QUrl> opened;
    std::function<void(UpdateOffer&)> showDialog;

    QString askCheckAsVersion(const QString& prefilled) override {
        versionQuestions.append(prefilled);
        return versionAnswer;
    }
    void showUpdateDialog(UpdateOffer& offer) override;
    bool openDocument(const QUrl& address) override {
        opened.append(address);
        return true;
    }
};

// The update check's parts as a test puts them together: the schedule in a temporary
// settings folder with a fixed today, the site of a local page server, real HTTP with a short
// time-out, and versions and connection state the test sets.
struct CheckParts {
    static inline const QDate kToday{2026, 3, 10};

    explicit CheckParts(ScheduleLocation::Kind kind = ScheduleLocation::Writable);

    UpdateCheck check();
    // A stored value of the schedule, as text; empty when missing.
    QString stored(const QString& name) const;
    void store(const QString& name, const QString& text);
    QString dayText(int daysFromToday) const;

    ScheduleLocation location;
    UpdateScheduleStore scheduleStore;
    DateText dates;
    UpdateSchedule schedule;
    PageServer server;
    UpdateSite site;
    UpdatePageFetcher fetcher{std::chrono::milliseconds(3000)};
    RecordingUserInterface ui;
    RecordingPrompts prompts;
    QString running = QStringLiteral("2.0.9.9");
    QString driver = QStringLiteral("7.9.0.1");
    bool connected = true;
    bool fullDebug = false;
    int driverReads = 0;
};

} // namespace tervano::test
