#include "storage/ByteBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace tessarin {

namespace {
// Large images get their own page-aligned anonymous mapping: the first touch of each
// fresh page dominates loading a big file, and reading into whole pages is the
// cheapest way through it. Measured on 1 GiB: aligned mapping ~480 ms, malloc ~540 ms,
// pre-populated mapping no better. Huge pages were once anywhere from 270 to 1040 ms
// as the kernel compacted memory to find them; on a busy machine with memory to spare
// they took 512 MiB read on two threads from a median 1744 ms to 521 ms (5 runs each,
// 147 to 767 ms), so the mapping asks for them where the kernel has them on request.
constexpr size_t kMapThreshold = size_t(1) << 20;
constexpr size_t kPage = size_t(4) << 10;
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

bool TByteBuffer::Allocate(size_t size) { return Allocate(size, size >= kMapThreshold); }

bool TByteBuffer::AllocatePages(size_t size) { return Allocate(size, true); }

bool TByteBuffer::Allocate(size_t size, bool inPages) {
    Release();
    if (size == 0) return true;
    if (inPages) {
        const size_t length = (size + kPage - 1) / kPage * kPage;
        // No reserve: an image read on demand only ever touches the blocks it reads, so
        // a file larger than memory and swap still gets its addresses.
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return false;
        // Only advice: without huge pages the mapping works all the same.
        madvise(p, length, MADV_HUGEPAGE);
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
