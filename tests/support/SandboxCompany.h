#pragma once

#include "myob/MYOBConnection.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tervano::test {

// A company file of the sandbox (made by myob-sandbox with its demo data, or one that is
// there already), changed directly for a test and connected through the stand-in driver as
// the link connects. Failures of the sandbox tool or the driver fail the test.
class SandboxCompany {
public:
    // The options the link adds for posting: imports update cards found by card id.
    static const QString kPostingOptions;

    // A company file that is there already (a demo link folder's, say).
    struct ExistingFile {
        QString path;
    };

    // Makes folder/edition<edition>.myo.
    SandboxCompany(const QString& folder, int edition);
    explicit SandboxCompany(ExistingFile file);

    // Runs statements on the file itself, not through the driver (it can write MYOB's
    // tables); returns the tool's output without its first line: for a select its rows,
    // "|"-joined.
    QStringList sql(const QString& statements) const;
    // The first value of a select run on the file itself; -1 when it gives no row.
    int sqlCount(const QString& statement) const;
    // A fault rule of the driver (read when a connection opens); see drivers/odbcmyob.
    void fault(const QString& kind, int nth, const QString& message) const;
    // A journal as MYOB keeps one; the date in ISO form.
    void addJournal(const QString& isoDate, const QString& memo) const;
    void addPurchase(const QString& number, const QString& isoDate, int cardRecordId) const;

    // The connection string for this file through the driver's library, with further options
    // ("NAME=value;" each) after the ones every connection has.
    QString connectionString(const QString& options = {}) const;
    // Connects (again) the given connection or this object's own.
    void connect(MYOBConnection& other, const QString& options = {}) const;
    void connect(const QString& options = {}) { connect(connection, options); }

    // The rows of a select through the driver on this object's connection: its columns A, B,
    // ... up to the given number, joined by "|".
    QStringList rows(const QString& select, int columns, const QVariantMap& parameters = {});
    // The first value of such a select; -1 when it gives no row.
    int count(const QString& select, const QVariantMap& parameters = {});

    const QString& file() const { return file_; }
    MYOBConnection connection;

private:
    QString file_;
};

// A text in an SQL literal.
QString quoted(const QString& text);

} // namespace tervano::test
