#pragma once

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
    // The caption as the window title, the window widened for it (or narrowed again) about its
    // centre.
    void setCaption(const QString& caption);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QProgressBar* progressBar_;
    QLabel* waitLabel_;
    std::function<void()> onEscape_;
};

} // namespace tervano
