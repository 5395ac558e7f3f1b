#include "app/LinkSettings.h"

#include "common/LinkError.h"
#include "common/LinkFolder.h"
#include "common/UserInterface.h"
#include "tablefile/TableFile.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

namespace tervano {

const QString LinkSettings::FileName = QStringLiteral("alsetup.cfg");

QList<FieldDef> LinkSettings::SetupFields() {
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

LinkSettings::LinkSettings(QString linkFolder)
    : filePath_(pathInFolder(linkFolder, FileName)), table_(SetupFields()), posted_(table_) {}

void LinkSettings::Load(UserInterface& ui) {
    table_.clearRows();
    editState_.endEdit();
    if (QFileInfo::exists(filePath_)) {
        try {
            LoadTableFile(table_, filePath_);
        } catch (const LinkError& error) {
            table_.clearRows();
            ui.ShowError(QStringLiteral("The settings file %1 could not be read: %2")
                             .arg(filePath_, error.message()));
        }
    }
    // Only the first record counts; the settings never hold more than one.
    while (table_.rowCount() > 1) {
        table_.removeRow(table_.rowCount() - 1);
    }
    posted_ = table_;
}

void LinkSettings::BeginEdit() {
    if (editState_.editing()) {
        return;
    }
    if (table_.isEmpty()) {
        table_.appendRow();
        editState_.beginInsert();
    } else {
        editState_.beginEdit();
    }
}

void LinkSettings::SetField(const QString& field, const QVariant& value) {
    BeginEdit();
    table_.setValue(0, field, value);
}

QVariant LinkSettings::value(const QString& field) const {
    return table_.isEmpty() ? QVariant() : table_.value(0, field);
}

void LinkSettings::BeforePost() {
    for (const QString& field : {QStringLiteral("InPath"), QStringLiteral("OutPath")}) {
        const QString path = text(field);
        // Folders always end with a separator once saved; either kind is taken as one.
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')) &&
            !path.endsWith(QLatin1Char('/'))) {
            table_.setValue(0, field, path + QDir::separator());
        }
    }
    // An unset choice means multi-user, as the radio buttons show an empty table.
    table_.setValue(0, QStringLiteral("SingleUser"), SingleUser());
    if (Protocol().trimmed().isEmpty()) {
        table_.setValue(0, QStringLiteral("Protocol"), QStringLiteral("TCP/IP"));
    }
}

void LinkSettings::Post() {
    if (!editState_.editing()) {
        return;
    }
    BeforePost();
    TakeLastRunFromFile();
    // The file holds the MYOB password: readable by its owner only.
    SaveTableFile(table_, filePath_, FileAccess::OwnerOnly);
    editState_.endEdit();
    posted_ = table_;
    if (!suppressReconnect_ && afterSave_) {
        afterSave_();
    }
}

void LinkSettings::PostSuppressingReconnect() {
    suppressReconnect_ = true;
    try {
        Post();
    } catch (...) {
        suppressReconnect_ = false;
        throw;
    }
    suppressReconnect_ = false;
}

void LinkSettings::Cancel() {
    table_ = posted_;
    editState_.endEdit();
}

QString LinkSettings::MissingItem() const {
    if (value(QStringLiteral("Cutover")).isNull()) {
        return QStringLiteral("Cutover Date");
    }
    const std::pair<const char*, const char*> textItems[] = {
        {"InPath", "Receive Path"},      {"OutPath", "Send Path"},  {"CompanyFile", "Company File"},
        {"MYOBApp", "MYOB Application"}, {"UserName", "User Name"}, {"DriverName", "Driver Name"},
    };
    for (const auto& [field, item] : textItems) {
        const bool optional = myobAppOptional_ && std::string_view(field) == "MYOBApp";
        if (!optional && text(QString::fromLatin1(field)).trimmed().isEmpty()) {
            return QString::fromLatin1(item);
        }
    }
    return {};
}

bool LinkSettings::CheckSettingsComplete(UserInterface& ui) const {
    const QString missing = MissingItem();
    if (missing.isEmpty()) {
        return true;
    }
    ui.ShowInformation(QStringLiteral("Please complete Configuration Settings (") + missing +
                       QLatin1Char(')'));
    return false;
}

QString LinkSettings::GetNetworkProtocol() const {
    return NetworkProtocolFor(SingleUser(), Protocol());
}

QString LinkSettings::NetworkProtocolFor(bool singleUser, const QString& protocol) {
    if (singleUser) {
        return QStringLiteral("NONET");
    }
    if (protocol.compare(QLatin1String("NetBios/NetBeui"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("NETBIOS");
    }
    return QStringLiteral("TCPIP");
}

MYOBConnectionSettings LinkSettings::ConnectionSettings() const {
    return {DriverName(), CompanyFile(), MYOBApp(), UserName(), Pwd(), GetNetworkProtocol()};
}

void LinkSettings::SetLastRun(const QDateTime& now) {
    SetField(QStringLiteral("LastRun"), now);
    Post();
}

void LinkSettings::TakeLastRunFromFile() {
    if (table_.isEmpty() || !QFileInfo::exists(filePath_)) {
        return;
    }
    MemTable stored(SetupFields());
    try {
        LoadTableFile(stored, filePath_);
    } catch (const LinkError&) {
        return; // a file being replaced right now; the next look finds it whole
    }
    const QString field = QStringLiteral("LastRun");
    const QDateTime storedRun =
        stored.isEmpty() ? QDateTime() : stored.value(0, field).toDateTime();
    if (!storedRun.isValid() || (LastRun().isValid() && storedRun <= LastRun())) {
        return;
    }
    table_.setValue(0, field, storedRun);
    if (!posted_.isEmpty()) {
        posted_.setValue(0, field, storedRun);
    }
}

void LinkSettings::SelectOnlyDriver(const QStringList& installedDrivers) {
    if (!DriverName().trimmed().isEmpty() || installedDrivers.size() != 1) {
        return;
    }
    SetField(QStringLiteral("DriverName"), installedDrivers.first());
    PostSuppressingReconnect();
}

} // namespace tervano
