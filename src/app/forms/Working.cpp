/*
 * Provides TfrmWorking, a small modeless window holding a progress bar and a "Please Wait..."
 * label in one spot. It also provides WorkingProgress, which makes that window on demand over its
 * owner, switches it between bar and label, and moves the bar. WorkingProgress turns Esc into a
 * cancellation its caller sees through StepProgress. The window is destroyed by HideProgress or
 * the controller's destructor, and showing or updating does nothing while the owner is hidden.
 */
#include "app/forms/Working.h"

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
constexpr int kWorkingWidth = 294;
constexpr int kCaptionMargin = 140;
} // namespace

TfrmWorking::TfrmWorking(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Closing the window does not delete it; only HideProgress does, and the QPointer in
    // WorkingProgress notices.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::NonModal);
    setFixedSize(kWorkingWidth, 63);
    pb_ = new QProgressBar;
    pb_->setTextVisible(false);
    lblWait_ = new QLabel(QStringLiteral("Please Wait..."));
    QFont waitFont(QStringLiteral("Arial"));
    waitFont.setPixelSize(16);
    waitFont.setBold(true);
    lblWait_->setFont(waitFont);
    lblWait_->setAlignment(Qt::AlignCenter);
    lblWait_->hide();
    auto* stack = new QStackedLayout;
    // Both widgets share one spot, so which one is seen rests on the hide and show calls in
    // ShowProgress and ShowWait.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(pb_);
    stack->addWidget(lblWait_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(stack);
}

void TfrmWorking::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onEscape_) {
            onEscape_();
        }
        // Esc is accepted even with no handler, so it never reaches the parent window.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

WorkingProgress::~WorkingProgress() {
    HideProgress();
}

bool WorkingProgress::ownerShown() const {
    return owner_ != nullptr && owner_->isVisible();
}

TfrmWorking& WorkingProgress::ensureWindow() {
    if (TfrmWorking* existing = window_.data()) {
        return *existing;
    }
    auto* window = new TfrmWorking(owner_);
    // The handler captures this; the destructor's HideProgress removes the window before the
    // controller goes.
    window->setEscapeHandler([this] { escapePressed(); });
    if (const QScreen* screen = owner_ ? owner_->screen() : QApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window_ = window;
    return *window;
}

void WorkingProgress::showCaption(TfrmWorking& window, const QString& caption) {
    window.setWindowTitle(caption);
    // Wide enough for the whole caption beside the window system's icon and buttons; title
    // bars mostly use a bold face.
    QFont titleFont = window.font();
    titleFont.setBold(true);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + kCaptionMargin;
    const int width = std::max(kWorkingWidth, captionWidth);
    if (width == window.width()) {
        return;
    }
    // Grown or shrunk about its centre, so that it stays where it was put (centred at first).
    const int left = window.pos().x() + (window.width() - width) / 2;
    window.setFixedWidth(width);
    window.move(left, window.pos().y());
}

void WorkingProgress::ShowProgress(const QString& caption, int maximum, bool cancellable) {
    if (!ownerShown()) {
        return;
    }
    canCancel_ = cancellable;
    continue_ = true;
    TfrmWorking& window = ensureWindow();
    showCaption(window, cancellable ? caption + kCancelHint : caption);
    window.lblWait()->hide();
    window.pb()->show();
    // The maximum is cut to 16 bits, as is each position in showPosition, so -1 becomes 65535.
    window.pb()->setRange(0, static_cast<int>(static_cast<quint16>(maximum)));
    window.pb()->setValue(0);
    window.show();
    window.raise();
    window.activateWindow();
    window.repaint();
}

void WorkingProgress::ShowWait(const QString& caption) {
    if (!ownerShown()) {
        return;
    }
    // ShowWait leaves canCancel_ as the last ShowProgress set it and does not activate the window.
    continue_ = true;
    TfrmWorking& window = ensureWindow();
    showCaption(window, caption);
    window.pb()->setRange(0, 100);
    window.pb()->setValue(0);
    window.pb()->hide();
    window.lblWait()->show();
    window.show();
    window.raise();
    window.repaint();
}

bool WorkingProgress::StepProgress(int position) {
    if (!ownerShown()) {
        return true;
    }
    QApplication::processEvents();
    // continue_ is read right after pumping, so an Esc handled inside processEvents makes this
    // step return false.
    const bool goOn = continue_;
    showPosition(position);
    return goOn;
}

void WorkingProgress::showPosition(int position) {
    TfrmWorking* window = window_.data();
    if (!ownerShown() || window == nullptr) {
        return;
    }
    window->pb()->setValue(static_cast<int>(static_cast<quint16>(position)));
    window->pb()->repaint();
}

void WorkingProgress::SetProgressCaption(const QString& caption, bool withHint) {
    TfrmWorking* window = window_.data();
    if (!ownerShown() || window == nullptr) {
        return;
    }
    showCaption(*window, withHint && canCancel_ ? caption + kCancelHint : caption);
    window->repaint();
}

void WorkingProgress::HideProgress() {
    delete window_.data();
}

void WorkingProgress::escapePressed() {
    if (canCancel_) {
        // The hint is left off the new caption, as Esc has already been used.
        continue_ = false;
        if (onCancel_) {
            onCancel_();
        }
        SetProgressCaption(QStringLiteral("Cancelling... please wait"), false);
    }
}

} // namespace tervano
