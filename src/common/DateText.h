#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tervano {

// The one text form of dates for the whole program: the locale's short date pattern with the
// year always in four digits, so that a rendered date can be read back. Dates compared as
// text (record dates against MYOB's) are rendered through this on both sides.
class DateText {
public:
    explicit DateText(const QLocale& locale = QLocale::system());

    const QString& pattern() const { return pattern_; }
    QString render(const QDate& date) const;
    // An invalid QDate when the text is not a date of this form.
    QDate parse(const QString& text) const;

    // The locale's short date and long time form, used for log lines such as the start and
    // end of a run.
    QString renderDateTime(const QDateTime& moment) const;

private:
    QLocale locale_;
    QString pattern_;
};

} // namespace tervano
