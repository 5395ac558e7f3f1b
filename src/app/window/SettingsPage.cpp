/*
 * Edits the link settings in a scrolling column of three boxes: general, file paths and the driver
 * connection. Each user edit goes straight into the shared LinkSettings through setField, which
 * then emits edited. load fills the widgets from the settings with loading_ set, so programmatic
 * changes are not written back. Text lengths are capped at the stored field sizes from
 * storedLength, both on the line edits and on paths the pickers return. confirmSave checks
 * lengths, offers to create missing folders and tries the company file before a save goes ahead.
 * testConnection tries the values on screen without saving them.
 */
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

// Searches the setup field definitions for the field's stored size. A name not found there gives
// 0.
int storedLength(const QString& field) {
    for (const FieldDef& def : LinkSettings::setupFields()) {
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
    // An empty or invalid date stores a null QVariant, clearing the cutover.
    connect(dteCutoverDate_, &DateField::dateEdited, this, [this](QDate date) {
        setField(QStringLiteral("Cutover"), date.isValid() ? QVariant(date) : QVariant());
    });
    // The field refused the text and kept its previous date. The message shows an example, 1 March
    // 2026, in the program's date format next to the spelled-out form, and states the date that
    // was kept.
    connect(dteCutoverDate_, &DateField::refused, this, [this](const QString& text) {
        const QDate kept = dteCutoverDate_->date();
        dialogs_.error(
            this, QStringLiteral("\"%1\" is not a date. Type the cutover date as %2 "
                                 "or as 1 Mar 2026. The cutover date stays %3.")
                      .arg(text, DateText().render(QDate(2026, 3, 1)),
                           kept.isValid() ? DateText().render(kept) : QStringLiteral("empty")));
    });
    useJobNumberCheck_ =
        new QCheckBox(QStringLiteral("Use MYOB &Job for General Ledger Reporting"));
    useJobNumberCheck_->setObjectName(QStringLiteral("chkUseJobNo"));
    // clicked fires only on a user's click, not on setChecked, so load's setChecked writes nothing
    // back.
    connect(useJobNumberCheck_, &QCheckBox::clicked, this,
            [this](bool checked) { setField(QStringLiteral("UseJobNo"), checked); });
    checkForUpdatesButton_ = new QPushButton(QStringLiteral("Check for &Updates"));
    checkForUpdatesButton_->setObjectName(QStringLiteral("btnCheckForUpdates"));
    checkForUpdatesButton_->setEnabled(false); // until the window is given its update check
    auto* general = new QGroupBox(QStringLiteral("General"));
    auto* generalForm = new QFormLayout;
    auto* cutoverRow = new QHBoxLayout;
    cutoverRow->addWidget(dteCutoverDate_);
    cutoverRow->addStretch();
    cutoverRow->addWidget(checkForUpdatesButton_);
    generalForm->addRow(QStringLiteral("Cutover Date:"), cutoverRow);
    generalForm->addRow(QString(), useJobNumberCheck_);
    general->setLayout(generalForm);

    // Paths
    inPathEdit_ = addLineEdit(QStringLiteral("InPath"), QStringLiteral("edtInPath"));
    outPathEdit_ = addLineEdit(QStringLiteral("OutPath"), QStringLiteral("edtOutPath"));
    auto* paths = new QGroupBox(QStringLiteral("Tervano Accounting File Paths "));
    auto* pathsForm = new QFormLayout;
    pathsForm->addRow(QStringLiteral("Pending Path:"),
                      withPicker(inPathEdit_, &SettingsPage::pickInPath));
    pathsForm->addRow(QStringLiteral("Processed Path:"),
                      withPicker(outPathEdit_, &SettingsPage::pickOutPath));
    paths->setLayout(pathsForm);

    // MYOB ODBC
    driverCombo_ = new QComboBox;
    driverCombo_->setObjectName(QStringLiteral("cbxODBC"));
    // Free text is typed only when the options allow it. The line edit exists only then, which is
    // why it is tested before its length is capped.
    driverCombo_->setEditable(options_.freeDriverText);
    driverCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    driverCombo_->setMinimumContentsLength(24);
    if (driverCombo_->lineEdit()) {
        driverCombo_->lineEdit()->setMaxLength(storedLength(QStringLiteral("DriverName")));
    }
    // This fires during load too (clear, addItems, setCurrentIndex). setField ignores those
    // changes, but the version label is still refreshed.
    connect(driverCombo_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        setField(QStringLiteral("DriverName"), text);
        showDriverVersion();
    });
    odbcVersionLabel_ = new QLabel(kDriverVersionUnknown);
    odbcVersionLabel_->setObjectName(QStringLiteral("lblODBCVersion"));
    companyFileEdit_ = addLineEdit(QStringLiteral("CompanyFile"), QStringLiteral("edtCoFile"));
    myobAppEdit_ = addLineEdit(QStringLiteral("MYOBApp"), QStringLiteral("edtMYOBApp"));
    userEdit_ = addLineEdit(QStringLiteral("UserName"), QStringLiteral("edtUser"));
    passwordEdit_ = addLineEdit(QStringLiteral("Pwd"), QStringLiteral("edtPwd"));
    passwordEdit_->setEchoMode(QLineEdit::Password);

    singleUserRadio_ = new QRadioButton(QStringLiteral("Single-user Access"));
    singleUserRadio_->setObjectName(QStringLiteral("rbSingle"));
    multiUserRadio_ = new QRadioButton(QStringLiteral("Multi-user Access"));
    multiUserRadio_->setObjectName(QStringLiteral("rbMulti"));
    // Both radios share one slot, which reads the single-user radio's state, whichever one was
    // clicked.
    connect(singleUserRadio_, &QRadioButton::clicked, this, &SettingsPage::singleUserToggled);
    connect(multiUserRadio_, &QRadioButton::clicked, this, &SettingsPage::singleUserToggled);
    protocolLabel_ = new QLabel(QStringLiteral("Protocol:"));
    protocolCombo_ = new QComboBox;
    protocolCombo_->setObjectName(QStringLiteral("cbxProtocol"));
    protocolCombo_->addItems({QStringLiteral("NetBIOS/NetBEUI"), QStringLiteral("TCP/IP")});
    // activated fires only on a user's choice, so load's setCurrentIndex stores nothing.
    connect(protocolCombo_, &QComboBox::activated, this,
            [this](int) { setField(QStringLiteral("Protocol"), protocolCombo_->currentText()); });
    auto* access = new QGroupBox(QStringLiteral("File Access"));
    auto* accessLayout = new QHBoxLayout;
    accessLayout->addWidget(singleUserRadio_);
    accessLayout->addWidget(multiUserRadio_);
    accessLayout->addSpacing(12);
    accessLayout->addWidget(protocolLabel_);
    accessLayout->addWidget(protocolCombo_);
    accessLayout->addStretch();
    access->setLayout(accessLayout);

    testConnectionButton_ = new QPushButton(QStringLiteral("Test co&nnection"));
    testConnectionButton_->setObjectName(QStringLiteral("btnTestConnection"));
    testConnectionButton_->setToolTip(
        QStringLiteral("Opens the company file with the values shown here, saved or not"));
    connect(testConnectionButton_, &QPushButton::clicked, this, &SettingsPage::testConnection);

    auto* odbc = new QGroupBox(QStringLiteral("MYOB ODBC"));
    auto* odbcForm = new QFormLayout;
    odbcForm->addRow(QStringLiteral("Driver Name:"), driverCombo_);
    odbcForm->addRow(QStringLiteral("Driver Version:"), odbcVersionLabel_);
    odbcForm->addRow(QStringLiteral("Company File:"),
                     withPicker(companyFileEdit_, &SettingsPage::pickCompanyFile));
    odbcForm->addRow(QStringLiteral("MYOB Application:"),
                     withPicker(myobAppEdit_, &SettingsPage::pickMYOBApp));
    myobAppOptionalLabel_ =
        new QLabel(QStringLiteral("MYOB is not installed on this computer: leave it empty."));
    myobAppOptionalLabel_->setObjectName(QStringLiteral("lblMYOBAppOptional"));
    myobAppOptionalLabel_->setWordWrap(true);
    myobAppOptionalLabel_->hide();
    odbcForm->addRow(QString(), myobAppOptionalLabel_);
    odbcForm->addRow(QStringLiteral("User Name:"), userEdit_);
    odbcForm->addRow(QStringLiteral("Password:"), passwordEdit_);
    odbcForm->addRow(access);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(testConnectionButton_);
    odbcForm->addRow(testRow);
    odbc->setLayout(odbcForm);

    // These boxes are what setRunning disables. The reconcile area added below is not among them.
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
    // An empty layout, placed after the three boxes and above the closing stretch.
    reconcileArea_ = new QVBoxLayout;
    column->addLayout(reconcileArea_);
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    // Resizable, so the content follows the scroll area's width and only scrolls vertically.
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
    // textEdited fires only on typing, not on setText. So load's setText stores nothing, and the
    // pickers call setField themselves.
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { setField(field, text); });
    return edit;
}

