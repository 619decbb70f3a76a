// Saves killed at random moments: tessarin_save_kill DIR [KILLS] [MIB] [SEED] [WAYS].
// For each way a save can go (through an unnamed new file, through a hidden named
// one, in place, and in place over a file that another program cut to a quarter since
// it was loaded), a child saves a file of MIB MiB whose every block changes and is
// killed with SIGKILL at a random moment of the save. Then the file must hold the old
// or the new bytes whole (in place: each 4 KiB block old or new; growing: besides,
// nothing past the old length but new bytes), and the next save of the document must
// leave no hidden copy behind. WAYS picks some of them, comma-separated. Prints the
// counts; exits 1 on any torn file or copy left after that next save.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "storage/ByteBuffer.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"

namespace {

namespace fs = std::filesystem;
using namespace tessarin;
using Bytes = std::vector<uint8_t>;

// A file system without unnamed files: the new file gets a hidden name at once.
struct NoUnnamedFiles : TSysCalls {
    int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return TSysCalls::OpenAt(dir, name, flags, mode);
    }
};

Bytes Filled(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i / 4096 * 7 + i);
    return bytes;
}

Bytes ReadAll(const std::string& path) {
    TFileReader reader(DefaultSysCalls(), path);
    Bytes bytes(size_t(reader.Size()));
    reader.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<std::string> HiddenCopies(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".doc.bin.tessarin-save-", 0) == 0) names.push_back(e.path().filename());
    return names;
}

struct Counts {
    int Old = 0, New = 0, Mixed = 0, Torn = 0, CopiesAfterKill = 0, CopiesAfterNextSave = 0;
};

// One save of `image` over the document loaded as `stamp`, in this process.
void Save(const std::string& way, const std::string& doc, const Bytes& image, TFileStamp& stamp) {
    TChangedBlocks changed;
    changed.Reset(image.size());
    for (size_t i = 0; i < image.size(); i += TChangedBlocks::kBlockSize) changed.Mark(i);
    NoUnnamedFiles named;
    TSysCalls& sys = way == "named" ? static_cast<TSysCalls&>(named) : DefaultSysCalls();
    WriteWholeFile(sys, doc, image.data(), image.size(), &stamp, &changed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: tessarin_save_kill DIR [KILLS] [MIB] [SEED]\n";
        return 2;
    }
    const std::string base = argv[1];
    const int kills = argc > 2 ? std::stoi(argv[2]) : 30;
    const size_t size = (argc > 3 ? std::stoul(argv[3]) : 256) << 20;
    const uint64_t seed = argc > 4 ? std::stoull(argv[4]) : std::random_device{}();
    const std::string ways = argc > 5 ? "," + std::string(argv[5]) + "," : ",unnamed,named,in place,growing,";
    std::mt19937_64 random(seed);
    std::cout << "seed " << seed << ", " << kills << " kills a way, " << (size >> 20) << " MiB" << std::endl;
    const Bytes oldBytes = Filled(size, 1), newBytes = Filled(size, 2);
    bool failed = false;
    for (const std::string way : {"unnamed", "named", "in place", "growing"}) {
        if (ways.find("," + way + ",") == std::string::npos) continue;
        const bool inPlace = way == "in place" || way == "growing";
        // Growing: the file was cut to a quarter by another program since it was loaded.
        const size_t oldSize = way == "growing" ? size / 4 : size;
        const Bytes oldFile(oldBytes.begin(), oldBytes.begin() + std::ptrdiff_t(oldSize));
        const std::string dir = base + "/" + (way == "in place" ? "in-place" : way);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string doc = dir + "/doc.bin";
        // How long a whole save takes, to kill anywhere inside it.
        WriteAll(doc, oldFile);
        if (inPlace) fs::create_hard_link(doc, dir + "/other.bin");
        TFileStamp stamp = [&] { TFileReader r(DefaultSysCalls(), doc); return r.Stamp(); }();
        // Timed as the killed saves run: in a child, from the fork to its end.
        const auto start = std::chrono::steady_clock::now();
        if (const pid_t timed = ::fork(); timed == 0) {
            Save(way, doc, newBytes, stamp);
            ::_exit(0);
        } else {
            int status = 0;
            ::waitpid(timed, &status, 0);
        }
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        Counts counts;
        for (int k = 0; k < kills; ++k) {
            WriteAll(doc, oldBytes);
            TFileStamp loaded = [&] { TFileReader r(DefaultSysCalls(), doc); return r.Stamp(); }();
            if (way == "growing") WriteAll(doc, oldFile);
            const auto wait = std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, whole.count())(random));
            std::cout.flush();
            const pid_t pid = ::fork();
            if (pid == 0) {
                try {
                    Save(way, doc, newBytes, loaded);
                } catch (...) {
                }
                ::_exit(0);
            }
            std::this_thread::sleep_for(wait);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            const Bytes now = ReadAll(doc);
            if (now == oldFile) {
                ++counts.Old;
            } else if (now == newBytes) {
                ++counts.New;
            } else {
                // Each block old or new; past the old length only new bytes, the last
                // block maybe cut short.
                bool blocksWhole = now.size() >= oldSize && now.size() <= size;
                for (size_t b = 0; blocksWhole && b < now.size(); b += TChangedBlocks::kBlockSize) {
                    const size_t n = std::min(TChangedBlocks::kBlockSize, now.size() - b);
                    blocksWhole = std::memcmp(&now[b], &newBytes[b], n) == 0 ||
                                  (b + n <= oldSize && std::memcmp(&now[b], &oldBytes[b], n) == 0);
                }
                if (inPlace && blocksWhole) ++counts.Mixed;
                else ++counts.Torn;
            }
            if (!HiddenCopies(dir).empty()) ++counts.CopiesAfterKill;
            // The next session loads the document and saves it: the copy goes.
            TFileStamp next = [&] { TFileReader r(DefaultSysCalls(), doc); return r.Stamp(); }();
            Save(way, doc, newBytes, next);
            if (!HiddenCopies(dir).empty()) ++counts.CopiesAfterNextSave;
        }
        std::cout << way << " (a save takes " << whole.count() / 1000 << " ms): old " << counts.Old << ", new "
                  << counts.New << ", mixed by whole blocks " << counts.Mixed << ", torn " << counts.Torn
                  << "; a hidden copy after the kill " << counts.CopiesAfterKill << ", after the next save "
                  << counts.CopiesAfterNextSave << std::endl;
        failed = failed || counts.Torn > 0 || counts.CopiesAfterNextSave > 0;
        fs::remove_all(dir);
    }
    return failed ? 1 : 0;
}
