#include "app/forms/ProgressWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace tervano {

namespace {
const QString kCancelHint = QStringLiteral(" (ESC to Cancel)");
constexpr int kNarrowestWidth = 294;
constexpr int kCaptionMargin = 140;
} // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::NonModal);
    setFixedSize(kNarrowestWidth, 63);
    progressBar_ = new QProgressBar;
    progressBar_->setTextVisible(false);
    waitLabel_ = new QLabel(QStringLiteral("Please Wait..."));
    QFont waitFont(QStringLiteral("Arial"));
    waitFont.setPixelSize(16);
    waitFont.setBold(true);
    waitLabel_->setFont(waitFont);
    waitLabel_->setAlignment(Qt::AlignCenter);
    waitLabel_->hide();
    auto* stack = new QStackedLayout;
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(progressBar_);
    stack->addWidget(waitLabel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(stack);
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onEscape_) {
            onEscape_();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

ProgressWindowController::~ProgressWindowController() {
    HideProgress();
}

bool ProgressWindowController::ownerShown() const {
    return owner_ != nullptr && owner_->isVisible();
}

ProgressWindow& ProgressWindowController::ensureWindow() {
    if (ProgressWindow* existing = window_.data()) {
        return *existing;
    }
    auto* window = new ProgressWindow(owner_);
    window->setEscapeHandler([this] { escapePressed(); });
    if (const QScreen* screen = owner_ ? owner_->screen() : QApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window_ = window;
    return *window;
}

void ProgressWindowController::showCaption(ProgressWindow& window, const QString& caption) {
    window.setWindowTitle(caption);
    // Wide enough for the whole caption beside the window system's icon and buttons; title
    // bars mostly use a bold face.
    QFont titleFont = window.font();
    titleFont.setBold(true);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + kCaptionMargin;
    const int width = std::max(kNarrowestWidth, captionWidth);
    if (width == window.width()) {
        return;
    }
    // Grown or shrunk about its centre, so that it stays where it was put (centred at first).
    const int left = window.pos().x() + (window.width() - width) / 2;
    window.setFixedWidth(width);
    window.move(left, window.pos().y());
}

void ProgressWindowController::ShowProgress(const QString& caption, int maximum, bool cancellable) {
    if (!ownerShown()) {
        return;
    }
    canCancel_ = cancellable;
    continue_ = true;
    ProgressWindow& window = ensureWindow();
    showCaption(window, cancellable ? caption + kCancelHint : caption);
    window.waitLabel()->hide();
    window.progressBar()->show();
    window.progressBar()->setRange(0, static_cast<int>(static_cast<quint16>(maximum)));
    window.progressBar()->setValue(0);
    window.show();
    window.raise();
    window.activateWindow();
    window.repaint();
}

void ProgressWindowController::ShowWait(const QString& caption) {
    if (!ownerShown()) {
        return;
    }
    continue_ = true;
    ProgressWindow& window = ensureWindow();
    showCaption(window, caption);
    window.progressBar()->setRange(0, 100);
    window.progressBar()->setValue(0);
    window.progressBar()->hide();
    window.waitLabel()->show();
    window.show();
    window.raise();
    window.repaint();
}

bool ProgressWindowController::StepProgress(int position) {
    if (!ownerShown()) {
        return true;
    }
    QApplication::processEvents();
    const bool goOn = continue_;
    showPosition(position);
    return goOn;
}

void ProgressWindowController::showPosition(int position) {
    ProgressWindow* window = window_.data();
    if (!ownerShown() || window == nullptr) {
        return;
    }
    window->progressBar()->setValue(static_cast<int>(static_cast<quint16>(position)));
    window->progressBar()->repaint();
}

void ProgressWindowController::SetProgressCaption(const QString& caption, bool withHint) {
    ProgressWindow* window = window_.data();
    if (!ownerShown() || window == nullptr) {
        return;
    }
    showCaption(*window, withHint && canCancel_ ? caption + kCancelHint : caption);
    window->repaint();
}

void ProgressWindowController::HideProgress() {
    delete window_.data();
}

void ProgressWindowController::escapePressed() {
    if (canCancel_) {
        continue_ = false;
        if (onCancel_) {
            onCancel_();
        }
        SetProgressCaption(QStringLiteral("Cancelling... please wait"), false);
    }
}

} // namespace tervano
