#include "common/TextHelpers.h"

namespace tervano {

QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString GetListItem(const QString& list, int n, bool trim) {
    QString item;
    qsizetype start = 0;
    for (int index = 1; start < list.size(); ++index) {
        qsizetype comma = list.indexOf(QLatin1Char(','), start);
        if (comma < 0) {
            comma = list.size();
        }
        item = list.mid(start, comma - start);
        if (index == n) {
            break;
        }
        start = comma + 1;
    }
    return trim ? trimControls(item) : item;
}

QString PadPurchaseNumber(const QString& number) {
    return number.size() >= 8 ? number : number.rightJustified(8, QLatin1Char('0'));
}

int IndexOfText(const QString& text, const QStringList& list) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace tervano
