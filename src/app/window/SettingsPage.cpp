#include "app/window/SettingsPage.h"

#include "app/LinkSettings.h"
#include "app/MYOBConnectionCheck.h"
#include "app/forms/DateField.h"
#include "app/window/WindowDialogs.h"
#include "common/DateText.h"
#include "myob/MYOBDrivers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tervano {

namespace {

const QString kDriverVersionUnknown = QStringLiteral("--");

int storedLength(const QString& field) {
    for (const FieldDef& def : LinkSettings::SetupFields()) {
        if (def.name == field) {
            return def.size;
        }
    }
    return 0;
}

} // namespace

SettingsPage::SettingsPage(LinkSettings& settings, WindowDialogs& dialogs,
                           SettingsPageOptions options, QWidget* parent)
    : QWidget(parent), settings_(settings), dialogs_(dialogs), options_(std::move(options)) {
    // General
    dteCutoverDate_ = new DateField;
    dteCutoverDate_->setObjectName(QStringLiteral("dteCutoverDateField"));
    dteCutoverDate_->lineEdit()->setObjectName(QStringLiteral("dteCutoverDate"));
    connect(dteCutoverDate_, &DateField::dateEdited, this, [this](QDate date) {
        setField(QStringLiteral("Cutover"), date.isValid() ? QVariant(date) : QVariant());
    });
    connect(dteCutoverDate_, &DateField::refused, this, [this](const QString& text) {
        const QDate kept = dteCutoverDate_->date();
        dialogs_.error(
            this, QStringLiteral("\"%1\" is not a date. Type the cutover date as %2 "
                                 "or as 1 Mar 2026. The cutover date stays %3.")
                      .arg(text, DateText().render(QDate(2026, 3, 1)),
                           kept.isValid() ? DateText().render(kept) : QStringLiteral("empty")));
    });
    chkUseJobNo_ = new QCheckBox(QStringLiteral("Use MYOB &Job for General Ledger Reporting"));
    chkUseJobNo_->setObjectName(QStringLiteral("chkUseJobNo"));
    connect(chkUseJobNo_, &QCheckBox::clicked, this,
            [this](bool checked) { setField(QStringLiteral("UseJobNo"), checked); });
    btnCheckForUpdates_ = new QPushButton(QStringLiteral("Check for &Updates"));
    btnCheckForUpdates_->setObjectName(QStringLiteral("btnCheckForUpdates"));
    btnCheckForUpdates_->setEnabled(false); // until the window is given its update check
    auto* general = new QGroupBox(QStringLiteral("General"));
    auto* generalForm = new QFormLayout;
    auto* cutoverRow = new QHBoxLayout;
    cutoverRow->addWidget(dteCutoverDate_);
    cutoverRow->addStretch();
    cutoverRow->addWidget(btnCheckForUpdates_);
    generalForm->addRow(QStringLiteral("Cutover Date:"), cutoverRow);
    generalForm->addRow(QString(), chkUseJobNo_);
    general->setLayout(generalForm);

    // Paths
    edtInPath_ = addLineEdit(QStringLiteral("InPath"), QStringLiteral("edtInPath"));
    edtOutPath_ = addLineEdit(QStringLiteral("OutPath"), QStringLiteral("edtOutPath"));
    auto* paths = new QGroupBox(QStringLiteral("Tervano Accounting File Paths "));
    auto* pathsForm = new QFormLayout;
    pathsForm->addRow(QStringLiteral("Pending Path:"),
                      withPicker(edtInPath_, &SettingsPage::edtInPathPropertiesButtonClick));
    pathsForm->addRow(QStringLiteral("Processed Path:"),
                      withPicker(edtOutPath_, &SettingsPage::edtOutPathPropertiesButtonClick));
    paths->setLayout(pathsForm);

    // MYOB ODBC
    cbxODBC_ = new QComboBox;
    cbxODBC_->setObjectName(QStringLiteral("cbxODBC"));
    cbxODBC_->setEditable(options_.freeDriverText);
    cbxODBC_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxODBC_->setMinimumContentsLength(24);
    if (cbxODBC_->lineEdit()) {
        cbxODBC_->lineEdit()->setMaxLength(storedLength(QStringLiteral("DriverName")));
    }
    connect(cbxODBC_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        setField(QStringLiteral("DriverName"), text);
        showDriverVersion();
    });
    lblODBCVersion_ = new QLabel(kDriverVersionUnknown);
    lblODBCVersion_->setObjectName(QStringLiteral("lblODBCVersion"));
    edtCoFile_ = addLineEdit(QStringLiteral("CompanyFile"), QStringLiteral("edtCoFile"));
    edtMYOBApp_ = addLineEdit(QStringLiteral("MYOBApp"), QStringLiteral("edtMYOBApp"));
    edtUser_ = addLineEdit(QStringLiteral("UserName"), QStringLiteral("edtUser"));
    edtPwd_ = addLineEdit(QStringLiteral("Pwd"), QStringLiteral("edtPwd"));
    edtPwd_->setEchoMode(QLineEdit::Password);

    rbSingle_ = new QRadioButton(QStringLiteral("Single-user Access"));
    rbSingle_->setObjectName(QStringLiteral("rbSingle"));
    rbMulti_ = new QRadioButton(QStringLiteral("Multi-user Access"));
    rbMulti_->setObjectName(QStringLiteral("rbMulti"));
    connect(rbSingle_, &QRadioButton::clicked, this, &SettingsPage::rbSingleClick);
    connect(rbMulti_, &QRadioButton::clicked, this, &SettingsPage::rbSingleClick);
    lblProtocol_ = new QLabel(QStringLiteral("Protocol:"));
    cbxProtocol_ = new QComboBox;
    cbxProtocol_->setObjectName(QStringLiteral("cbxProtocol"));
    cbxProtocol_->addItems({QStringLiteral("NetBIOS/NetBEUI"), QStringLiteral("TCP/IP")});
    connect(cbxProtocol_, &QComboBox::activated, this,
            [this](int) { setField(QStringLiteral("Protocol"), cbxProtocol_->currentText()); });
    auto* access = new QGroupBox(QStringLiteral("File Access"));
    auto* accessLayout = new QHBoxLayout;
    accessLayout->addWidget(rbSingle_);
    accessLayout->addWidget(rbMulti_);
    accessLayout->addSpacing(12);
    accessLayout->addWidget(lblProtocol_);
    accessLayout->addWidget(cbxProtocol_);
    accessLayout->addStretch();
    access->setLayout(accessLayout);

    btnTestConnection_ = new QPushButton(QStringLiteral("Test co&nnection"));
    btnTestConnection_->setObjectName(QStringLiteral("btnTestConnection"));
    btnTestConnection_->setToolTip(
        QStringLiteral("Opens the company file with the values shown here, saved or not"));
    connect(btnTestConnection_, &QPushButton::clicked, this, &SettingsPage::btnTestConnectionClick);

    auto* odbc = new QGroupBox(QStringLiteral("MYOB ODBC"));
    auto* odbcForm = new QFormLayout;
    odbcForm->addRow(QStringLiteral("Driver Name:"), cbxODBC_);
    odbcForm->addRow(QStringLiteral("Driver Version:"), lblODBCVersion_);
    odbcForm->addRow(QStringLiteral("Company File:"),
                     withPicker(edtCoFile_, &SettingsPage::edtCoFilePropertiesButtonClick));
    odbcForm->addRow(QStringLiteral("MYOB Application:"),
                     withPicker(edtMYOBApp_, &SettingsPage::edtMYOBAppPropertiesButtonClick));
    lblMYOBAppOptional_ =
        new QLabel(QStringLiteral("MYOB is not installed on this computer: leave it empty."));
    lblMYOBAppOptional_->setObjectName(QStringLiteral("lblMYOBAppOptional"));
    lblMYOBAppOptional_->setWordWrap(true);
    lblMYOBAppOptional_->hide();
    odbcForm->addRow(QString(), lblMYOBAppOptional_);
    odbcForm->addRow(QStringLiteral("User Name:"), edtUser_);
    odbcForm->addRow(QStringLiteral("Password:"), edtPwd_);
    odbcForm->addRow(access);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(btnTestConnection_);
    odbcForm->addRow(testRow);
    odbc->setLayout(odbcForm);

    boxes_ = {general, paths, odbc};
    // The same label column in every box, so that the fields line up.
    int labelWidth = 0;
    for (QFormLayout* form : {generalForm, pathsForm, odbcForm}) {
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole)) {
                labelWidth = std::max(labelWidth, item->sizeHint().width());
            }
        }
    }
    for (QFormLayout* form : {generalForm, pathsForm, odbcForm}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
                item && item->widget()) {
                item->widget()->setMinimumWidth(labelWidth);
            }
        }
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(general);
    column->addWidget(paths);
    column->addWidget(odbc);
    reconcileArea_ = new QVBoxLayout;
    column->addLayout(reconcileArea_);
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QLineEdit* SettingsPage::addLineEdit(const QString& field, const QString& objectName) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    // No more than the file keeps, so that nothing is cut silently on saving.
    edit->setMaxLength(storedLength(field));
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { setField(field, text); });
    return edit;
}