QWidget* SettingsPage::withPicker(QLineEdit* edit, void (SettingsPage::*pick)()) {
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    // The picker is named after its edit, for example edtInPath gives edtInPathPicker.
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
    // Ignores the widget changes load makes, so reading the settings does not write them back or
    // emit edited.
    if (loading_) {
        return;
    }
    settings_.setField(field, value);
    Q_EMIT edited();
}

void SettingsPage::load() {
    loading_ = true;
    // Refilled each time: a driver may have been installed since.
    driverCombo_->clear();
    const QStringList drivers = options_.listDrivers ? options_.listDrivers() : QStringList();
    driverCombo_->addItems(drivers);
    const QString driver = settings_.driverName();
    // The match ignores case. A stored driver that is no longer installed is added at the end, so
    // it is still shown.
    if (!driver.isEmpty() && driverCombo_->findText(driver, Qt::MatchFixedString) < 0) {
        driverCombo_->addItem(driver); // stored, though no longer installed: still shown
    }
    // An empty stored driver leaves nothing selected.
    driverCombo_->setCurrentIndex(
        driver.isEmpty() ? -1 : driverCombo_->findText(driver, Qt::MatchFixedString));
    showDriverVersion();

    dteCutoverDate_->setDate(settings_.cutover());
    useJobNumberCheck_->setChecked(settings_.useJobNo());
    inPathEdit_->setText(settings_.inPath());
    outPathEdit_->setText(settings_.outPath());
    companyFileEdit_->setText(settings_.companyFile());
    myobAppEdit_->setText(settings_.myobApp());
    myobAppOptionalLabel_->setVisible(settings_.myobApplicationOptional());
    userEdit_->setText(settings_.userName());
    passwordEdit_->setText(settings_.pwd());
    // An empty record shows multi-user.
    (settings_.singleUser() ? singleUserRadio_ : multiUserRadio_)->setChecked(true);
    // The stored protocol is trimmed and matched ignoring case. A value not in the list gives
    // index -1 and an empty combo.
    protocolCombo_->setCurrentIndex(
        protocolCombo_->findText(settings_.protocol().trimmed(), Qt::MatchFixedString));
    showProtocol();
    loading_ = false;
}

