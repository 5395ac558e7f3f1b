#pragma once

#include "myob/MYOBConnectionSettings.h"

#include <QString>

namespace tervano {

// A stored value as it goes into an ODBC connection string. Values are written as they are;
// one holding ";" or a brace would end the value early or open a quoted one, so it goes in
// braces with every "}" doubled, which the driver manager reads back as the stored text.
QString odbcConnectionValue(const QString& value);

// The attribute string for MYOB's driver built from the stored values, piece by piece, with the
// blanks after "TYPE=MYOB;" and before "PWD=" that the driver has always been given.
// It carries the password: never write it to a log or a message.
QString myobConnectionString(const MYOBConnectionSettings& settings);

} // namespace tervano