QWidget* SettingsPage::withPicker(QLineEdit* edit, void (SettingsPage::*pick)()) {
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    button->setObjectName(edit->objectName() + QStringLiteral("Picker"));
    connect(button, &QToolButton::clicked, this, pick);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(button);
    return row;
}

void SettingsPage::setField(const QString& field, const QVariant& value) {
    if (loading_) {
        return;
    }
    settings_.SetField(field, value);
    Q_EMIT edited();
}

void SettingsPage::load() {
    loading_ = true;
    // Refilled each time: a driver may have been installed since.
    cbxODBC_->clear();
    const QStringList drivers = options_.listDrivers ? options_.listDrivers() : QStringList();
    cbxODBC_->addItems(drivers);
    const QString driver = settings_.DriverName();
    if (!driver.isEmpty() && cbxODBC_->findText(driver, Qt::MatchFixedString) < 0) {
        cbxODBC_->addItem(driver); // stored, though no longer installed: still shown
    }
    cbxODBC_->setCurrentIndex(driver.isEmpty() ? -1
                                               : cbxODBC_->findText(driver, Qt::MatchFixedString));
    showDriverVersion();

    dteCutoverDate_->setDate(settings_.Cutover());
    chkUseJobNo_->setChecked(settings_.UseJobNo());
    edtInPath_->setText(settings_.InPath());
    edtOutPath_->setText(settings_.OutPath());
    edtCoFile_->setText(settings_.CompanyFile());
    edtMYOBApp_->setText(settings_.MYOBApp());
    lblMYOBAppOptional_->setVisible(settings_.MYOBApplicationOptional());
    edtUser_->setText(settings_.UserName());
    edtPwd_->setText(settings_.Pwd());
    // An empty record shows multi-user.
    (settings_.SingleUser() ? rbSingle_ : rbMulti_)->setChecked(true);
    cbxProtocol_->setCurrentIndex(
        cbxProtocol_->findText(settings_.Protocol().trimmed(), Qt::MatchFixedString));
    showProtocol();
    loading_ = false;
}