void SettingsPage::setRunning(bool running) {
    for (QGroupBox* box : std::as_const(boxes_)) {
        box->setEnabled(!running);
    }
}

void SettingsPage::singleUserToggled() {
    // The protocol row is shown or hidden even while loading, so the form matches the loaded
    // radio.
    if (!loading_) {
        setField(QStringLiteral("SingleUser"), singleUserRadio_->isChecked());
    }
    showProtocol();
}

void SettingsPage::showProtocol() {
    const bool multi = multiUserRadio_->isChecked();
    protocolLabel_->setVisible(multi);
    protocolCombo_->setVisible(multi);
}

void SettingsPage::showDriverVersion() {
    odbcVersionLabel_->setText(
        driverVersionText(driverCombo_->currentText(), odbcVersionLabel_->text()));
}

void SettingsPage::pickFolder(QLineEdit* edit, const QString& field, const QString& caption) {
    const QString stored = edit->text().trimmed();
    // An empty stored path starts the chooser at the file system root.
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
    // The length is checked with one separator added, because saving adds it. With room for 40
    // characters, a 40-character folder is refused as 41.
    if (!fitsField(field, folder + QDir::separator(), caption)) {
        return;
    }
    edit->setText(folder);
    setField(field, folder);
}

void SettingsPage::pickFile(QLineEdit* edit, const QString& field, const QString& caption,
                            const QString& filter, const QString& suffix) {
    const QString stored = edit->text().trimmed();
    // The chooser starts in the folder of the stored file, or is left to chooseOpenFile when
    // nothing is stored.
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
    // A field missing from the definitions has room 0, so any path that is not empty is refused
    // for it.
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
        // A folder already ending in a separator is counted as it is. Any other folder is counted
        // with one separator added, as pickFolder does.
        const bool closed = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'));
        if (!fitsField(QString::fromLatin1(field), closed ? folder : folder + QDir::separator(),
                       QString::fromLatin1(caption))) {
            return false;
        }
        // Only a folder that does not exist leads to the question. Declining the question stops
        // the save.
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
        // mkpath also creates any missing parent folders.
        if (!QDir().mkpath(folder)) {
            dialogs_.error(this, QStringLiteral("The %1 %2 cannot be created. Choose another "
                                                "folder; the settings were not saved.")
                                     .arg(QString::fromLatin1(noun), shown));
            return false;
        }
    }
    // File paths are checked without an added separator. The first letter of the field name picks
    // the caption shown in the message.
    for (const char* field : {"CompanyFile", "MYOBApp"}) {
        const QString path = settings_.text(QString::fromLatin1(field));
        if (!fitsField(
                QString::fromLatin1(field), path,
                QString::fromLatin1(field[0] == 'C' ? "Company File" : "MYOB Application"))) {
            return false;
        }
    }
    // With no company file there is nothing to try, and the save goes ahead.
    if (settings_.companyFile().trimmed().isEmpty()) {
        return true;
    }
    // The wait cursor covers only the blocking check and is restored before any dialog appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MYOBConnectionCheck tried =
        checkMYOBConnection(settings_.connectionSettings(), options_.linkFolder,
                            options_.listDrivers ? options_.listDrivers() : QStringList());
    QApplication::restoreOverrideCursor();
    // Only a refused company file stops the save. Any other result of the check lets it go ahead.
    if (tried.companyFileRefused) {
        dialogs_.error(this, tried.message +
                                 QStringLiteral("\n\nChoose a MYOB company file; the settings "
                                                "were not saved."));
        return false;
    }
    return true;
}

