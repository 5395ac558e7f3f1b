// Feeds arbitrary bytes to the table file reader: it must read them or refuse them with a
// LinkError, never crash, hang or allocate beyond the input.
#include "common/LinkError.h"
#include "tablefile/TableFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        tervano::readTableFile(bytes);
    } catch (const tervano::LinkError&) {
    }
    return 0;
}
