#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tervano {

// What the walk over the update page found: the path of the update page of the link (when
// found is set), and the driver messages to show, in the order of their lines.
struct UpdatePageFindings {
    bool found = false;
    QString updatePath;
    QStringList driverMessages;
};

// The update page's body as lines; markup is not interpreted, and CR, LF and CR LF all end a
// line.
QStringList updatePageLines(const QByteArray& body);

// Walks the page's lines from the first, for the running release current (empty when it has
// no version). A line holding "MYOBODBC_" offers a driver, compared with driverVersion (asked
// for at the first such line); a "CURRENT_VERSION=version,x,path" line (name in any letter
// case) names the newest release; any other line that holds current names that release's
// update as "...,path". The first line that finds an update ends the walk, so only the driver
// lines before it are looked at.
UpdatePageFindings walkUpdatePage(const QStringList& lines, const QString& current,
                                  const std::function<QString()>& driverVersion);

// The message for a newer MYOB ODBC driver.
QString newerDriverMessage(const QString& offered, const QString& installed);

} // namespace tervano
