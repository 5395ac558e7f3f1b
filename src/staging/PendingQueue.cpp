/*
 * Lists the batch files waiting in the pending folder and builds the count label and Process state
 * from them. It also decides whether a pending batch was already archived under History. Such a
 * batch is skipped either way, but its pending copy is deleted only when its content hash equals
 * the archived copy's. FindBatchFile finds a name whatever the letter case of its extension.
 */
#include "staging/PendingQueue.h"

#include "common/UserInterface.h"
#include "staging/BatchFile.h"
#include "staging/BatchRunRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tervano {

namespace {

// Every entry matching the pattern, in directory order. Without QDir::CaseSensitive the
// name filter ignores letter case.
QStringList pendingEntries(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    const QDir dir(folder);
    if (!dir.exists()) {
        return {};
    }
    // AllEntries with Hidden and System counts any entry whose name matches the pattern, including
    // a folder of such a name.
    return dir.entryList(QStringList{kBatchFilePattern},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QDir::separator();
}

} // namespace

int CountPendingFiles(const QString& folder) {
    return static_cast<int>(pendingEntries(folder).size());
}

PendingCount UpdatePendingCount(const QString& inPath) {
    PendingCount result;
    result.count = CountPendingFiles(inPath);
    result.label =
        result.count == 1
            ? QStringLiteral("There is [1] file waiting to be processed")
            : QStringLiteral("There are [%1] files waiting to be processed").arg(result.count);
    result.processEnabled = result.count > 0;
    return result;
}

QString WithTrailingSeparator(const QString& folder) {
    // An empty folder stays empty, so HistoryFolder and FindBatchFile see no folder rather than a
    // relative path.
    if (folder.isEmpty() || isSeparator(folder.back())) {
        return folder;
    }
    return folder + QDir::separator();
}

PendingQueue::PendingQueue(const QString& inPath) : inPath_(WithTrailingSeparator(inPath)) {}

QString PendingQueue::HistoryFolder() const {
    if (inPath_.isEmpty()) {
        return {};
    }
    return inPath_ + QStringLiteral("History") + QDir::separator();
}

QStringList PendingQueue::PendingFiles() const {
    return pendingEntries(inPath_);
}

bool PendingQueue::IsBatchInHistory(const QString& fileName, bool reconcileMode) const {
    if (reconcileMode) {
        return false;
    }
    return !FindBatchFile(HistoryFolder(), fileName).isEmpty();
}

bool PendingQueue::SkipBatchInHistory(const Batch& batch, bool reconcileMode,
                                      UserInterface& ui) const {
    if (!IsBatchInHistory(batch.fileName, reconcileMode)) {
        return false;
    }
    // Only a true copy of the archived batch may go unread: a file of the same name with
    // other content may hold transactions that never reached MYOB.
    const QByteArray pending = FileContentHash(batch.path());
    // An empty hash of the pending file counts as a difference, so the file is kept.
    if (pending.isEmpty() ||
        pending != FileContentHash(FindBatchFile(HistoryFolder(), batch.fileName))) {
        ui.ShowInformation(QStringLiteral("Batch No: ") + batch.number +
                           QStringLiteral(" has already been processed, but this file differs "
                                          "from the archived one; it was left in the pending "
                                          "folder"));
        return true;
    }
    ui.ShowInformation(QStringLiteral("Batch No: ") + batch.number +
                       QStringLiteral(" has already been processed and will be skipped"));
    QFile::remove(batch.path());
    // True in both cases, so the caller takes the batch no further; only an identical copy leaves
    // the pending folder.
    return true;
}

QString FindBatchFile(const QString& folder, const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty()) {
        return {};
    }
    const QString exact = WithTrailingSeparator(folder) + fileName;
    if (QFileInfo(exact).isFile()) {
        return exact;
    }
    // Windows finds ACC_12.DAT under the name ACC_12.dat; so must every other platform, or
    // a batch listed by the case-blind pattern could never be found again by its name.
    const QString extension = kBatchFilePattern.mid(1);
    if (!fileName.endsWith(extension, Qt::CaseInsensitive)) {
        return {};
    }
    const QString base = exact.left(exact.size() - extension.size());
    const QString lower = extension.toLower();
    const QString upper = extension.toUpper();
    const qsizetype letters = extension.size() - 1; // after the point
    // Each bit of spelling picks capital (1) or small (0) for one letter after the point; with
    // three letters there are 8 spellings, from all small (0) to all capital (7), and the first
    // file found wins.
    for (unsigned spelling = 0; spelling < (1u << letters); ++spelling) {
        QString candidate = QStringLiteral(".");
        for (qsizetype i = 0; i < letters; ++i) {
            const bool capital = (spelling >> static_cast<unsigned>(i)) & 1u;
            candidate += capital ? upper.at(i + 1) : lower.at(i + 1);
        }
        if (QFileInfo(base + candidate).isFile()) {
            return base + candidate;
        }
    }
    return {};
}

} // namespace tervano
