// The pending folder, its count on the "Process" page and the history check.

#include "intake/PendingQueue.h"
#include "intake/BatchFile.h"

#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tervano;
using namespace tervano::test;

namespace {

// Creates the entries in folder; a name ending in "/" is a folder, one ending in "|" a named
// pipe.
void createEntries(const QString& folder, const QStringList& entries) {
    // folder is joined to each entry by plain concatenation, so it must end with a separator, as
    // every path passed in here does.
    QDir().mkpath(folder);
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(folder + entry);
        } else if (entry.endsWith(QLatin1Char('|'))) {
            // The trailing | is chopped off to give the pipe its name.
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder + entry.chopped(1)).constData(), 0600), 0);
        } else {
            // Each file holds its own name as bytes, which the history test relies on.
            writeBytes(folder + entry, entry.toUtf8());
        }
    }
}

struct CountCase {
    const char* name;
    QStringList entries;
    int count;
    QString label;
    bool processEnabled;
    int listed; // the entries a run looks at, the batches and what it reports as none
};

TEST(PendingQueue, CountsWhatARunTakesUp) {
    // Only .dat names count, in any letter case and hidden ones included. The third case therefore
    // counts ACC_1.dat, ACC_2.DAT and .ACC_3.dat, while pendingFiles also lists the matching
    // folder and pipe, giving 5. The label is singular only for a count of 1. Process is enabled
    // here exactly when the count is above zero.
    const QList<CountCase> cases{
        {"none", {}, 0, QStringLiteral("There are [0] files waiting to be processed"), false, 0},
        {"one",
         {QStringLiteral("ACC_1.dat"), QStringLiteral("notes.txt")},
         1,
         QStringLiteral("There is [1] file waiting to be processed"),
         true,
         1},
        {"every file of the pattern, whatever the letter case of its extension; no folder or "
         "pipe",
         {QStringLiteral("ACC_1.dat"), QStringLiteral("ACC_2.DAT"), QStringLiteral(".ACC_3.dat"),
          QStringLiteral("folder.dat/"), QStringLiteral("ACC_6.dat|"), QStringLiteral("notes.txt"),
          QStringLiteral("ACC_4.dat.bak"), QStringLiteral("ACC_5.data")},
         3,
         QStringLiteral("There are [3] files waiting to be processed"),
         true,
         5},
        {"nothing but a folder",
         {QStringLiteral("folder.dat/")},
         0,
         QStringLiteral("There are [0] files waiting to be processed"),
         false,
         1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString inPath = folder.path() + QStringLiteral("/in/");
        createEntries(inPath, c.entries);
        const PendingCount pending = updatePendingCount(inPath);
        EXPECT_EQ(pending.count, c.count);
        EXPECT_EQ(pending.label, c.label);
        EXPECT_EQ(pending.processEnabled, c.processEnabled);
        EXPECT_EQ(PendingQueue(inPath).pendingFiles().size(), c.listed);
    }
    TempFolder folder;
    // A missing folder and an empty path both count as no files rather than failing.
    EXPECT_EQ(countPendingFiles(folder.path() + QStringLiteral("/missing/")), 0);
    EXPECT_EQ(countPendingFiles(QString()), 0);
}

TEST(PendingQueue, BatchesInTheHistoryFolderAreSkippedAndDeleted) {
    TempFolder folder;
    const QString inPath = folder.path() + QStringLiteral("/in/");
    createEntries(inPath, {QStringLiteral("ACC_12.dat"), QStringLiteral("ACC_13.dat"),
                           QStringLiteral("ACC_14.DAT")});
    createEntries(inPath + QStringLiteral("History/"),
                  {QStringLiteral("ACC_12.dat"), QStringLiteral("ACC_14.dat")});
    // The archived copy of batch 14 is the pending file's very content under the other spelling.
    writeBytes(inPath + QStringLiteral("History/ACC_14.dat"), "ACC_14.DAT");
    const PendingQueue queue(inPath);
    // historyFolder is the History subfolder with a trailing separator, whether or not the pending
    // path ends in one.
    EXPECT_EQ(queue.historyFolder(), inPath + QStringLiteral("History") + QDir::separator());
    EXPECT_EQ(PendingQueue(folder.path() + QStringLiteral("/in")).historyFolder(),
              queue.historyFolder());

    RecordingUserInterface ui;
    using History = PendingQueue::History;
    // Batches 12 and 14 are skipped and reported by their number, while 13 has no archived copy.
    EXPECT_EQ(queue.skipBatchInHistory(Batch::inFolder(inPath, QStringLiteral("ACC_12.dat")), ui),
              History::SkippedAsArchived);
    EXPECT_EQ(queue.skipBatchInHistory(Batch::inFolder(inPath, QStringLiteral("ACC_13.dat")), ui),
              History::NotArchived);
    // The history copy is found under the name's ".dat" in any letter case.
    EXPECT_EQ(queue.skipBatchInHistory(Batch::inFolder(inPath, QStringLiteral("ACC_14.DAT")), ui),
              History::SkippedAsArchived);
    EXPECT_EQ(ui.information,
              (QStringList{
                  QStringLiteral("Batch No: 12 has already been processed and will be skipped"),
                  QStringLiteral("Batch No: 14 has already been processed and will be skipped")}));
    // After the checks only batch 13 is still pending, so the skipped files are gone from the
    // pending folder.
    EXPECT_EQ(queue.pendingFiles(), QStringList{QStringLiteral("ACC_13.dat")});

    // Without a history folder no batch has been processed.
    QDir(inPath + QStringLiteral("History")).removeRecursively();
    EXPECT_FALSE(queue.isBatchInHistory(QStringLiteral("ACC_13.dat")));
}

} // namespace
