/*
 * Answers the update check's prompts with Qt dialogs and desktop services parented to the given
 * widget.
 */
#include "app/window/DesktopUpdatePrompts.h"

#include "app/forms/UpdateDialog.h"

#include <QDesktopServices>
#include <QInputDialog>

namespace tervano {

QString DesktopUpdatePrompts::askCheckAsVersion(const QString& prefilled) {
    bool entered = false;
    const QString text = QInputDialog::getText(parent_, QStringLiteral("Version"),
                                               QStringLiteral("Check As Version..."),
                                               QLineEdit::Normal, prefilled, &entered);
    // A cancelled input box gives back the prefilled text, not an empty string.
    return entered ? text : prefilled;
}

void DesktopUpdatePrompts::showUpdateDialog(UpdateOffer& offer) {
    UpdateDialog dialog(offer, parent_);
    dialog.exec();
}

bool DesktopUpdatePrompts::openDocument(const QUrl& address) {
    // An empty address is refused before reaching QDesktopServices.
    if (address.isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace tervano
