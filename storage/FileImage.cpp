#include "storage/FileImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "storage/FileRoutines.h"
#include "storage/Retry.h"

namespace tessarin {

namespace {

constexpr int64_t kBlock = TFileImage::kBlockSize;

enum class THeld : uint8_t { No, Clean, Kept };

// An array of zeros that costs nothing until written: calloc takes large ones straight
// from fresh pages, so a 16 GiB file's 256 Ki blocks of bookkeeping are not touched at open.
template <class T>
class TZeroed {
public:
    void Make(size_t count) {
        data_.reset(static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T))));
        if (!data_) throw std::bad_alloc();
    }
    T& operator[](size_t i) { return data_.get()[i]; }
    const T& operator[](size_t i) const { return data_.get()[i]; }

private:
    struct TFree {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, TFree> data_;
};

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 on; older kernels refuse it, harmlessly
#endif

// The size, modification and change times, nanoseconds included: what a write by
// another program moves.
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// Lock: held shared while bytes are copied out or a block is read from the file for a
// copy; alone while a block is read into the reservation or dropped from it, and while
// the descriptor changes. The window's thread reads Data() without it: only that
// thread ever changes what is held.
struct TFileImage::TState {
    TSysCalls* Sys = nullptr;
    std::string Path;
    size_t CacheBytes = kDefaultCacheBytes;
    int64_t Size = 0;
    TByteBuffer Bytes;
    bool Whole = false;

    mutable std::shared_mutex Lock;
    int Fd = -1;
    struct stat Opened{};
    mutable std::atomic<bool> Changed{false};
    std::atomic<bool> Told{false};

    TZeroed<THeld> Held;  // per block
    // The clean blocks held, the most recently wanted first: a list threaded through
    // two arrays, so that wanting a block and dropping the last one cost nothing.
    // Links are block + 1, 0 for none, so that the zeros of a fresh array are no links.
    TZeroed<int32_t> Newer, Older;  // 9 bytes a block with Held, touched only where used
    int32_t Newest = 0, Oldest = 0;
    size_t CleanBytes = 0, KeptBytes = 0;

    ~TState() {
        if (Fd >= 0) Sys->Close(Fd);
    }

    size_t BlockSize(int64_t index) const { return size_t(std::clamp<int64_t>(Size - index * kBlock, 0, kBlock)); }

    [[noreturn]] void Fail(int err) const { throw EInOutError(IoErrorText(*Sys, err, Path)); }

    // Bytes from the file. Bytes past the file's current end (another program truncated
    // it) read as 0.
    void ReadFromFile(int64_t start, uint8_t* dst, size_t size) const {
        if (!Changed.load(std::memory_order_relaxed)) {
            struct stat now{};
            if (Sys->Fstat(Fd, &now) != 0) Fail(errno);
            if (!SameState(now, Opened)) Changed.store(true);
        }
        size_t done = 0;
        while (done < size) {
            const ssize_t n =
                RetryOnInterrupt([&] { return Sys->PRead(Fd, dst + done, size - done, off_t(start + int64_t(done))); });
            if (n < 0) Fail(errno);
            if (n == 0) break;
            done += size_t(n);
        }
        std::memset(dst + done, 0, size - done);
    }

    void Unlink(int64_t b) {
        const int32_t newer = Newer[size_t(b)], older = Older[size_t(b)];
        (newer != 0 ? Older[size_t(newer - 1)] : Newest) = older;
        (older != 0 ? Newer[size_t(older - 1)] : Oldest) = newer;
        Newer[size_t(b)] = Older[size_t(b)] = 0;
    }
    void MakeNewest(int64_t b) {
        const int32_t link = int32_t(b + 1);
        Older[size_t(b)] = Newest;
        Newer[size_t(b)] = 0;
        if (Newest != 0) Newer[size_t(Newest - 1)] = link;
        Newest = link;
        if (Oldest == 0) Oldest = link;
    }

