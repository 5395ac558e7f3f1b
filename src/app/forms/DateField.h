#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace tervano {

// A date field that takes a date as a person types it (see ParseTypedDate) and has a
// calendar on its button (or Alt+Down, F4) that opens on the date shown, or on today when the
// field is empty. A typed text that is no date is refused: the field goes back to the date it
// held and refused tells why. An empty field is no date (an invalid QDate).
class DateField final : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    QDate date() const { return date_; }
    // Shows date (empty for an invalid one) without telling dateEdited.
    void setDate(const QDate& date);
    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }
    // The calendar while it is open, else null.
    QCalendarWidget* calendar() const;
    void openCalendar();

Q_SIGNALS:
    // The person typed or picked another date (invalid when she emptied the field).
    void dateEdited(QDate date);
    // A typed text was no date; the field shows the date it held before.
    void refused(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeTypedText();
    void take(const QDate& date);
    QString shown(const QDate& date) const;

    QLineEdit* edit_;
    QToolButton* button_;
    QCalendarWidget* popup_ = nullptr;
    QDate date_;
};

} // namespace tervano
