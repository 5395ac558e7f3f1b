#pragma once

#include "update/UpdatePrompts.h"

class QWidget;

namespace tervano {

// The window's answer to the update check: the input box of the developer switch, the update
// dialog and the desktop's opening of addresses and files.
class DesktopUpdatePrompts final : public UpdatePrompts {
public:
    explicit DesktopUpdatePrompts(QWidget* parent = nullptr) : parent_(parent) {}

    void setParent(QWidget* parent) { parent_ = parent; }

    QString askCheckAsVersion(const QString& prefilled) override;
    void showUpdateDialog(UpdateOffer& offer) override;
    bool openDocument(const QUrl& address) override;

private:
    QWidget* parent_;
};

} // namespace tervano