void SettingsPage::pickInPath() {
    pickFolder(inPathEdit_, QStringLiteral("InPath"), QStringLiteral("Pending Path"));
}

void SettingsPage::pickOutPath() {
    pickFolder(outPathEdit_, QStringLiteral("OutPath"), QStringLiteral("Processed Path"));
}

void SettingsPage::pickCompanyFile() {
    pickFile(companyFileEdit_, QStringLiteral("CompanyFile"), QStringLiteral("Company File"),
             QStringLiteral("MYOB Company Files (*.myo);;All Files (*)"), QStringLiteral("myo"));
}

void SettingsPage::pickMYOBApp() {
    pickFile(myobAppEdit_, QStringLiteral("MYOBApp"), QStringLiteral("MYOB Application"),
             QStringLiteral("MYOB Application Files (*.exe);;All Files (*)"),
             QStringLiteral("exe"));
}

void SettingsPage::testConnection() {
    // The values are built from the widgets rather than the settings, so unsaved edits are the
    // ones tried.
    MYOBConnectionSettings screen;
    screen.driverName = driverCombo_->currentText();
    screen.companyFile = companyFileEdit_->text();
    screen.myobApp = myobAppEdit_->text();
    screen.userName = userEdit_->text();
    screen.pwd = passwordEdit_->text();
    // The protocol comes from the single-user radio and the combo's text, so it follows what the
    // screen shows.
    screen.networkProtocol = LinkSettings::networkProtocolFor(singleUserRadio_->isChecked(),
                                                              protocolCombo_->currentText());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MYOBConnectionCheck result = checkMYOBConnection(
        screen, options_.linkFolder, options_.listDrivers ? options_.listDrivers() : QStringList());
    QApplication::restoreOverrideCursor();
    // Success and failure both show the check's own message, as information or as an error.
    if (result.opened) {
        dialogs_.information(this, result.message);
    } else {
        dialogs_.error(this, result.message);
    }
}

} // namespace tervano
