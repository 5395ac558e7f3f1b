/*
 * Keeps the link's one-record settings table in step with its file in the link folder. load
 * empties the table and its edit state, reads the file, keeps only the first row and copies the
 * result to posted_, the copy that cancel returns to. Edits go through beginEdit or setField,
 * which enter edit mode and insert the record when the table is empty. post normalises the record,
 * takes in a later LastRun from the file, saves the whole table and then calls the owner's
 * afterSave_ unless the post is suppressed. The remaining functions read the record: the
 * completeness check, the network protocol and the MYOB connection values.
 */
#include "app/LinkSettings.h"

#include "common/LinkError.h"
#include "common/LinkFolder.h"
#include "common/UserInterface.h"
#include "tablefile/TableFile.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

namespace tervano {

const QString LinkSettings::kFileName = QStringLiteral("alsetup.cfg");

// The columns the settings table and the file share, in this order; both the table and the
// separate copy that takeLastRunFromFile reads are built from this list.
QList<FieldDef> LinkSettings::setupFields() {
    return {
        {QStringLiteral("InPath"), FieldType::String, 255},
        {QStringLiteral("OutPath"), FieldType::String, 255},
        {QStringLiteral("CompanyFile"), FieldType::String, 255},
        {QStringLiteral("MYOBApp"), FieldType::String, 255},
        {QStringLiteral("UserName"), FieldType::String, 25},
        {QStringLiteral("Pwd"), FieldType::String, 12},
        {QStringLiteral("SingleUser"), FieldType::Boolean, 2},
        {QStringLiteral("Protocol"), FieldType::String, 25},
        {QStringLiteral("LastRun"), FieldType::DateTime, 8},
        {QStringLiteral("Cutover"), FieldType::Date, 4},
        {QStringLiteral("UseJobNo"), FieldType::Boolean, 2},
        {QStringLiteral("DriverName"), FieldType::String, 100},
    };
}

// posted_ starts as a copy of the still empty table, so a cancel before any load leaves no record.
LinkSettings::LinkSettings(QString linkFolder)
    : filePath_(pathInFolder(linkFolder, kFileName)), table_(setupFields()), posted_(table_) {}

void LinkSettings::load(UserInterface& ui) {
    // Clearing first means a reload drops unsaved edits, and a missing file leaves an empty table
    // rather than the record read earlier.
    table_.clearRows();
    editState_.endEdit();
    if (QFileInfo::exists(filePath_)) {
        try {
            loadTableFile(table_, filePath_);
        } catch (const LinkError& error) {
            // A partly read file may have left rows behind; clearing again makes a damaged file
            // count as no settings at all.
            table_.clearRows();
            ui.showError(QStringLiteral("The settings file %1 could not be read: %2")
                             .arg(filePath_, error.message()));
        }
    }
    // Only the first record counts; the settings never hold more than one.
    while (table_.rowCount() > 1) {
        table_.removeRow(table_.rowCount() - 1);
    }
    // The record just read becomes what cancel goes back to.
    posted_ = table_;
}

void LinkSettings::beginEdit() {
    // A second call while editing keeps the current mode, so an insert begun on an empty table is
    // not turned into an edit by a later setField.
    if (editState_.editing()) {
        return;
    }
    // With no row yet, the record is appended and the edit is an insert; otherwise row 0 is edited
    // in place.
    if (table_.isEmpty()) {
        table_.appendRow();
        editState_.beginInsert();
    } else {
        editState_.beginEdit();
    }
}

void LinkSettings::setField(const QString& field, const QVariant& value) {
    beginEdit();
    // Row 0 always exists here, because beginEdit appended it when the table was empty.
    table_.setValue(0, field, value);
}

QVariant LinkSettings::value(const QString& field) const {
    // On an empty table every field reads as a null QVariant, so the text getters give empty
    // strings, the bool getters false and the date getters invalid values.
    return table_.isEmpty() ? QVariant() : table_.value(0, field);
}

void LinkSettings::beforePost() {
    // Example: an InPath of "C:\In" gets the platform separator appended, while "C:/In/" and
    // "C:\In\" stay as they are; an empty path gets nothing.
    for (const QString& field : {QStringLiteral("InPath"), QStringLiteral("OutPath")}) {
        const QString path = text(field);
        // Folders always end with a separator once saved; either kind is taken as one.
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')) &&
            !path.endsWith(QLatin1Char('/'))) {
            table_.setValue(0, field, path + QDir::separator());
        }
    }
    // An unset choice means multi-user, as the radio buttons show an empty table.
    table_.setValue(0, QStringLiteral("SingleUser"), singleUser());
    // A blank or whitespace-only protocol is stored as TCP/IP; any other text is kept unchanged.
    if (protocol().trimmed().isEmpty()) {
        table_.setValue(0, QStringLiteral("Protocol"), QStringLiteral("TCP/IP"));
    }
}

void LinkSettings::post() {
    // A post outside edit mode does nothing: no normalising, no save and no afterSave_ call.
    if (!editState_.editing()) {
        return;
    }
    beforePost();
    // This runs before the save, so that the file write does not put back an older LastRun over
    // one that another program stored in the meantime.
    takeLastRunFromFile();
    // The file holds the MYOB password: readable by its owner only.
    saveTableFile(table_, filePath_, FileAccess::OwnerOnly);
    editState_.endEdit();
    posted_ = table_;
    // afterSave_ runs last, after edit mode has ended and posted_ holds the saved record, so
    // whatever it re-opens reads the settings as saved.
    if (!suppressReconnect_ && afterSave_) {
        afterSave_();
    }
}

