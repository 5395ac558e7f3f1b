/*
 * Lists the pending folder's entries that match the batch pattern and classifies each one,
 * following links, so that only a regular file inside the folder counts as a batch. It turns that
 * count into the text and enabled state of the "Process" page. It also checks each pending batch
 * against the History subfolder by content hash, and deletes the pending copy only when the
 * contents are identical. findBatchFile resolves a name to the spelling that actually exists,
 * trying every letter case of the extension, so history lookups also work on case-sensitive file
 * systems. PendingQueue keeps the pending folder with a trailing separator, and the history folder
 * path is built from it.
 */
#include "intake/PendingQueue.h"

#include "common/UserInterface.h"
#include "intake/BatchFile.h"
#include "intake/BatchRunRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tervano {

namespace {

// Every entry matching the pattern, in directory order. Without QDir::CaseSensitive the
// name filter ignores letter case.
QStringList pendingEntries(const QString& folder) {
    // QDir with an empty path refers to the current directory, so an unset folder must stop here
    // or the working directory would be listed.
    if (folder.isEmpty()) {
        return {};
    }
    const QDir dir(folder);
    if (!dir.exists()) {
        return {};
    }
    // Hidden and System keep hidden or system-attribute batches in the list, and NoDotAndDotDot
    // drops "." and "..". Unsorted keeps the file system's own order, which is the order batches
    // are taken up in.
    return dir.entryList(QStringList{kBatchFilePattern},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
}

std::filesystem::path nativePath(const QString& path) {
    // The path is built from UTF-16 text, so names outside the local code page reach the file
    // system unchanged.
    return std::filesystem::path(path.toStdU16String());
}

// The type passed in is taken after following links. not_found can only arise for a listed entry
// whose link leads nowhere, so it is reported as a broken link. Any other type, such as unknown,
// becomes Other.
PendingEntry::Kind kindOf(std::filesystem::file_type type) {
    using Type = std::filesystem::file_type;
    using Kind = PendingEntry::Kind;
    switch (type) {
    case Type::regular:
        return Kind::BatchFile;
    case Type::directory:
        return Kind::Directory;
    case Type::fifo:
        return Kind::NamedPipe;
    case Type::block:
    case Type::character:
        return Kind::Device;
    case Type::socket:
        return Kind::Socket;
    case Type::not_found:
        return Kind::BrokenLink;
    default:
        return Kind::Other;
    }
}

QString kindText(PendingEntry::Kind kind) {
    using Kind = PendingEntry::Kind;
    switch (kind) {
    case Kind::BatchFile:
        return QStringLiteral("a file");
    case Kind::Directory:
        return QStringLiteral("a directory");
    case Kind::NamedPipe:
        return QStringLiteral("a named pipe");
    case Kind::Device:
        return QStringLiteral("a device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    case Kind::BrokenLink:
        return QStringLiteral("nothing that exists");
    case Kind::LinkOutside:
        return QStringLiteral("a file outside the pending folder");
    case Kind::Other:
        break;
    }
    // Other, and any value not named in the switch, falls through to this text.
    return QStringLiteral("something that is not a file");
}

bool isSeparator(QChar c) {
    // On Windows QDir::separator() is a backslash, so either separator counts there; elsewhere
    // both tests compare with '/'.
    return c == QLatin1Char('/') || c == QDir::separator();
}

} // namespace

int countPendingFiles(const QString& folder) {
    const QStringList entries = pendingEntries(folder);
    // Every listed name is inspected, so a directory, pipe or outward link named like a batch is
    // not counted. A missing or empty folder lists nothing and gives 0.
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const QString& name) {
        return inspectPendingEntry(folder, name).isBatchFile();
    }));
}

PendingCount updatePendingCount(const QString& inPath) {
    PendingCount result;
    result.count = countPendingFiles(inPath);
    result.label =
        result.count == 1
            ? QStringLiteral("There is [1] file waiting to be processed")
            : QStringLiteral("There are [%1] files waiting to be processed").arg(result.count);
    // "Process" is enabled only when at least one real batch file is waiting.
    result.processEnabled = result.count > 0;
    return result;
}

QString withTrailingSeparator(const QString& folder) {
    // Examples: "C:\In" becomes "C:\In\", while "C:/In/" and "" come back unchanged.
    if (folder.isEmpty() || isSeparator(folder.back())) {
        return folder;
    }
    return folder + QDir::separator();
}

// The path is normalised once here, so historyFolder and the lookups can append names directly.
PendingQueue::PendingQueue(const QString& inPath) : inPath_(withTrailingSeparator(inPath)) {}

QString PendingQueue::historyFolder() const {
    if (inPath_.isEmpty()) {
        return {};
    }
    // Example: "C:\In\" gives "C:\In\History\". An empty pending folder gives an empty path, which
    // findBatchFile treats as no folder, so no batch counts as archived.
    return inPath_ + QStringLiteral("History") + QDir::separator();
}

QStringList PendingQueue::pendingFiles() const {
    return pendingEntries(inPath_);
}

bool PendingQueue::isBatchInHistory(const QString& fileName) const {
    return !findBatchFile(historyFolder(), fileName).isEmpty();
}

