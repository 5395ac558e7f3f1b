#pragma once

#include "app/EditState.h"
#include "myob/MYOBConnectionSettings.h"
#include "tablefile/MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tervano {

class UserInterface;

// The settings record tblSetup_ and its file "alsetup.cfg" in the link folder. The table
// holds at most one record; the first edit creates it. Posting normalises the record, saves
// the whole table and, unless suppressed, tells the owner to re-open the links.
class LinkSettings final : public EditTable {
public:
    using State = EditMode;

    static const QString kFileName; // "alsetup.cfg"
    static QList<FieldDef> setupFields();

    explicit LinkSettings(QString linkFolder);

    const QString& filePath() const { return filePath_; }
    const MemTable& table() const { return table_; }
    State state() const { return editState_.mode(); }
    const EditState& editState() const override { return editState_; }
    int recordCount() const override { return table_.rowCount(); }
    // The settings tab never adds or deletes: the record exists once it is first edited.
    void append() override { beginEdit(); }
    void deleteCurrent() override {}

    // Called after every post that is not suppressed: the owner re-opens the links.
    void setAfterSave(std::function<void()> afterSave) { afterSave_ = std::move(afterSave); }

    // Empties the table and reads "alsetup.cfg" when present. A missing file is not an
    // error; a damaged one is reported and leaves the table empty.
    void load(UserInterface& ui);

    // Puts the table into edit mode; an empty table gets its record (insert).
    void beginEdit();
    // Sets a field, entering edit mode first when needed.
    void setField(const QString& field, const QVariant& value);
    // tblSetup_BeforePost, then the save of tblSetup_AfterPost. Throws LinkError when the
    // file cannot be written; the table then stays in edit mode.
    void post() override;
    // Drops the pending changes.
    void cancel() override;

    // The program's own post (driver auto-selection): saved without re-opening the links.
    void postSuppressingReconnect();

    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }

    QString inPath() const { return text(QStringLiteral("InPath")); }
    QString outPath() const { return text(QStringLiteral("OutPath")); }
    QString companyFile() const { return text(QStringLiteral("CompanyFile")); }
    QString myobApp() const { return text(QStringLiteral("MYOBApp")); }
    QString userName() const { return text(QStringLiteral("UserName")); }
    QString pwd() const { return text(QStringLiteral("Pwd")); }
    bool singleUser() const { return value(QStringLiteral("SingleUser")).toBool(); }
    QString protocol() const { return text(QStringLiteral("Protocol")); }
    QDateTime lastRun() const { return value(QStringLiteral("LastRun")).toDateTime(); }
    QDate cutover() const { return value(QStringLiteral("Cutover")).toDate(); }
    bool useJobNo() const { return value(QStringLiteral("UseJobNo")).toBool(); }
    QString driverName() const { return text(QStringLiteral("DriverName")); }

    // The item the completeness check names, or empty when the settings are complete.
    QString missingItem() const;
    // On a computer without the MYOB program (the stand-in driver needs none) "MYOB
    // Application" may stay empty; elsewhere it is required.
    void setMYOBApplicationOptional(bool optional) { myobAppOptional_ = optional; }
    bool myobApplicationOptional() const { return myobAppOptional_; }
    // Shows "Please complete Configuration Settings (<item>)" when something is missing.
    bool checkSettingsComplete(UserInterface& ui) const;
    // "NONET", "NETBIOS" or "TCPIP" for the stored access settings.
    QString getNetworkProtocol() const;
    // The same for values not stored yet (the connection test on the settings tab).
    static QString networkProtocolFor(bool singleUser, const QString& protocol);
    // The values the MYOB connection is opened with.
    MYOBConnectionSettings connectionSettings() const;
    // Stores the current local date and time as LastRun and posts (which re-opens the links).
    void setLastRun(const QDateTime& now = QDateTime::currentDateTime());

    // A later LastRun that another program of the link stored since this one read the file
    // (a background run while the window is open) is taken into the record and its posted
    // copy, so that neither the window nor its next save goes back to an older time.
    void takeLastRunFromFile();

    // LoadSettings after the file is read: when no driver is stored and exactly one MYOB
    // driver is installed, store that one without re-opening the links.
    void selectOnlyDriver(const QStringList& installedDrivers);

private:
    void beforePost();

    QString filePath_;
    MemTable table_;
    MemTable posted_; // the record as last posted, for Cancel
    EditState editState_;
    bool suppressReconnect_ = false;
    std::function<void()> afterSave_;
    bool myobAppOptional_ = false;
};

} // namespace tervano
