#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tervano {

// One row of the progress grid on the "Process" page: a module of a batch of the current run.
struct ProgressRow {
    QString module; // "Module": the module's display name
    // "Records Processed": none until the module's first transaction is counted.
    std::optional<int> recordsProcessed;
    int errorCount = 0;     // "Error Count", shown once there is one
    QString lastError;      // "Last Error" (hidden)
    bool processed = false; // "Processed"
    QString batchNo;        // "Batch No"
    QString errorList;      // "Error List": distinct messages, one per line
    // The maximum of the module progress bar once the module's posting began (its number of
    // transactions, or of rows for purchase invoices); -1 before.
    int progressMaximum = -1;
};

// The rows the run fills and the window shows; they stay after a run until the next starts.
class ProgressGrid {
public:
    void clear() { rows_.clear(); }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const ProgressRow& row(int index) const { return rows_.at(index); }
    ProgressRow& row(int index) { return rows_[index]; }
    const QList<ProgressRow>& rows() const { return rows_; }
    // Appends a row for a module of a batch.
    void appendModule(const QString& caption, const QString& batchNo) {
        ProgressRow row;
        row.module = caption;
        row.batchNo = batchNo;
        rows_.append(row);
    }

private:
    QList<ProgressRow> rows_;
};

// The distinct error messages of one module, in order of first occurrence, letter case
// ignored when comparing.
class ModuleErrorList {
public:
    void add(const QString& message) {
        for (const QString& known : std::as_const(messages_)) {
            if (known.compare(message, Qt::CaseInsensitive) == 0) {
                return;
            }
        }
        messages_.append(message);
    }
    const QStringList& messages() const { return messages_; }
    QString text() const { return messages_.join(QLatin1Char('\n')); }

private:
    QStringList messages_;
};

} // namespace tervano
