/*
 * Reconciles batch files against a MYOB export, which is read and split into fields once. Each
 * batch is then rerun into a MatchRecorder, its lines are written to a match file, and they are
 * read back. Every line after the header is searched for in all export lines, and lines not found
 * go to an exceptions file. checkExport must pass first, since it sets the memo column that
 * missingLines uses.
 */
#include "reconcile/Reconciliation.h"

#include "common/AnsiCodec.h"
#include "common/CsvText.h"
#include "common/LinkError.h"
#include "common/ScopedProgress.h"
#include "common/UserInterface.h"
#include "reconcile/MatchRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace tervano {

namespace {

const QString kNothingMissing = QStringLiteral("No missing records were found");
const QString kNotFoundNote = QStringLiteral(" [Record not found in MYOB export]");

// How a file's bytes are read: the link's own files are in the system code page; MYOB's
// export may also have been saved as UTF-8.
enum class FileText { CodePage, CodePageOrUtf8 };

// UTF-8 when the bytes start with its byte order mark, or are valid UTF-8 with characters
// beyond ASCII (text in code page 1252 with such characters is hardly ever valid UTF-8);
// code page 1252 otherwise.
QString decodeExport(const QByteArray& bytes) {
    // A UTF-8 byte order mark decides at once, and its three bytes are skipped so the text does
    // not start with U+FEFF.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    const bool beyondAscii =
        std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) != 0; });
    if (beyondAscii) {
        // Stateless decoding over the whole export as one chunk, so hasError reports any invalid
        // sequence, and the bytes then go to the code page instead.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            return text;
        }
    }
    return decodeAnsi(bytes);
}