    // The least recently wanted clean blocks outside [first, last], until the clean
    // bytes are within the bound. Lock held alone.
    void DropOutside(int64_t first, int64_t last) {
        for (int64_t b = Oldest - 1; b >= 0 && CleanBytes > CacheBytes;) {
            const int64_t newer = Newer[size_t(b)] - 1;  // read before b leaves the list
            if (b < first || b > last) {
                // The pages go back to the system and read as 0 again.
                madvise(Bytes.Data() + b * kBlock, BlockSize(b), MADV_DONTNEED);
                Unlink(b);
                Held[size_t(b)] = THeld::No;
                CleanBytes -= BlockSize(b);
            }
            b = newer;
        }
    }
};

TFileImage::TFileImage() : state_(std::make_unique<TState>()) {}
TFileImage::~TFileImage() = default;
TFileImage::TFileImage(TFileImage&&) noexcept = default;
TFileImage& TFileImage::operator=(TFileImage&&) noexcept = default;

TFileImage TFileImage::OnDemand(TSysCalls& sys, int fd, const std::string& path, const struct stat& opened,
                                size_t cacheBytes) {
    TFileImage image;
    TState& s = *image.state_;
    s.Sys = &sys;
    s.Path = path;
    s.Fd = fd;  // closed by the state from here on, whatever happens next
    s.Opened = opened;
    s.CacheBytes = cacheBytes;
    s.Size = int64_t(opened.st_size);
    // Blocks are counted in 32 bits: up to 32 TiB.
    if (s.Size > int64_t(INT32_MAX) * kBlock) throw EInOutError("File too large");
    if (s.Size > 0) {
        if (!sys.Allocate(s.Bytes, size_t(s.Size)) || (!s.Bytes.InPages() && !s.Bytes.AllocatePages(size_t(s.Size))))
            throw EInOutError("Out of memory");
        // Blocks come and go 16 KiB at a time: huge pages would hold 128 at once.
        madvise(s.Bytes.Data(), s.Bytes.Size(), MADV_NOHUGEPAGE);
    }
    const size_t blocks = size_t((s.Size + kBlock - 1) / kBlock);
    s.Held.Make(blocks);
    s.Newer.Make(blocks);
    s.Older.Make(blocks);
    return image;
}

TFileImage TFileImage::Whole(TByteBuffer&& bytes) {
    TFileImage image;
    TState& s = *image.state_;
    s.Size = int64_t(bytes.Size());
    s.Bytes = std::move(bytes);
    s.Whole = true;
    return image;
}

bool TFileImage::Empty() const { return state_->Size == 0; }
int64_t TFileImage::Size() const { return state_->Size; }
bool TFileImage::AllHeld() const { return state_->Whole; }
const uint8_t* TFileImage::Data() const { return state_->Bytes.Data(); }
uint8_t* TFileImage::Data() { return state_->Bytes.Data(); }

void TFileImage::Ensure(int64_t offset, int64_t size) {
    TState& s = *state_;
    if (s.Whole || size <= 0 || s.Size == 0) return;
    const int64_t from = std::clamp<int64_t>(offset, 0, s.Size), to = std::clamp<int64_t>(offset + size, 0, s.Size);
    if (from >= to) return;
    const int64_t first = from / kBlock, last = (to - 1) / kBlock;
    for (int64_t b = first; b <= last;) {
        const THeld held = s.Held[size_t(b)];
        if (held == THeld::Kept) {
            ++b;
            continue;
        }
        const std::unique_lock lock(s.Lock);
        if (held == THeld::Clean) {
            s.Unlink(b);
            s.MakeNewest(b);
            ++b;
            continue;
        }
        // The blocks not held that follow one another, in one read.
        int64_t end = b + 1;
        while (end <= last && s.Held[size_t(end)] == THeld::No) ++end;
        const int64_t start = b * kBlock, length = std::min(s.Size, end * kBlock) - start;
        uint8_t* bytes = s.Bytes.Data() + start;
        // Their pages made at once rather than one fault at a time while the read copies
        // into them (where the kernel offers it).
        madvise(bytes, size_t(length), kPopulateWrite);
        s.ReadFromFile(start, bytes, size_t(length));
        for (; b < end; ++b) {
            s.Held[size_t(b)] = THeld::Clean;
            s.CleanBytes += s.BlockSize(b);
            s.MakeNewest(b);
        }
    }
    if (s.CleanBytes > s.CacheBytes) {
        const std::unique_lock lock(s.Lock);
        s.DropOutside(first, last);
    }
}

