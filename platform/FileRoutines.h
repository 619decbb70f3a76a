#pragma once
// Whole-file reading and writing. Every failure is raised as EInOutError whose
// text is the one the error box shows ("File not found", "Disk full", ...).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/SysCalls.h"

namespace tessarin {

struct EInOutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Images are addressed with 32-bit signed numbers: 2^31 bytes and more are refused.
constexpr int64_t kMaxFileSize = (int64_t(1) << 31) - 1;

// The error text for an operating system error number met while working on path.
std::string IoErrorText(TSysCalls& sys, int err, const std::string& path);

// True for an existing regular file, symbolic links followed. Directories, pipes,
// sockets and devices do not count, so nothing ever blocks reading one.
bool FileExists(const std::string& path);
// The part of a path after its last directory separator.
std::string ExtractFileName(const std::string& path);

// Reads one file whole. Opening never blocks, and anything but a regular file
// is refused like a missing one.
class TFileReader {
public:
    TFileReader(TSysCalls& sys, const std::string& path);  // opens for reading
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    int64_t Size();                            // throws "File too large" at 2^31 bytes and more
    void ReadExact(uint8_t* dst, size_t size);  // all of it, or "Read beyond end of file"
    void Close();

private:
    TSysCalls& sys_;
    std::string path_;
    int fd_ = -1;
};

// Replaces the file's contents with data, never leaving it half-written: the bytes
// go to a temporary file in the same directory, reach the disk, and only then take
// the old file's place, keeping its permission bits, owner and group. A symbolic
// link keeps pointing at its target, which gets the new bytes. A file with several
// hard links, or one whose directory takes no temporary file, is written in place
// after its space has been reserved. A file with no write permission bit is refused
// for every user. On any failure the file on disk keeps its old contents and no
// temporary file is left behind; only the in-place write, once every new byte is in
// the file, can still report a failure (truncating, flushing or closing) with the
// new contents already there.
void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size);

}  // namespace tessarin
