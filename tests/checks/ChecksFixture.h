#pragma once

#include "myob/MYOBConnection.h"
#include "staging/StagingDatabase.h"

#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace tervano::test {

// A company file made by myob-sandbox with its demo data, changed directly for a test and
// then connected through the stand-in driver as the link connects.
class SandboxCompany {
public:
    SandboxCompany(const QString& folder, int edition);

    // Runs statements on the file itself, not through the driver (it can write MYOB's
    // tables); the test fails when they fail.
    void sql(const QString& statements) const;
    // A fault rule of the driver (read when a connection opens).
    void fault(const QString& kind, int nth, const QString& message) const;
    // A journal as MYOB keeps one; the date in ISO form.
    void addJournal(const QString& isoDate, const QString& memo) const;
    void addPurchase(const QString& number, const QString& isoDate, int cardRecordId) const;

    // Connects (again); the test fails when the driver refuses.
    void connect();

    const QString& file() const { return file_; }
    MYOBConnection connection;

private:
    QString file_;
};

// A text in an SQL literal.
QString quoted(const QString& text);

// A fresh staging database of the delivered shape in a temporary folder, a sandbox company
// file of edition 0 beside it, and a recording user interface.
class ChecksTest : public ::testing::Test {
protected:
    ChecksTest();

    void stage(const QString& table, const QVariantMap& values);
    // "SYSUNIQUEID|TRANSACTIONSTATUS|TRANSACTIONMESSAGE" per row, by SYSUNIQUEID; null as
    // "<null>".
    QStringList statusRows(const QString& table) const;

    TempFolder folder;
    StagingDatabase staging;
    SandboxCompany company;
    RecordingUserInterface ui;
};

} // namespace tervano::test