void SettingsPage::setRunning(bool running) {
    for (QGroupBox* box : std::as_const(boxes_)) {
        box->setEnabled(!running);
    }
}

void SettingsPage::rbSingleClick() {
    if (!loading_) {
        setField(QStringLiteral("SingleUser"), rbSingle_->isChecked());
    }
    showProtocol();
}

void SettingsPage::showProtocol() {
    const bool multi = rbMulti_->isChecked();
    lblProtocol_->setVisible(multi);
    cbxProtocol_->setVisible(multi);
}

void SettingsPage::showDriverVersion() {
    lblODBCVersion_->setText(ShowDriverVersion(cbxODBC_->currentText(), lblODBCVersion_->text()));
}

void SettingsPage::pickFolder(QLineEdit* edit, const QString& field, const QString& caption) {
    const QString stored = edit->text().trimmed();
    const QString chosen =
        dialogs_.chooseFolder(this, caption, stored.isEmpty() ? QDir::rootPath() : stored);
    if (chosen.isEmpty()) {
        return;
    }
    QString folder = QDir::toNativeSeparators(chosen);
    // Without the trailing separator; saving adds it.
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) {
        folder.chop(1);
    }
    if (!fitsField(field, folder + QDir::separator(), caption)) {
        return;
    }
    edit->setText(folder);
    setField(field, folder);
}

void SettingsPage::pickFile(QLineEdit* edit, const QString& field, const QString& caption,
                            const QString& filter, const QString& suffix) {
    const QString stored = edit->text().trimmed();
    const QString start = stored.isEmpty() ? QString() : QFileInfo(stored).absolutePath();
    const QString chosen = dialogs_.chooseOpenFile(this, caption, start, filter, suffix);
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = QDir::toNativeSeparators(chosen);
    if (!fitsField(field, path, caption)) {
        return;
    }
    edit->setText(path);
    setField(field, path);
}

