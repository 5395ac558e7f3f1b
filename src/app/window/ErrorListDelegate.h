#pragma once

#include <QDialog>
#include <QStyledItemDelegate>

class QPlainTextEdit;

namespace tervano {

// The "Error List" cell: the first message, and an always-visible button on the right that
// asks for the whole list in a pop-up.
class ErrorListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void popupRequested(const QModelIndex& index);

private:
    static QRect buttonRect(const QRect& cell);
};

// The pop-up memo with a whole error list, read-only.
class ErrorListPopup final : public QDialog {
    Q_OBJECT
public:
    ErrorListPopup(const QString& title, const QString& text, QWidget* parent);
    QString text() const;

private:
    QPlainTextEdit* memo_;
};

} // namespace tervano
