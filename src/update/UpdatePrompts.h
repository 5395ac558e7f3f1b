#pragma once

#include <QString>
#include <QUrl>

namespace tervano {

class UpdateOffer;

// What the update check needs from the window beyond messages: the developer's version
// question, the update dialog and the operating system's opening of an address. The window
// answers with an input box, TfrmUpdates and the desktop's browser; tests replace it.
class UpdatePrompts {
public:
    virtual ~UpdatePrompts() = default;

    // The input box "Version" / "Check As Version..." prefilled with prefilled; the text
    // entered, or prefilled when the box is cancelled.
    virtual QString askCheckAsVersion(const QString& prefilled) = 0;
    // Shows the update dialog for offer modally; it returns when the dialog has closed.
    virtual void showUpdateDialog(UpdateOffer& offer) = 0;
    // Asks the operating system to open an address or one of the program's own files, never
    // through a command line. False when nothing could open it.
    virtual bool openDocument(const QUrl& address) = 0;
};

} // namespace tervano
