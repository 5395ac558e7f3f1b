/*
 * Splits the fetched update page into lines and walks them from the top for two kinds of news: a
 * newer ODBC driver, which adds a message for each marker line, and a newer program release, whose
 * update path ends the walk. Across lines the walk keeps one piece of state, the installed driver
 * version. It is asked for through the callback at the first marker line and reused after that, so
 * the callback runs at most once, and never on a page without a marker. Versions are compared with
 * isNewerVersion, and fields are picked out by position with getListItem.
 */
#include "update/UpdatePage.h"

#include "common/TextHelpers.h"
#include "update/UpdateVersion.h"

#include <QRegularExpression>
#include <optional>

namespace tervano {

namespace {

// Any line that contains this text is treated as a driver line, whatever else it holds.
const QString kDriverMarker = QStringLiteral("MYOBODBC_");
// Matched without regard to letter case against the text before a line's first '='; the plain
// current-version match below skips any line that contains it.
const QString kCurrentVersionName = QStringLiteral("CURRENT_VERSION");

} // namespace

QStringList updatePageLines(const QByteArray& body) {
    // Static, so the pattern is compiled once; because the alternation tries \r\n before \r,
    // "a\r\nb" gives ["a","b"] rather than three lines.
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(body).split(kLineEnd);
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        // For example, "a\nb\n" splits to ["a","b",""] and drops the "", and an empty body gives
        // [""], which becomes an empty list.
        lines.removeLast();
    }
    return lines;
}

QString newerDriverMessage(const QString& offered, const QString& installed) {
    return QStringLiteral("A newer version of the MYOB ODBC driver exists (") + offered +
           QStringLiteral(")") + QStringLiteral(" please update your current version (") +
           installed + QStringLiteral(") from the MYOB website");
}

UpdatePageFindings walkUpdatePage(const QStringList& lines, const QString& current,
                                  const std::function<QString()>& driverVersion) {
    UpdatePageFindings findings;
    // Stays empty until the first driver line, so pages without one never call driverVersion.
    std::optional<QString> installedDriver;
    for (const QString& line : lines) {
        if (line.contains(kDriverMarker)) {
            // Takes the text from the marker's length onward, which reads the version correctly
            // only when the marker begins the line.
            const QString offered = line.mid(kDriverMarker.size()).trimmed();
            if (!installedDriver) {
                installedDriver = driverVersion();
            }
            // isNewerVersion is false when either side is not a dotted list of digits, so an
            // unreadable installed version produces no message.
            if (isNewerVersion(*installedDriver, offered)) {
                findings.driverMessages.append(newerDriverMessage(offered, *installedDriver));
            }
        }
        // Only the first '=' divides name from value, so the value may itself contain '='.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 &&
            line.left(equals).compare(kCurrentVersionName, Qt::CaseInsensitive) == 0) {
            const QString value = line.mid(equals + 1);
            // Field 1 of the value is compared with current; with current "2.9" and the line
            // "CURRENT_VERSION=2.10,x,/u.htm", field 3 "/u.htm" becomes the path.
            if (isNewerVersion(current, getListItem(value, 1, true))) {
                findings.updatePath = getListItem(value, 3, true);
                findings.found = true;
                break;
            }
        }
        // Empty current is skipped because every line contains the empty string, and that would
        // make the first line match.
        if (!current.isEmpty() && line.contains(current) && !line.contains(kCurrentVersionName)) {
            findings.updatePath = getListItem(line, 2, true);
            findings.found = true;
            break;
        }
    }
    return findings;
}

} // namespace tervano