QStringList readLines(const QString& path, FileText kind = FileText::CodePage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LinkError(QStringLiteral("The file %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    QString text = kind == FileText::CodePage ? decodeAnsi(bytes) : decodeExport(bytes);
    // Windows line ends become single newlines, and one final newline is dropped so it gives no
    // empty last line: "a\r\nb\r\n" gives ["a", "b"], and an empty file gives an empty list.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void writeLines(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encodeAnsi(line) + "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw LinkError(QStringLiteral("The file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

QString matchSuffix(ReconcileKind kind) {
    return kind == ReconcileKind::Purchases ? QStringLiteral("_POMATCH.csv")
                                            : QStringLiteral("_MATCH.csv");
}

} // namespace

Reconciliation::Reconciliation(UserInterface& ui, QString outputFolder, BatchRun runBatch,
                               OpenDocument openDocument)
    : ui_(ui), outputFolder_(std::move(outputFolder)), runBatch_(std::move(runBatch)),
      openDocument_(std::move(openDocument)) {}

QString Reconciliation::matchFilePath(const QString& batchPath, ReconcileKind kind) const {
    // The batch file's whole name, extension included, takes the suffix: ACC_1047.dat gives
    // ACC_1047.dat_MATCH.csv, or ACC_1047.dat_POMATCH.csv for purchases.
    return QDir(outputFolder_).filePath(QFileInfo(batchPath).fileName() + matchSuffix(kind));
}

QString Reconciliation::exceptionsFilePath(const QString& matchFilePath, ReconcileKind kind) const {
    QString name = QFileInfo(matchFilePath).fileName();
    // Removing the suffix in any letter case turns ACC_1047.dat_MATCH.csv into
    // ACC_1047.dat_AUTOMATCH.csv, always placed in the output folder.
    name.remove(matchSuffix(kind), Qt::CaseInsensitive);
    return QDir(outputFolder_)
        .filePath(name + (kind == ReconcileKind::Purchases ? QStringLiteral("_POAUTOMATCH.csv")
                                                           : QStringLiteral("_AUTOMATCH.csv")));
}

bool Reconciliation::checkExport(const ReconcileRequest& request, const QStringList& exportLines) {
    // Reset on every check, so a purchases run or a failed check never keeps a column from an
    // earlier journals run.
    memoColumn_ = 0;
    // An empty export has no header line either: matched against nothing, every line would
    // be reported missing from MYOB.
    const QString header = exportLines.value(0);
    // A header without a comma is refused before any batch runs; this includes an empty export,
    // where value(0) gives an empty string.
    if (!header.contains(QLatin1Char(','))) {
        ui_.showError(
            QStringLiteral("The MYOB export file you have selected is not in CSV format"));
        return false;
    }
    if (request.kind == ReconcileKind::Purchases) {
        return true;
    }
    if (!header.contains(QStringLiteral("Date,Memo"))) {
        ui_.showError(QStringLiteral("The MYOB export file you have selected does not contain the "
                                     "required fields Date and Memo or is missing the field "
                                     "headings"));
        return false;
    }
    const QStringList fields = splitCsvLine(header);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The first heading equal to MEMO in any letter case gives the column, counted from 1:
        // "Date,Memo,Amount" gives 2.
        if (fields.at(i).toUpper() == QStringLiteral("MEMO")) {
            memoColumn_ = static_cast<int>(i) + 1;
            return true;
        }
    }
    ui_.showError(QStringLiteral("Unable to locate Memo field using field headings"));
    return false;
}

QStringList Reconciliation::missingLines(ReconcileKind kind, const QStringList& matchLines,
                                         const QList<QStringList>& exportFields) {
    QStringList missing;
    // The maximum is the line count and line i shows step i + 1, so the bar ends on the last line;
    // the header at index 0 is never matched.
    const ScopedProgress progress(ui_, QStringLiteral("Processing..."),
                                  static_cast<int>(matchLines.size()), false);
    for (qsizetype i = 1; i < matchLines.size(); ++i) {
        ui_.stepProgress(static_cast<int>(i) + 1);
        const QString& line = matchLines.at(i);
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QStringList fields = splitCsvLine(line);
        bool found = false;
        // Each match line is tried against every export line until one matches, so the cost grows
        // with the product of the two line counts.
        for (const QStringList& exported : exportFields) {
            if (matchLineFound(kind, fields, exported, memoColumn_)) {
                found = true;
                break;
            }
        }
        if (!found) {
            missing.append(line + kNotFoundNote);
        }
    }
    return missing;
}

void Reconciliation::run(const ReconcileRequest& request) {
    if (request.batchFiles.isEmpty()) {
        return;
    }
    // Read and split once, then shared by every batch; if the file cannot be read, LinkError is
    // thrown before any batch runs.
    const QStringList exportLines = readLines(request.exportFile, FileText::CodePageOrUtf8);
    if (!checkExport(request, exportLines)) {
        return;
    }
    // The export's header takes part like any other line.
    QList<QStringList> exportFields;
    exportFields.reserve(exportLines.size());
    for (const QString& line : exportLines) {
        exportFields.append(splitCsvLine(line));
    }

    const bool single = request.batchFiles.size() == 1;
    QStringList autoMatchSummary;
    MatchRecorder recorder(request.kind);
    for (const QString& batchPath : request.batchFiles) {
        // One recorder serves all batches, so it is emptied before each run to keep the previous
        // batch's lines out.
        recorder.clear();
        runBatch_(batchPath, recorder);
        const QStringList& matchLines = recorder.matchLines();
        // A batch whose lines are all blank, or whose recorder reports no data, writes no match
        // file and adds nothing to the summary.
        if (matchLines.join(QString()).trimmed().isEmpty() || !recorder.matchListHasData()) {
            continue;
        }
        const QString matchFile = matchFilePath(batchPath, request.kind);
        writeLines(matchFile, matchLines);
        if (request.matchFileOnly) {
            continue;
        }
        // Compared as the file holds them, so that what is reported is what was written.
        const QStringList missing = missingLines(request.kind, readLines(matchFile), exportFields);
        if (missing.isEmpty()) {
            // With several batches a clean batch adds nothing; the closing summary speaks for all
            // of them.
            if (single) {
                ui_.showInformation(kNothingMissing);
            }
            continue;
        }
        const QString exceptionsFile = exceptionsFilePath(matchFile, request.kind);
        writeLines(exceptionsFile, missing);
        const QString shown = QDir::toNativeSeparators(exceptionsFile);
        if (single) {
            if (ui_.askYesNo(QStringLiteral("Auto Match file created: ") + shown +
                             QStringLiteral("\nwould you like to view it now?")) &&
                openDocument_) {
                openDocument_(exceptionsFile);
            }
        } else {
            autoMatchSummary.append(QStringLiteral("Auto Match file created: ") + shown);
        }
    }
    if (!single && !request.matchFileOnly) {
        if (autoMatchSummary.isEmpty()) {
            ui_.showInformation(kNothingMissing);
        } else {
            // Counts only the batches that wrote an exceptions file: 2 of 5 batches gives "2
            // _AUTOMATCH files were created in:".
            ui_.showInformation(QString::number(autoMatchSummary.size()) +
                                QStringLiteral(" _AUTOMATCH files were created in: \n") +
                                QDir::toNativeSeparators(outputFolder_));
        }
    }
}

} // namespace tervano
