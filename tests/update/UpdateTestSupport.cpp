/*
 * Implements the update tests' helpers: a gtest environment that owns the QApplication, a loopback
 * HTTP server that answers fixed pages, a redirect of native user settings into a temporary
 * folder, the recording prompts, and CheckParts, which wires these into an UpdateCheck.
 * CheckParts' members are built in declaration order, so location redirects the settings before
 * the schedule store exists, and server listens before site reads its port. Tests read results
 * back through the server's request list, the prompts' recorded fields and stored().
 */
#include "UpdateTestSupport.h"

#include "update/UpdateOffer.h"

#include <QApplication>
#include <QSettings>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace tervano::test {

namespace {

// One QApplication for the whole test program: the event loop of the page requests and the
// update dialog (on the offscreen platform) need it.
class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // argc and argv are static because QApplication keeps references to them for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "test_update";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

PageServer::PageServer() {
    // Listening on localhost with no port given lets the system pick a free port; site() reads it
    // back.
    if (!server_.listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("the page server cannot listen");
    }
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Parenting the socket to this object frees it together with the server.
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { answer(socket); });
        }
    });
}

QString PageServer::site() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void PageServer::answer(QTcpSocket* socket) {
    // Each connection gets one answer; bytes that arrive after the reply are ignored.
    if (socket->property("answered").toBool()) {
        return;
    }
    // A request can arrive in pieces, so the bytes so far are kept on the socket. Parsing waits
    // for the blank line that ends the headers.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) {
        return;
    }
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    // In a request line such as "GET /a HTTP/1.1" the path is the second space-separated field. A
    // malformed line gives an empty path, which falls through to the 404 answer.
    const QByteArray path = requestLine.size() > 1 ? requestLine.at(1) : QByteArray();
    requests_.append(path);
    const Answer found = answers_.value(path, Answer{404, "not here", {}, false});
    // A silent answer is still recorded in requests_, but the socket is left open with no reply.
    if (found.silent) {
        return;
    }
    // Connection: close and an exact Content-Length tell the client where the body ends.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(found.status) + ' ' +
                          reasonPhrase(found.status) +
                          "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(found.body.size()) + "\r\n";
    if (!found.location.isEmpty()) {
        response += "Location: " + found.location + "\r\n";
    }
    socket->write(response + "\r\n" + found.body);
    socket->disconnectFromHost();
}

ScheduleLocation::ScheduleLocation(Kind kind) {
    QString path = folder_.path();
    if (kind == Unwritable) {
        // A folder cannot be made below a plain file, whoever runs the test.
        writeBytes(folder_.file(QStringLiteral("plain-file")), "x");
        // The settings path then lies below a plain file, so every write to it fails.
        path = folder_.file(QStringLiteral("plain-file/settings"));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
}

ScheduleLocation::~ScheduleLocation() {
    // Nothing after the test may reach this folder, or the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("/dev/null/tervano-test-settings"));
}

void RecordingPrompts::showUpdateDialog(UpdateOffer& offer) {
    dialogPaths.append(offer.updatePath());
    if (showDialog) {
        showDialog(offer);
    }
}

CheckParts::CheckParts(ScheduleLocation::Kind kind)
    : location(kind), schedule(scheduleStore, dates, [] { return kToday; }), site(server.site()) {}

UpdateCheck CheckParts::check() {
    UpdateCheckSources sources;
    sources.runningVersion = [this] { return running; };
    // driverReads lets a test count how often the check asks for the driver version.
    sources.driverVersion = [this] {
        ++driverReads;
        return driver;
    };
    sources.isConnectedToInternet = [this] { return connected; };
    return UpdateCheck(schedule, fetcher, site, sources, ui, prompts, fullDebug);
}

QString CheckParts::stored(const QString& name) const {
    return scheduleStore.value(name).value_or(QString());
}

void CheckParts::store(const QString& name, const QString& text) {
    scheduleStore.setValue(name, text);
}

QString CheckParts::dayText(int daysFromToday) const {
    // Renders the date with the same DateText the schedule was given, so dayText(30) matches what
    // the schedule stores for a next check 30 days out.
    return dates.render(kToday.addDays(daysFromToday));
}

} // namespace tervano::test