void TFileImage::Pin(int64_t offset, int64_t size) {
    TState& s = *state_;
    if (s.Whole || size <= 0) return;
    const int64_t from = std::clamp<int64_t>(offset, 0, s.Size), to = std::clamp<int64_t>(offset + size, 0, s.Size);
    if (from >= to) return;
    const std::unique_lock lock(s.Lock);
    for (int64_t b = from / kBlock; b <= (to - 1) / kBlock; ++b) {
        THeld& held = s.Held[size_t(b)];
        if (held == THeld::Kept) continue;
        if (held == THeld::Clean) {
            s.CleanBytes -= s.BlockSize(b);
            s.Unlink(b);
        }
        held = THeld::Kept;
        s.KeptBytes += s.BlockSize(b);
    }
}

void TFileImage::Write(int64_t offset, const uint8_t* src, size_t size) {
    const int64_t from = std::clamp<int64_t>(offset, 0, Size()), to = std::clamp<int64_t>(offset + int64_t(size), 0, Size());
    if (from >= to) return;
    Ensure(from, to - from);
    std::memcpy(Data() + from, src + (from - offset), size_t(to - from));
    Pin(from, to - from);
}

void TFileImage::Read(int64_t offset, uint8_t* dst, size_t size) const {
    const TState& s = *state_;
    const int64_t from = std::clamp<int64_t>(offset, 0, s.Size), to = std::clamp<int64_t>(offset + int64_t(size), 0, s.Size);
    // Outside the file: nothing there.
    if (from > offset) std::memset(dst, 0, size_t(std::min<int64_t>(from - offset, int64_t(size))));
    if (to < offset + int64_t(size) && to >= offset) std::memset(dst + (to - offset), 0, size_t(offset + int64_t(size) - to));
    if (from >= to) return;
    if (s.Whole) {
        std::memcpy(dst + (from - offset), s.Bytes.Data() + from, size_t(to - from));
        return;
    }
    const std::shared_lock lock(s.Lock);
    for (int64_t at = from; at < to;) {
        const int64_t b = at / kBlock, end = std::min(to, (b + 1) * kBlock);
        uint8_t* out = dst + (at - offset);
        if (s.Held[size_t(b)] != THeld::No) {
            std::memcpy(out, s.Bytes.Data() + at, size_t(end - at));
            at = end;
            continue;
        }
        // Blocks not held in one read from the file, as many as follow one another.
        int64_t stop = end;
        while (stop < to && s.Held[size_t(stop / kBlock)] == THeld::No) stop = std::min(to, stop + kBlock);
        s.ReadFromFile(at, out, size_t(stop - at));
        at = stop;
    }
}

uint8_t TFileImage::At(int64_t offset) const {
    uint8_t byte = 0;
    Read(offset, &byte, 1);
    return byte;
}

uint8_t& TFileImage::operator[](int64_t offset) {
    Ensure(offset, 1);
    Pin(offset, 1);
    return Data()[offset];
}

bool TFileImage::ChangedOnDisk() const { return state_->Changed.load(); }
bool TFileImage::TakeChangedOnDisk() { return state_->Changed.load() && !state_->Told.exchange(true); }

int TFileImage::Descriptor() const {
    const std::shared_lock lock(state_->Lock);
    return state_->Fd;
}

void TFileImage::MarkSaved(int fd, const struct stat& now) {
    TState& s = *state_;
    const std::unique_lock lock(s.Lock);
    if (fd >= 0 && fd != s.Fd) {
        if (s.Fd >= 0) s.Sys->Close(s.Fd);
        s.Fd = fd;
    }
    s.Opened = now;
    s.Changed.store(false);
    s.Told.store(false);
}

size_t TFileImage::BytesHeld() const {
    const TState& s = *state_;
    if (s.Whole) return size_t(s.Size);
    const std::shared_lock lock(s.Lock);
    return s.CleanBytes + s.KeptBytes;
}

}  // namespace tessarin
