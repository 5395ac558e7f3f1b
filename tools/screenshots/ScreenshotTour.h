#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace tervano {

class DialogUserInterface;
class MainWindow;

// Takes the README's pictures of the running program (the screenshot tool's, which
// `make screenshots` runs with the folder in TERVANOMYOB_SCREENSHOT_DIR): on a link folder without
// settings the settings message; otherwise the Process page, the settings page in single-
// and multi-user access, its reconciliation boxes, the progress window, a preview of the
// pending batches, the Process page after a run and the run's report, then the Mapping tab with its
// marks, the lookup dialog and an import preview, and, when TERVANOMYOB_UPDATE_SITE names a site
// offering a newer release, the update dialog; with the developer switch the MYOB structure tab
// alone. Message boxes are answered with their default button; the program quits at the end.
class ScreenshotTour final : public QObject {
    Q_OBJECT
public:
    ScreenshotTour(MainWindow& window, DialogUserInterface& ui, QString folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void tour();
    // The Mapping tab with its marks, a lookup over MYOB's accounts and an import preview.
    void mappingTour();
    // The screen under the main window (or the given window), with whatever floats over it.
    void saveScreenArea(const QString& name, QWidget* over = nullptr);
    void settle(int ms);
    // The next dialog of that class to show is pictured under that name and cancelled.
    template <typename Dialog> void pictureOfNextDialog(const QString& name);

    MainWindow& window_;
    DialogUserInterface& ui_;
    QString folder_;
    QTimer watcher_;
    // Takes a shown object; true once it was the dialog waited for.
    std::function<bool(QObject&)> nextDialog_;
    bool started_ = false;
    bool messageSaved_ = false;
    bool progressSaved_ = false;
};

} // namespace tervano
