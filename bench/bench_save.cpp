// Saves a file with one 4 KiB block edited the way the program does (through a new
// file, the unchanged blocks copied from the loaded file with copy_file_range), against
// a plain copy of the same file (read and write in 4 MiB pieces, as cp does, then
// fsync as the save does), and against the save of an image held whole in memory, every
// block written. Prints the median milliseconds of each and their ratio to the save.
// Usage: bench_save DIR [MIB [RUNS]]: makes DIR/bench-save.bin of MIB MiB (1024).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "storage/ByteSource.h"
#include "storage/ChangedBlocks.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"

namespace {

using namespace tessarin;

constexpr size_t kPiece = size_t(4) << 20;

// The loaded file read on demand, with one edited block on top.
class TOneBlockEdited : public TByteSource {
public:
    TOneBlockEdited(int fd, int64_t size, int64_t offset) : fd_(fd), size_(size), offset_(offset) {}
    int64_t Size() const override { return size_; }
    void Read(int64_t offset, uint8_t* dst, size_t size) const override {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::pread(fd_, dst + done, size - done, off_t(offset + int64_t(done)));
            if (n <= 0) throw EInOutError("Read beyond end of file");
            done += size_t(n);
        }
        if (offset_ >= offset && offset_ < offset + int64_t(size)) dst[offset_ - offset] ^= 0xFF;
    }

private:
    int fd_;
    int64_t size_, offset_;
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool MakeFile(const std::string& path, int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<uint8_t> piece(kPiece);
    std::mt19937_64 rng(7);
    for (int64_t at = 0; at < size; at += int64_t(piece.size())) {
        for (size_t i = 0; i < piece.size(); i += 8) {
            const uint64_t r = rng();
            for (size_t k = 0; k < 8; ++k) piece[i + k] = uint8_t(r >> (8 * k));
        }
        const size_t n = size_t(std::min<int64_t>(int64_t(piece.size()), size - at));
        if (::pwrite(fd, piece.data(), n, off_t(at)) != ssize_t(n)) return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// One save of the file with one block edited; the file is then the saved one.
double Save(const std::string& path, int64_t size) {
    const auto start = std::chrono::steady_clock::now();
    TSysCalls& sys = DefaultSysCalls();
    TFileReader reader(sys, path);
    TFileStamp stamp = reader.Stamp();
    reader.Close();
    const int loaded = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int64_t edited = size / 2 + 123;
    TOneBlockEdited bytes(loaded, size, edited);
    TChangedBlocks changed;
    changed.Reset(size_t(size));
    changed.Mark(size_t(edited));
    TSaveSource source;
    source.Bytes = &bytes;
    source.Unchanged = loaded;
    source.Changed = &changed;
    TSaveTarget(sys, path, stamp).Write(source, stamp);
    ::close(loaded);
    return Since(start);
}

// The same save from the image in memory: every block written.
double SaveFromMemory(const std::string& path, const std::vector<uint8_t>& image) {
    const auto start = std::chrono::steady_clock::now();
    TSysCalls& sys = DefaultSysCalls();
    TFileReader reader(sys, path);
    TFileStamp stamp = reader.Stamp();
    reader.Close();
    TChangedBlocks changed;
    changed.Reset(image.size());
    changed.Mark(image.size() / 2);
    WriteWholeFile(sys, path, image.data(), image.size(), &stamp, &changed);
    return Since(start);
}

// The plain copy: read and write through one buffer, to a new file beside it.
double PlainCopy(const std::string& path, const std::string& copy, bool sync) {
    const auto start = std::chrono::steady_clock::now();
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<uint8_t> buffer(kPiece);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0) break;
        if (::write(out, buffer.data(), size_t(n)) != n) std::exit(1);
    }
    if (sync) ::fsync(out);
    ::close(in);
    ::close(out);
    const double ms = Since(start);
    ::unlink(copy.c_str());
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int64_t size = (argc > 2 ? std::atoll(argv[2]) : 1024) << 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string path = std::string(argv[1]) + "/bench-save.bin", copy = path + ".copy";
    if (!MakeFile(path, size)) return 1;
    std::vector<uint8_t> image(static_cast<size_t>(size));
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::pread(fd, image.data(), image.size(), 0) != ssize_t(image.size())) return 1;
        ::close(fd);
    }
    std::vector<double> save, memory, plain, plainSynced;
    try {
        for (int i = 0; i < runs; ++i) {
            save.push_back(Save(path, size));
            memory.push_back(SaveFromMemory(path, image));
            plain.push_back(PlainCopy(path, copy, false));
            plainSynced.push_back(PlainCopy(path, copy, true));
        }
    } catch (const EInOutError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    ::unlink(path.c_str());
    std::printf("save, one block edited:     %8.1f ms\n", Median(save));
    std::printf("save from memory, all written: %5.1f ms (%.2fx the save)\n", Median(memory),
                Median(memory) / Median(save));
    std::printf("plain copy:                 %8.1f ms (%.2fx the save)\n", Median(plain), Median(plain) / Median(save));
    std::printf("plain copy, then fsync:     %8.1f ms (%.2fx the save)\n", Median(plainSynced),
                Median(plainSynced) / Median(save));
    return 0;
}