bool SettingsPage::fitsField(const QString& field, const QString& path, const QString& caption) {
    const int room = storedLength(field);
    if (path.size() <= room) {
        return true;
    }
    dialogs_.error(this, QStringLiteral("The path %1 is %2 characters long; \"%3\" holds at most "
                                        "%4. Choose a path that is shorter. Nothing was changed.")
                             .arg(path)
                             .arg(path.size())
                             .arg(caption)
                             .arg(room));
    return false;
}

bool SettingsPage::confirmSave() {
    const struct {
        const char* field;
        const char* caption;
        const char* noun;
    } folders[] = {{"InPath", "Pending Path", "pending folder"},
                   {"OutPath", "Processed Path", "processed folder"}};
    for (const auto& [field, caption, noun] : folders) {
        const QString folder = settings_.text(QString::fromLatin1(field)).trimmed();
        if (folder.isEmpty()) {
            continue; // the completeness check names it
        }
        const bool closed = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'));
        if (!fitsField(QString::fromLatin1(field), closed ? folder : folder + QDir::separator(),
                       QString::fromLatin1(caption))) {
            return false;
        }
        if (QFileInfo(folder).isDir()) {
            continue;
        }
        const QString shown = QDir::toNativeSeparators(folder);
        if (!dialogs_.question(this, QStringLiteral("The %1 %2 does not exist. Create it now?\n\n"
                                                    "The settings are saved only with a folder "
                                                    "that exists.")
                                         .arg(QString::fromLatin1(noun), shown))) {
            return false;
        }
        if (!QDir().mkpath(folder)) {
            dialogs_.error(this, QStringLiteral("The %1 %2 cannot be created. Choose another "
                                                "folder; the settings were not saved.")
                                     .arg(QString::fromLatin1(noun), shown));
            return false;
        }
    }
    for (const char* field : {"CompanyFile", "MYOBApp"}) {
        const QString path = settings_.text(QString::fromLatin1(field));
        if (!fitsField(
                QString::fromLatin1(field), path,
                QString::fromLatin1(field[0] == 'C' ? "Company File" : "MYOB Application"))) {
            return false;
        }
    }
    if (settings_.CompanyFile().trimmed().isEmpty()) {
        return true;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MYOBConnectionCheck tried =
        checkMYOBConnection(settings_.ConnectionSettings(), options_.linkFolder,
                            options_.listDrivers ? options_.listDrivers() : QStringList());
    QApplication::restoreOverrideCursor();
    if (tried.companyFileRefused) {
        dialogs_.error(this, tried.message +
                                 QStringLiteral("\n\nChoose a MYOB company file; the settings "
                                                "were not saved."));
        return false;
    }
    return true;
}

void SettingsPage::edtInPathPropertiesButtonClick() {
    pickFolder(edtInPath_, QStringLiteral("InPath"), QStringLiteral("Pending Path"));
}

void SettingsPage::edtOutPathPropertiesButtonClick() {
    pickFolder(edtOutPath_, QStringLiteral("OutPath"), QStringLiteral("Processed Path"));
}

void SettingsPage::edtCoFilePropertiesButtonClick() {
    pickFile(edtCoFile_, QStringLiteral("CompanyFile"), QStringLiteral("Company File"),
             QStringLiteral("MYOB Company Files (*.myo);;All Files (*)"), QStringLiteral("myo"));
}

void SettingsPage::edtMYOBAppPropertiesButtonClick() {
    pickFile(edtMYOBApp_, QStringLiteral("MYOBApp"), QStringLiteral("MYOB Application"),
             QStringLiteral("MYOB Application Files (*.exe);;All Files (*)"),
             QStringLiteral("exe"));
}

void SettingsPage::btnTestConnectionClick() {
    MYOBConnectionSettings screen;
    screen.DriverName = cbxODBC_->currentText();
    screen.CompanyFile = edtCoFile_->text();
    screen.MYOBApp = edtMYOBApp_->text();
    screen.UserName = edtUser_->text();
    screen.Pwd = edtPwd_->text();
    screen.NetworkProtocol =
        LinkSettings::NetworkProtocolFor(rbSingle_->isChecked(), cbxProtocol_->currentText());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MYOBConnectionCheck result = checkMYOBConnection(
        screen, options_.linkFolder, options_.listDrivers ? options_.listDrivers() : QStringList());
    QApplication::restoreOverrideCursor();
    if (result.opened) {
        dialogs_.information(this, result.message);
    } else {
        dialogs_.error(this, result.message);
    }
}

} // namespace tervano
