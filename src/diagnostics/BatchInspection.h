#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

class MYOBConnection;
class StagingDatabase;
class UserInterface;

// Looks into batch files for the people who support the link: each tool loads batches into
// the staging database as a posting run would and writes what it found into the link folder.
// Nothing is posted, no status is written back and no batch file is moved.
class BatchInspection {
public:
    BatchInspection(StagingDatabase& staging, UserInterface& ui, QString outputFolder);

    // "Read Batch": loads the batch and writes "TABLE RC: rows" per loaded module table (the
    // credit terms left out) to the batch file's name + ".log". Returns the file written.
    QString readBatch(const QString& batchPath);

    // "Fill Temp DB": loads every pending batch file and writes per batch the file's name +
    // ".csv" with a section per module table that held rows: "[TABLE]", the column names, one
    // line per row (values as text, nothing quoted). Returns the files written.
    QStringList fillTempDb(const QString& pendingFolder);

    // "load Jou": loads the batch and reads, as the already-posted detection does, what MYOB
    // holds from the batch's earliest dates on; the journal lists are kept for SaveJournals.
    void loadJournals(const QString& batchPath, MYOBConnection& myob);
    // "Save Journals": writes Journals.txt (tag, document number and date per journal) and
    // Journals_old.txt (tag and document number). Returns the two files.
    QStringList saveJournals() const;

    const QStringList& journals() const { return journals_; }
    const QStringList& journalsByKey() const { return journalsByKey_; }

private:
    StagingDatabase& staging_;
    UserInterface& ui_;
    QString outputFolder_;
    QStringList journals_;
    QStringList journalsByKey_;
};

// Writes lines into a text file (CR LF, the Windows code page), replacing it. Throws LinkError.
void writeTextLines(const QString& path, const QStringList& lines);

} // namespace tervano
