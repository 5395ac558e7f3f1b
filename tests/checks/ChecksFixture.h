#pragma once

#include "staging/StagingDatabase.h"

#include "support/RecordingUserInterface.h"
#include "support/SandboxCompany.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace tervano::test {

// A fresh staging database of the delivered shape in a temporary folder, a sandbox company
// file of edition 0 beside it, and a recording user interface.
class ChecksTest : public ::testing::Test {
protected:
    ChecksTest();

    void stage(const QString& table, const QVariantMap& values);
    // "SYSUNIQUEID|TRANSACTIONSTATUS|TRANSACTIONMESSAGE" per row, by SYSUNIQUEID; null as
    // "<null>".
    QStringList statusRows(const QString& table) const;

    TempFolder folder_;
    StagingDatabase staging_;
    SandboxCompany company_;
    RecordingUserInterface ui_;
};

} // namespace tervano::test
