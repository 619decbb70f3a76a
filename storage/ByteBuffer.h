#pragma once
// The buffer that holds a whole file image: one block, allocated once, never copied.
#include <cstddef>
#include <cstdint>

namespace tessarin {

class TByteBuffer {
public:
    TByteBuffer() = default;
    ~TByteBuffer() { Release(); }
    TByteBuffer(const TByteBuffer&) = delete;
    TByteBuffer& operator=(const TByteBuffer&) = delete;
    TByteBuffer(TByteBuffer&& other) noexcept { *this = static_cast<TByteBuffer&&>(other); }
    TByteBuffer& operator=(TByteBuffer&& other) noexcept;

    // Returns false when the memory cannot be had; the buffer is then empty.
    bool Allocate(size_t size);
    // The same, always as whole pages of an anonymous mapping of their own, whatever the
    // size, so that pages can be given back one block at a time.
    bool AllocatePages(size_t size);
    bool InPages() const { return mapped_ != 0; }
    void Release();

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    uint8_t& operator[](size_t i) { return data_[i]; }
    uint8_t operator[](size_t i) const { return data_[i]; }

private:
    bool Allocate(size_t size, bool inPages);
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;  // length of the anonymous mapping, 0 for small heap blocks
};

}  // namespace tessarin
