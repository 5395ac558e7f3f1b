#include "app/forms/UpdateDialog.h"

#include "update/UpdateOffer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tervano {

namespace {
constexpr int kMostDays = 9999;
}

UpdateDialog::UpdateDialog(UpdateOffer& offer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      offer_(offer) {
    setObjectName(QStringLiteral("frmUpdates"));
    setWindowTitle(QStringLiteral("Update Available"));

    auto* message = new QLabel(
        QStringLiteral("A newer version of Tervano - MYOB Accounting Link is available."));
    message->setTextFormat(Qt::PlainText);

    sedtDays_ = new QSpinBox;
    sedtDays_->setObjectName(QStringLiteral("sedtDays"));
    sedtDays_->setRange(0, kMostDays);
    sedtDays_->setValue(offer_.days());
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(new QLabel(QStringLiteral("Automatically check again in")));
    schedule->addWidget(sedtDays_);
    schedule->addWidget(new QLabel(QStringLiteral("days")));
    schedule->addStretch();

    btnOK_ = new QPushButton(QStringLiteral("Get update from website"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Close"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(schedule);
    layout->addLayout(buttons);
    // A fixed frame: the dialog takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK_, &QPushButton::clicked, this, &UpdateDialog::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void UpdateDialog::btnOKClick() {
    offer_.GetUpdateFromWebsite();
    accept();
}

void UpdateDialog::done(int result) {
    // Buttons, Esc and the close box all end here.
    if (!scheduled_) {
        scheduled_ = true;
        offer_.Closed(sedtDays_->value());
    }
    QDialog::done(result);
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* shownOn = screen()) {
        move(shownOn->availableGeometry().center() - rect().center());
    }
}

} // namespace tervano
