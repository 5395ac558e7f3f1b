#include "app/window/DesktopUpdatePrompts.h"

#include "app/forms/UpdateDialog.h"

#include <QDesktopServices>
#include <QInputDialog>

namespace tervano {

QString DesktopUpdatePrompts::AskCheckAsVersion(const QString& prefilled) {
    bool entered = false;
    const QString text = QInputDialog::getText(parent_, QStringLiteral("Version"),
                                               QStringLiteral("Check As Version..."),
                                               QLineEdit::Normal, prefilled, &entered);
    return entered ? text : prefilled;
}

void DesktopUpdatePrompts::ShowUpdateDialog(UpdateOffer& offer) {
    UpdateDialog dialog(offer, parent_);
    dialog.exec();
}

bool DesktopUpdatePrompts::OpenDocument(const QUrl& address) {
    if (address.isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace tervano
