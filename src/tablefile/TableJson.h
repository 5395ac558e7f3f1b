#pragma once

#include "tablefile/MemTable.h"

#include <QJsonObject>

namespace tervano {

// The JSON form of a table, for the tablefile tool and for test fixtures:
//   {"fields": [{"name": "InPath", "type": "string", "size": 255}, ...],
//    "rows": [{"InPath": "C:\\In\\", "Cutover": "2026-07-01", ...}, ...]}
// Dates are "yyyy-MM-dd", dates and times "yyyy-MM-ddTHH:mm:ss.zzz", null is null. A blob or
// memo is written as {"table": {...}} when it holds a table file itself, otherwise as
// {"size": N, "head": "<hex of the first bytes>"}; when building, a blob may also be given
// as {"table": {...}}, {"hex": "..."}, {"base64": "..."} or {"text": "..."}.
QJsonObject tableToJson(const MemTable& table);
// Throws LinkError on a form it cannot build.
MemTable tableFromJson(const QJsonObject& json);

} // namespace tervano
