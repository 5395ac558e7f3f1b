#pragma once

#include <QDialog>

class QSpinBox;
class QPushButton;

namespace tervano {

class UpdateOffer;

// TfrmUpdates, "Update Available": offers the update's page on the maker's site and the days
// until the next automatic check. However it closes, the days are kept and the next check is
// scheduled.
class UpdateDialog final : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(UpdateOffer& offer, QWidget* parent = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openUpdatePage();

    UpdateOffer& offer_;
    QSpinBox* daysSpin_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool scheduled_ = false;
};

} // namespace tervano
