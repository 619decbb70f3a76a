#pragma once
// A map of a whole file: the file cut into equal slices, each named by what its bytes
// look like, for a strip that shows where pictures may lie.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/ByteSource.h"

namespace tessarin {

// What a slice's bytes look like, judged in this order (the first that fits):
enum class TSliceKind {
    Fill,    // one byte value is at least 97 % of the bytes (zeros, 0xFF, any padding)
    Text,    // at least 95 % printable ASCII, tab, line breaks or whole UTF-8 characters,
             // and under half of the bytes repeat the byte before (a picture of such bytes does)
    Dense,   // compressed or encrypted: at least 7.2 bits of entropy a byte, under 3 % of the
             // bytes repeat the one before, and neighbouring bytes differ by at least 60 on average
             // (a smooth 8-bit picture has high entropy too, but its neighbours are close)
    Sparse,  // where pictures usually lie: at least 30 % of the bytes repeat the one before
             // (runs, blank areas, few values), or neighbours differ by at most 10 on average
             // (gradients); tables full of zeros look so too
    Mixed,   // anything else: machine code, tables, sounds
};

// A word or two for the map's legend.
const char* SliceKindName(TSliceKind kind);

// What the bytes look like, all of them read.
TSliceKind ClassifySlice(const uint8_t* bytes, size_t size);

struct TFileMap {
    std::vector<TSliceKind> Slices;  // from the file's start; the last slice may be shorter
    int64_t SliceBytes = 0;          // bytes a slice
};

// Slices are at least this long, so a small file has fewer than asked for.
constexpr int64_t kLeastSliceBytes = 512;
// A slice longer than kSampleChunks stretches of kSampleChunkBytes (16 KiB) is judged by
// that many stretches spread over it, the first at its start and the last at its end.
constexpr int64_t kSampleChunkBytes = 2048;
constexpr int kSampleChunks = 8;

// Cuts the file into `slices` equal slices (at least 1; at least kLeastSliceBytes each)
// and judges each. `threads` share the slices (0: one a core, at most 8; a small map
// takes fewer, each thread at least 128 KiB to read, far more than starting it costs).
// When *stop becomes true the map ends early with the slices judged from the start so
// far. An empty file has no slices. 1 GiB in 1,000 slices takes two threads about a
// quarter of one memchr over the same bytes (bench_analysis).
TFileMap MapFile(const uint8_t* bytes, int64_t size, int slices, const std::atomic<bool>* stop = nullptr,
                 int threads = 0);
// The same through a source that may read from the file (any thread may read it); a
// read that fails leaves the map cut short there.
TFileMap MapFile(const TByteSource& source, int slices, const std::atomic<bool>* stop = nullptr, int threads = 0);

}  // namespace tessarin
