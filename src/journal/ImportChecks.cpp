/*
 * Walks a composed query's parameters in order and throws LinkError at the first null one, unless
 * its name contains CURRENCYCODE in any letter case.
 */
#include "journal/ImportChecks.h"

#include "common/LinkError.h"
#include "myob/MYOBQuery.h"

namespace tervano {

void checkNullParameters(const MYOBQuery& query) {
    for (const MYOBParam& param : query.parameters()) {
        if (param.kind() == MYOBParamKind::Null &&
            !param.name.contains(QLatin1String("CURRENCYCODE"), Qt::CaseInsensitive)) {
            throw LinkError(QStringLiteral("Null value in parameter: ") + param.name);
        }
    }
}

} // namespace tervano
