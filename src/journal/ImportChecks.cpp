#include "journal/ImportChecks.h"

#include "common/LinkError.h"
#include "myob/MYOBQuery.h"

namespace tervano {

void CheckNullParameters(const MYOBQuery& query) {
    for (const MYOBParam& param : query.Parameters()) {
        if (param.kind() == MYOBParamKind::Null &&
            !param.name.contains(QLatin1String("CURRENCYCODE"), Qt::CaseInsensitive)) {
            throw LinkError(QStringLiteral("Null value in parameter: ") + param.name);
        }
    }
}

} // namespace tervano
