#include "app/forms/ProgressWindow.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace tervano {

namespace {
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

void ProgressWindow::setCaption(const QString& caption) {
    setWindowTitle(caption);
    // Wide enough for the whole caption beside the window system's icon and buttons; title
    // bars mostly use a bold face.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + kCaptionMargin;
    const int wanted = std::max(kNarrowestWidth, captionWidth);
    if (wanted == width()) {
        return;
    }
    // Grown or shrunk about its centre, so that it stays where it was put (centred at first).
    const int left = pos().x() + (width() - wanted) / 2;
    setFixedWidth(wanted);
    move(left, pos().y());
}

} // namespace tervano
