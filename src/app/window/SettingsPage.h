#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace tervano {

class DateField;
class LinkSettings;
class WindowDialogs;

// What the settings page needs besides the record: the installed drivers, whether the driver
// box takes free text (FULLDEBUG), and the link folder for the connection test.
struct SettingsPageOptions {
    std::function<QStringList()> listDrivers;
    bool freeDriverText = false;
    QString linkFolder;
};

// The "Configuration Settings" page: the settings record's fields in three boxes. Every edit
// goes straight into the record (which enters edit mode on its first change); the widgets are
// filled from the record by load(), never the other way round, so Cancel and Save only need
// a load() afterwards.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    QPushButton* checkForUpdatesButton() const { return checkForUpdatesButton_; }
    SettingsPage(LinkSettings& settings, WindowDialogs& dialogs, SettingsPageOptions options,
                 QWidget* parent = nullptr);

    // LoadSettings' part on screen: refills the driver list and shows the record.
    void load();
    // While a run is going nothing here may change the settings or open MYOB.
    void setRunning(bool running);
    // Where the reconciliation boxes go.
    QVBoxLayout* reconcileArea() const { return reconcileArea_; }

    // The pickers' and the test's actions, for the buttons and for tests.
    void pickInPath();
    void pickOutPath();
    void pickCompanyFile();
    void pickMYOBApp();
    void testConnection();
    // What Save may store: folders that exist (a missing one is created when the user
    // agrees), paths whole in their fields, a company file that MYOB opens as one. Says what
    // is wrong and returns false; nothing may be saved then.
    bool confirmSave();

Q_SIGNALS:
    // The record's state or values changed through the page.
    void edited();

private:
    QLineEdit* addLineEdit(const QString& field, const QString& objectName);
    QWidget* withPicker(QLineEdit* edit, void (SettingsPage::*pick)());
    void setField(const QString& field, const QVariant& value);
    void pickFolder(QLineEdit* edit, const QString& field, const QString& caption);
    void pickFile(QLineEdit* edit, const QString& field, const QString& caption,
                  const QString& filter, const QString& suffix);
    void singleUserToggled();
    void showProtocol();
    void showDriverVersion();
    // Whether path fits the field whole; says so when it does not.
    bool fitsField(const QString& field, const QString& path, const QString& caption);

    LinkSettings& settings_;
    WindowDialogs& dialogs_;
    SettingsPageOptions options_;
    bool loading_ = false;

    DateField* dteCutoverDate_ = nullptr;
    QCheckBox* useJobNumberCheck_ = nullptr;
    QPushButton* checkForUpdatesButton_ = nullptr;
    QLineEdit* inPathEdit_ = nullptr;
    QLineEdit* outPathEdit_ = nullptr;
    QComboBox* driverCombo_ = nullptr;
    QLabel* odbcVersionLabel_ = nullptr;
    QLineEdit* companyFileEdit_ = nullptr;
    QLineEdit* myobAppEdit_ = nullptr;
    QLabel* myobAppOptionalLabel_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QRadioButton* singleUserRadio_ = nullptr;
    QRadioButton* multiUserRadio_ = nullptr;
    QLabel* protocolLabel_ = nullptr;
    QComboBox* protocolCombo_ = nullptr;
    QPushButton* testConnectionButton_ = nullptr;
    QList<QGroupBox*> boxes_;
    QVBoxLayout* reconcileArea_ = nullptr;
};

} // namespace tervano
