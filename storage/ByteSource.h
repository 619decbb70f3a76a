#pragma once
// Bytes of a file image that need not all be in memory: read where and when they are
// needed. Find, the save and the painters read through this, so that one code path
// serves a file read whole and one read on demand.
#include <cstddef>
#include <cstdint>

namespace tessarin {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual int64_t Size() const = 0;
    // Copies `size` bytes from `offset` into dst; expects offset + size <= Size().
    // A failure to read raises EInOutError (FileRoutines.h) with the error box's text.
    virtual void Read(int64_t offset, uint8_t* dst, size_t size) const = 0;
};

// A source over bytes in memory, for tests and for images read whole.
class TMemorySource : public TByteSource {
public:
    TMemorySource(const uint8_t* data, int64_t size) : data_(data), size_(size) {}
    int64_t Size() const override { return size_; }
    void Read(int64_t offset, uint8_t* dst, size_t size) const override;

private:
    const uint8_t* data_;
    int64_t size_;
};

}  // namespace tessarin
