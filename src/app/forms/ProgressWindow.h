#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;

namespace tervano {

// The small modeless window that floats over the main window with the caption
// of the step in hand and either a bar or "Please Wait...". Esc is handed to its owner.
class ProgressWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent);

    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* waitLabel() const { return waitLabel_; }
    void setEscapeHandler(std::function<void()> handler) { onEscape_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QProgressBar* progressBar_;
    QLabel* waitLabel_;
    std::function<void()> onEscape_;
};

// The progress operations of the interactive program over ProgressWindow: the window is made on
// the first show and destroyed by HideProgress. Nothing is shown while the main window
// (owner) is not visible, which is the case in background mode.
class ProgressWindowController {
public:
    explicit ProgressWindowController(QWidget* owner = nullptr) : owner_(owner) {}
    ~ProgressWindowController();
    ProgressWindowController(const ProgressWindowController&) = delete;
    ProgressWindowController& operator=(const ProgressWindowController&) = delete;

    void setOwner(QWidget* owner) { owner_ = owner; }
    // Told when Esc cancels a cancellable progress.
    void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

    void ShowProgress(const QString& caption, int maximum, bool cancellable);
    void ShowWait(const QString& caption);
    // Pumps events first, so that an Esc pressed meanwhile counts; false once cancelled.
    bool StepProgress(int position);
    // Moves the bar only, for a step made elsewhere.
    void showPosition(int position);
    void SetProgressCaption(const QString& caption, bool withHint);
    void HideProgress();

    ProgressWindow* window() const { return window_; }
    bool canCancel() const { return canCancel_; }

private:
    bool ownerShown() const;
    static void showCaption(ProgressWindow& window, const QString& caption);
    ProgressWindow& ensureWindow();
    void escapePressed();

    QWidget* owner_;
    QPointer<ProgressWindow> window_;
    std::function<void()> onCancel_;
    bool canCancel_ = false;
    bool continue_ = true;
};

} // namespace tervano