PendingQueue::History
PendingQueue::skipBatchInHistory(const Batch& batch, UserInterface& ui,
                                 const std::function<void()>& checkpoint) const {
    // The name check comes first; both files are hashed only when an archived batch of that name
    // exists.
    if (!isBatchInHistory(batch.fileName)) {
        return History::NotArchived;
    }
    // Only a true copy of the archived batch may go unread: a file of the same name with
    // other content may hold transactions that never reached MYOB.
    const QByteArray pending = fileContentHash(batch.path(), checkpoint);
    // An empty hash for the pending file counts as a mismatch, so such a file is kept, never
    // deleted. The archived side is resolved through findBatchFile, so an archived copy whose
    // extension differs in letter case is still compared.
    if (pending.isEmpty() ||
        pending != fileContentHash(findBatchFile(historyFolder(), batch.fileName), checkpoint)) {
        ui.showInformation(QStringLiteral("Batch No: ") + batch.number +
                           QStringLiteral(" has already been processed, but this file differs "
                                          "from the archived one; it was left in the pending "
                                          "folder"));
        return History::DiffersFromArchived;
    }
    ui.showInformation(QStringLiteral("Batch No: ") + batch.number +
                       QStringLiteral(" has already been processed and will be skipped"));
    // The message is shown before the deletion; when removing fails, ArchivedCopyKept tells the
    // caller that the file is still pending.
    return QFile::remove(batch.path()) ? History::SkippedAsArchived : History::ArchivedCopyKept;
}

QString PendingEntry::describe() const {
    if (!viaLink) {
        return kindText(kind);
    }
    // Example: "a link to a directory (C:\x)", with the target in native separators.
    return QStringLiteral("a link to ") + kindText(kind) + QStringLiteral(" (") +
           QDir::toNativeSeparators(target) + u')';
}

QString PendingEntry::notABatchMessage() const {
    return fileName + QStringLiteral(" in the pending folder is ") + describe() +
           QStringLiteral(", not a batch file; it was left where it is");
}

PendingEntry inspectPendingEntry(const QString& folder, const QString& fileName) {
    PendingEntry entry;
    entry.fileName = fileName;
    const QString path = withTrailingSeparator(folder) + fileName;
    std::error_code error;
    // The error_code overloads keep a failing lookup from throwing; when the entry's own status
    // cannot be read, it is treated as no link.
    const auto own = std::filesystem::symlink_status(nativePath(path), error);
    entry.viaLink = !error && std::filesystem::is_symlink(own);
    // Follows every link to the end; a link to nothing gives not_found.
    const auto followed = std::filesystem::status(nativePath(path), error);
    entry.kind = kindOf(followed.type());
    if (!entry.viaLink) {
        return entry;
    }
    const QFileInfo info(path);
    // canonicalFilePath resolves every link and is empty when the final target is missing. In that
    // case symLinkTarget still names where the link points, so describe has something to show.
    entry.target = info.canonicalFilePath();
    if (entry.target.isEmpty()) {
        entry.target = info.symLinkTarget();
    }
    // Canonical paths use '/', and the slash appended here stops a sibling such as "C:/In2/a.dat"
    // from passing as inside "C:/In". Only a link that resolves to a regular file is relabelled;
    // links to other kinds keep their kind.
    const QString inside = QDir(folder).canonicalPath() + u'/';
    if (entry.kind == PendingEntry::Kind::BatchFile && !entry.target.startsWith(inside)) {
        entry.kind = PendingEntry::Kind::LinkOutside;
    }
    return entry;
}

QString findBatchFile(const QString& folder, const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty()) {
        return {};
    }
    const QString exact = withTrailingSeparator(folder) + fileName;
    if (QFileInfo(exact).isFile()) {
        return exact;
    }
    // Windows finds ACC_12.DAT under the name ACC_12.dat; so must every other platform, or
    // a batch listed by the case-blind pattern could never be found again by its name.
    const QString extension = kBatchFilePattern.mid(1);
    if (!fileName.endsWith(extension, Qt::CaseInsensitive)) {
        return {};
    }
    // The base is the path without its extension, for example "C:\In\History\ACC_12" from
    // "C:\In\History\ACC_12.DAT".
    const QString base = exact.left(exact.size() - extension.size());
    const QString lower = extension.toLower();
    const QString upper = extension.toUpper();
    const qsizetype letters = extension.size() - 1; // after the point
    // Each bit of spelling picks the case of one extension letter: for ".dat", letters is 3 and
    // spellings 0 to 7 are tried. Spelling 5 (binary 101) gives ".DaT". Spelling 0 is all lower
    // case.
    for (unsigned spelling = 0; spelling < (1u << letters); ++spelling) {
        QString candidate = QStringLiteral(".");
        for (qsizetype i = 0; i < letters; ++i) {
            const bool capital = (spelling >> static_cast<unsigned>(i)) & 1u;
            candidate += capital ? upper.at(i + 1) : lower.at(i + 1);
        }
        // isFile rejects a directory of that spelling, so a folder named like the batch never
        // matches.
        if (QFileInfo(base + candidate).isFile()) {
            return base + candidate;
        }
    }
    return {};
}

} // namespace tervano
