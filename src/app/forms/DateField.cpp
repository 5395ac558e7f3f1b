/*
 * Keeps a line edit and a calendar button in step with one date_. Typed text is taken on
 * editingFinished and a calendar pick on activated; both go through take, which emits dateEdited
 * only when the date differs, while setDate changes it quietly. The calendar popup is made on the
 * first opening and kept as a child for later ones.
 */
#include "app/forms/DateField.h"

#include "common/DateText.h"
#include "common/TypedDate.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace tervano {

DateField::DateField(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit), button_(new QToolButton) {
    const DateText form;
    edit_->setPlaceholderText(form.pattern());
    // The tooltip shows 1 Mar 2026 in the field's own rendered form beside the written form.
    edit_->setToolTip(QStringLiteral("A date such as %1 or %2")
                          .arg(form.render(QDate(2026, 3, 1)), QStringLiteral("1 Mar 2026")));
    // Room for a date with a long month name.
    edit_->setMinimumWidth(
        edit_->fontMetrics().horizontalAdvance(QStringLiteral("30 September 2026")) + 16);
    // The filter lets F4 and Alt+Down open the calendar while the edit has the focus.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::editingFinished, this, &DateField::takeTypedText);
    button_->setText(QStringLiteral("..."));
    button_->setToolTip(QStringLiteral("Calendar (Alt+Down)"));
    button_->setFocusPolicy(Qt::NoFocus); // the field opens it from the keyboard
    connect(button_, &QToolButton::clicked, this, &DateField::openCalendar);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    setFocusProxy(edit_);
}

QString DateField::shown(const QDate& date) const {
    return date.isValid() ? DateText().render(date) : QString();
}

void DateField::setDate(const QDate& date) {
    // Any invalid date is stored as an empty QDate and shows as empty text.
    date_ = date.isValid() ? date : QDate();
    edit_->setText(shown(date_));
}

void DateField::take(const QDate& date) {
    // Compared before setDate overwrites date_.
    const bool changed = date != date_;
    setDate(date);
    if (changed) {
        Q_EMIT dateEdited(date_);
    }
}

void DateField::takeTypedText() {
    const QString text = edit_->text().trimmed();
    // Text that still matches the shown date is left alone, so leaving the field without a change
    // emits nothing.
    if (text == shown(date_)) {
        return;
    }
    if (text.isEmpty()) {
        take(QDate());
        return;
    }
    const QDate typed = parseTypedDate(text);
    // The old date is put back before refused is emitted, so a handler reading date() sees the
    // previous date.
    if (!typed.isValid()) {
        edit_->setText(shown(date_));
        Q_EMIT refused(text);
        return;
    }
    take(typed);
}

QCalendarWidget* DateField::calendar() const {
    return popup_ != nullptr && popup_->isVisible() ? popup_ : nullptr;
}

void DateField::openCalendar() {
    // Typed text is taken first, so the calendar opens on what the field now holds, or reports a
    // refusal before opening.
    takeTypedText();
    if (popup_ == nullptr) {
        popup_ = new QCalendarWidget(this);
        popup_->setWindowFlags(Qt::Popup);
        popup_->setObjectName(objectName() + QStringLiteral("Calendar"));
        connect(popup_, &QCalendarWidget::activated, this, [this](QDate date) {
            popup_->hide();
            take(date);
            edit_->setFocus();
        });
        // A single click counts as a pick too: it closes the popup and takes the date.
        connect(popup_, &QCalendarWidget::clicked, popup_, &QCalendarWidget::activated);
    }
    const QDate start = date_.isValid() ? date_ : QDate::currentDate();
    popup_->setSelectedDate(start);
    popup_->setCurrentPage(start.year(), start.month());
    popup_->adjustSize();
    // Placed just below the field with their left edges aligned.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    popup_->setFocus();
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && key->modifiers().testFlag(Qt::AltModifier))) {
            openCalendar();
            // The key is consumed so the edit does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tervano
