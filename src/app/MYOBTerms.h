#pragma once

#include <QString>
#include <QVariant>

namespace tervano {

class MYOBConnection;

// The TermsID of MYOB's Terms record for a terms of payment (the first such record); null when
// MYOB has none. Throws LinkError with the driver's text when MYOB refuses the read.
QVariant myobTermsId(MYOBConnection& connection, const QString& termsOfPaymentId);

} // namespace tervano