void LinkSettings::postSuppressingReconnect() {
    // The flag is reset on the normal path and on the exception path alike, so a failed save never
    // leaves later posts suppressed.
    suppressReconnect_ = true;
    try {
        post();
    } catch (...) {
        suppressReconnect_ = false;
        throw;
    }
    suppressReconnect_ = false;
}

void LinkSettings::cancel() {
    // Restoring the whole table also undoes an insert: when beginEdit appended the first record,
    // posted_ is still empty and the table becomes empty again.
    table_ = posted_;
    editState_.endEdit();
}

QString LinkSettings::missingItem() const {
    // Cutover is checked first and must be non-null, so when several items are missing the message
    // names "Cutover Date".
    if (value(QStringLiteral("Cutover")).isNull()) {
        return QStringLiteral("Cutover Date");
    }
    const std::pair<const char*, const char*> textItems[] = {
        {"InPath", "Receive Path"},      {"OutPath", "Send Path"},  {"CompanyFile", "Company File"},
        {"MYOBApp", "MYOB Application"}, {"UserName", "User Name"}, {"DriverName", "Driver Name"},
    };
    // Items are reported in the array's order and the first blank one wins. Example: InPath is set
    // and OutPath is only spaces, so the result is "Send Path" even if the user name is empty too.
    for (const auto& [field, item] : textItems) {
        // MYOBApp is skipped only while the optional flag is set; every other text field is always
        // required.
        const bool optional = myobAppOptional_ && std::string_view(field) == "MYOBApp";
        if (!optional && text(QString::fromLatin1(field)).trimmed().isEmpty()) {
            return QString::fromLatin1(item);
        }
    }
    return {};
}

bool LinkSettings::checkSettingsComplete(UserInterface& ui) const {
    const QString missing = missingItem();
    if (missing.isEmpty()) {
        return true;
    }
    ui.showInformation(QStringLiteral("Please complete Configuration Settings (") + missing +
                       QLatin1Char(')'));
    return false;
}

QString LinkSettings::getNetworkProtocol() const {
    return networkProtocolFor(singleUser(), protocol());
}

QString LinkSettings::networkProtocolFor(bool singleUser, const QString& protocol) {
    // Single user wins over the protocol: with it set, any stored protocol gives NONET.
    if (singleUser) {
        return QStringLiteral("NONET");
    }
    // Only the text NetBios/NetBeui, in any case, gives NETBIOS; every other value, empty
    // included, gives TCPIP.
    if (protocol.compare(QLatin1String("NetBios/NetBeui"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("NETBIOS");
    }
    return QStringLiteral("TCPIP");
}

MYOBConnectionSettings LinkSettings::connectionSettings() const {
    // The last value is the derived protocol word, not the stored Protocol text; the order follows
    // the members of MYOBConnectionSettings.
    return {driverName(), companyFile(), myobApp(), userName(), pwd(), getNetworkProtocol()};
}

void LinkSettings::setLastRun(const QDateTime& now) {
    // setField enters edit mode and post saves the record. takeLastRunFromFile inside post
    // replaces now only when the file already holds a later time.
    setField(QStringLiteral("LastRun"), now);
    post();
}

void LinkSettings::takeLastRunFromFile() {
    // With no record there is nothing to merge into, and with no file there is nothing to merge.
    if (table_.isEmpty() || !QFileInfo::exists(filePath_)) {
        return;
    }
    // The file is read into a table of its own, so the record being edited is not replaced by what
    // is on disk.
    MemTable stored(setupFields());
    try {
        loadTableFile(stored, filePath_);
    } catch (const LinkError&) {
        return; // a file being replaced right now; the next look finds it whole
    }
    const QString field = QStringLiteral("LastRun");
    // An empty file table or a null LastRun gives an invalid QDateTime, which the next test
    // ignores.
    const QDateTime storedRun =
        stored.isEmpty() ? QDateTime() : stored.value(0, field).toDateTime();
    // Only a strictly later stored time is taken, and an invalid local LastRun takes any valid
    // stored one. Example: with 09:00 held locally, a stored 09:30 is taken and a stored 08:00 is
    // ignored.
    if (!storedRun.isValid() || (lastRun().isValid() && storedRun <= lastRun())) {
        return;
    }
    table_.setValue(0, field, storedRun);
    // posted_ gets the time too, so a cancel after this does not bring the older LastRun back;
    // this is skipped when posted_ has no row yet.
    if (!posted_.isEmpty()) {
        posted_.setValue(0, field, storedRun);
    }
}

void LinkSettings::selectOnlyDriver(const QStringList& installedDrivers) {
    // A stored driver name is never replaced, and with zero or two or more installed drivers the
    // choice is left to the user.
    if (!driverName().trimmed().isEmpty() || installedDrivers.size() != 1) {
        return;
    }
    setField(QStringLiteral("DriverName"), installedDrivers.first());
    // The program's own choice is saved without calling afterSave_, so picking the driver does not
    // re-open the links.
    postSuppressingReconnect();
}

} // namespace tervano
