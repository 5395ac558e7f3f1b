/*
 * Builds the update dialog over an UpdateOffer. The spin box starts at the offer's days, and the
 * first button asks the offer to open the update page and then accepts. Every way of closing
 * passes through done, which reports the chosen days to the offer once.
 */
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

    daysSpin_ = new QSpinBox;
    daysSpin_->setObjectName(QStringLiteral("sedtDays"));
    // QSpinBox clamps an offer's days outside 0 to 9999 into that range.
    daysSpin_->setRange(0, kMostDays);
    daysSpin_->setValue(offer_.days());
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(new QLabel(QStringLiteral("Automatically check again in")));
    schedule->addWidget(daysSpin_);
    schedule->addWidget(new QLabel(QStringLiteral("days")));
    schedule->addStretch();

    okButton_ = new QPushButton(QStringLiteral("Get update from website"));
    okButton_->setObjectName(QStringLiteral("btnOK"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Close"));
    cancelButton_->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(schedule);
    layout->addLayout(buttons);
    // A fixed frame: the dialog takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton_, &QPushButton::clicked, this, &UpdateDialog::openUpdatePage);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void UpdateDialog::openUpdatePage() {
    offer_.getUpdateFromWebsite();
    // accept runs done, so the days are reported after the page was requested.
    accept();
}

void UpdateDialog::done(int result) {
    // Buttons, Esc and the close box all end here.
    if (!scheduled_) {
        scheduled_ = true;
        offer_.closed(daysSpin_->value());
    }
    QDialog::done(result);
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring happens after the base show, when the dialog's final size and screen are known;
    // without a screen the dialog stays where Qt put it.
    if (const QScreen* shownOn = screen()) {
        move(shownOn->availableGeometry().center() - rect().center());
    }
}

} // namespace tervano
