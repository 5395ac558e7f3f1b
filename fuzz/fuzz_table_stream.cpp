// Feeds arbitrary bytes to the table stream reader: it must end in a LinkError or a table,
// never in a crash, a hang or an allocation beyond the input's size. A stream that reads
// must also survive being written and read again.

#include "common/LinkError.h"
#include "intake/TableStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        tervano::readTableStreamHead(bytes);
        const tervano::TableStream table = tervano::readTableStream(bytes);
        const tervano::TableStream again =
            tervano::readTableStream(tervano::writeTableStream(table));
        if (again.rowCount() != table.rowCount() || again.fieldCount() != table.fieldCount()) {
            std::abort();
        }
    } catch (const tervano::LinkError&) {
    }
    return 0;
}
