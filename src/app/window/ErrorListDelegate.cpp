/*
 * Draws an error-list cell as its first text line beside a "..." push button, which is painted
 * with the style and is not a real widget. A release inside that button's rectangle, or a
 * double-click anywhere in the cell, emits popupRequested with the cell's index. ErrorListPopup
 * shows a whole list in a read-only, unwrapped text box with a Close button.
 */
#include "app/window/ErrorListDelegate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace tervano {

// Example: a cell 100 wide and 20 high at 0,0 has right() 99, so height 18, width max(18, 28) =
// 28, giving a rectangle at x 71, y 1, 28 by 18.
QRect ErrorListDelegate::buttonRect(const QRect& cell) {
    const int height = cell.height() - 2;
    const int width = std::max(height, 28);
    return {cell.right() - width, cell.top() + 1, width, height};
}

void ErrorListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem textOption = option;
    initStyleOption(&textOption, index);
    const QRect button = buttonRect(option.rect);
    // The text ends 2 pixels before the button so the two never overlap.
    textOption.rect.setRight(button.left() - 2);
    // One line in the cell; the pop-up shows them all.
    textOption.text = textOption.text.section(QLatin1Char('\n'), 0, 0);
    // The view's style is used when the option names a widget, otherwise the application's.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &textOption, painter, option.widget);

    QStyleOptionButton buttonOption;
    buttonOption.rect = button;
    buttonOption.text = QStringLiteral("...");
    buttonOption.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawControl(QStyle::CE_PushButton, &buttonOption, painter, option.widget);
}

bool ErrorListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The same rectangle as paint uses, so the clickable area matches the drawn button.
        if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT popupRequested(index);
            // Returning true consumes the release, so the view does not handle it too.
            return true;
        }
    }
    // A double-click anywhere in the cell, not only on the button, asks for the pop-up.
    if (event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT popupRequested(index);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

ErrorListPopup::ErrorListPopup(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    // Created without a parent; adding it to the dialog's layout makes the dialog its parent.
    memo_ = new QPlainTextEdit(text);
    memo_->setObjectName(QStringLiteral("memoErrorList"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addWidget(buttons);
    resize(480, 240);
}

QString ErrorListPopup::text() const {
    return memo_->toPlainText();
}

} // namespace tervano
