#include "platform/ByteBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace tessarin {

namespace {
// Large images get their own anonymous mapping, asked for in huge pages where the
// kernel has them: the first touch of each fresh page dominates loading a big file.
constexpr size_t kMapThreshold = size_t(1) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = other.data_;
        size_ = other.size_;
        mapped_ = other.mapped_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.mapped_ = 0;
    }
    return *this;
}

bool TByteBuffer::Allocate(size_t size) {
    Release();
    if (size == 0) return true;
    if (size >= kMapThreshold) {
        const size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
        madvise(p, length, MADV_HUGEPAGE);
#endif
        data_ = static_cast<uint8_t*>(p);
        mapped_ = length;
    } else {
        data_ = static_cast<uint8_t*>(std::malloc(size));
        if (!data_) return false;
    }
    size_ = size;
    return true;
}

void TByteBuffer::Release() {
    if (mapped_) munmap(data_, mapped_);
    else std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

}  // namespace tessarin
