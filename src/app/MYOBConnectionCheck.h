#pragma once

#include "myob/MYOBConnectionSettings.h"

#include <QString>
#include <QStringList>

namespace tervano {

struct MYOBConnectionCheck {
    bool opened = false;
    int edition = -1;
    QString message; // in plain words, for the person setting the link up
    // The company file itself was the trouble: not there, or not a MYOB company file.
    bool companyFileRefused = false;
};

// Opens the MYOB company file with settings that may not be saved yet, on a connection of its
// own, and says what is wrong in plain words: no driver of that name, its library missing,
// company file or MYOB program not found, user or password refused, staging database missing;
// or that the company file opened, with its edition. The connection is closed again.
MYOBConnectionCheck checkMYOBConnection(const MYOBConnectionSettings& settings,
                                        const QString& linkFolder,
                                        const QStringList& installedDrivers);

// The edition in words: "0 (general journals with GST reporting)" and so on.
QString myobEditionText(int edition);

} // namespace tervano
