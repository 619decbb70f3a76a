// Reads a file whole, as loading does (one buffer from TByteBuffer, in parts on every
// core when large), in a given number of parts, or as the plain baseline (a fresh
// malloc'd buffer and read()). Prints the milliseconds taken.
// Usage: bench_read FILE load|plain|PARTS
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/ByteBuffer.h"
#include "storage/FileRoutines.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool load = std::strcmp(argv[2], "load") == 0;
    const auto start = std::chrono::steady_clock::now();
    if (load || std::atoi(argv[2]) > 0) {
        tessarin::TFileReader file(tessarin::DefaultSysCalls(), argv[1]);
        const auto size = size_t(file.Size());
        tessarin::TByteBuffer buffer;
        if (!buffer.Allocate(size)) return 1;
        if (load) file.ReadExact(buffer.Data(), size);
        else file.ReadExact(buffer.Data(), size, std::atoi(argv[2]));
        file.Close();
    } else {
        const int fd = open(argv[1], O_RDONLY);
        const auto size = size_t(lseek(fd, 0, SEEK_END));
        lseek(fd, 0, SEEK_SET);
        auto* p = static_cast<char*>(std::malloc(size));
        size_t done = 0;
        while (done < size) {
            const ssize_t n = read(fd, p + done, size - done);
            if (n <= 0) return 1;
            done += size_t(n);
        }
        close(fd);
        std::free(p);
    }
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f\n", ms);
    return 0;
}
