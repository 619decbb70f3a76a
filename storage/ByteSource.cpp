/*
 * Serves reads by memcpy, skipped for size 0, when pointers may be null.
 */
#include "storage/ByteSource.h"

#include <cstring>

namespace tessarin {

void TMemorySource::Read(int64_t offset, uint8_t* dst, size_t size) const {
    if (size > 0) std::memcpy(dst, data_ + offset, size);
}

}  // namespace tessarin
