#include "app/ReportArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tervano {

namespace {

const QString kPrefix = QStringLiteral("PostingReport_");
const QString kSuffix = QStringLiteral(".html");
// More runs than this in one second are not to be expected; the last name is reused never.
constexpr int kMaxPerSecond = 100;

} // namespace

ReportArchive::ReportArchive(QString folder, int keep) : folder_(std::move(folder)), keep_(keep) {}

QStringList ReportArchive::reportFiles() const {
    // The names sort by start time, and within one second the plain name ('.') before _01.
    return QDir(folder_).entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files,
                                   QDir::Name);
}

QString ReportArchive::csvBeside(const QString& reportPath) {
    const QFileInfo report(reportPath);
    return report.dir().filePath(report.completeBaseName() + QStringLiteral(".csv"));
}

QByteArray ReportArchive::csvFileBytes(const QString& csv) {
    return QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8();
}

namespace {

// Writes the whole file or none of it; returns the reason when it could not.
QString writeWhole(QFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        file.remove();
        return why;
    }
    file.close();
    return {};
}

} // namespace

QString ReportArchive::write(const QString& html, const QDateTime& started, QString* problem,
                             const QString& csv) {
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
        if (const QString why = writeWhole(file, bytes); !why.isEmpty()) {
            return fail(
                QStringLiteral("The report %1 cannot be written: %2").arg(file.fileName(), why));
        }
        if (!csv.isEmpty()) {
            // The report's name is ours, and so is the name beside it.
            QFile figures(csvBeside(file.fileName()));
            const bool opened = figures.open(QIODevice::WriteOnly | QIODevice::Truncate);
            const QString why =
                opened ? writeWhole(figures, csvFileBytes(csv)) : figures.errorString();
            if (!why.isEmpty()) {
                QFile::remove(file.fileName());
                return fail(QStringLiteral("The report %1 cannot be written: %2")
                                .arg(figures.fileName(), why));
            }
        }
        removeOldest();
        return file.fileName();
    }
    return fail(QStringLiteral("Too many reports were started in the same second"));
}

void ReportArchive::removeOldest() {
    const QStringList reports = reportFiles();
    const QDir dir(folder_);
    for (qsizetype i = 0; i + keep_ < reports.size(); ++i) {
        QFile::remove(dir.filePath(reports.at(i)));
        QFile::remove(csvBeside(dir.filePath(reports.at(i))));
    }
}

} // namespace tervano
