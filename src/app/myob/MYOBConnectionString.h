#pragma once

#include <QString>

namespace tervano {

class LinkSettings;

// A stored value as it goes into an ODBC connection string. Values are written as they are;
// one holding ";" or a brace would end the value early or open a quoted one, so it goes in
// braces with every "}" doubled, which the driver manager reads back as the stored text.
QString OdbcConnectionValue(const QString& value);

// The attribute string for MYOB's driver built from the settings, piece by piece, with the
// blanks after "TYPE=MYOB;" and before "PWD=" that the driver has always been given.
// It carries the password: never write it to a log or a message.
QString MYOBConnectionString(const LinkSettings& settings);

} // namespace tervano
