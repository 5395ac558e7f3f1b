#include "app/ReportArchive.h"

#include <QDir>
#include <QFile>

namespace tervano {

namespace {

const QString kPrefix = QStringLiteral("PostingReport_");
const QString kSuffix = QStringLiteral(".html");
// More runs than this in one second are not to be expected; the last name is reused never.
constexpr int kMaxPerSecond = 100;

} // namespace

ReportArchive::ReportArchive(QString folder, int keep) : folder_(std::move(folder)), keep_(keep) {}

QStringList ReportArchive::Reports() const {
    // The names sort by start time, and within one second the plain name ('.') before _01.
    return QDir(folder_).entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files,
                                   QDir::Name);
}

QString ReportArchive::Write(const QString& html, const QDateTime& started, QString* problem) {
    const auto fail = [problem](const QString& why) {
        if (problem != nullptr) {
            *problem = why;
        }
        return QString();
    };
    if (!QDir().mkpath(folder_)) {
        return fail(QStringLiteral("The report folder %1 cannot be created").arg(folder_));
    }
    const QDir dir(folder_);
    const QString stem = kPrefix + started.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QByteArray bytes = html.toUtf8();
    for (int n = 0; n < kMaxPerSecond; ++n) {
        const QString name =
            stem + (n == 0 ? QString() : QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0'))) +
            kSuffix;
        QFile file(dir.filePath(name));
        // NewOnly claims the name at once, also against another program writing beside us.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists()) {
                continue;
            }
            return fail(QStringLiteral("The report %1 cannot be written: %2")
                            .arg(file.fileName(), file.errorString()));
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString why = file.errorString();
            file.close();
            file.remove();
            return fail(
                QStringLiteral("The report %1 cannot be written: %2").arg(file.fileName(), why));
        }
        file.close();
        RemoveOldest();
        return file.fileName();
    }
    return fail(QStringLiteral("Too many reports were started in the same second"));
}

void ReportArchive::RemoveOldest() {
    const QStringList reports = Reports();
    const QDir dir(folder_);
    for (qsizetype i = 0; i + keep_ < reports.size(); ++i) {
        QFile::remove(dir.filePath(reports.at(i)));
    }
}

} // namespace tervano
