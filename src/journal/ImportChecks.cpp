#include "journal/ImportChecks.h"

#include "app/myob/MYOBQuery.h"
#include "common/LinkError.h"

namespace tervano {

void CheckNullParameters(const MYOBQuery& query) {
    for (const MYOBParam& param : query.Parameters()) {
        if (param.name.toUpper().contains(QLatin1String("CURRENCYCODE"))) {
            continue;
        }
        if (param.kind() == MYOBParamKind::Null) {
            throw LinkError(QStringLiteral("Null value in parameter: ") + param.name);
        }
    }
}

} // namespace tervano
