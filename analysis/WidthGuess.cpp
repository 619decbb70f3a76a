#include "analysis/WidthGuess.h"

#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessarin {

namespace {

constexpr size_t kBlock = 1024;
constexpr size_t kHorizon = 16 * 1024;  // bytes after the row in view that count
constexpr double kReach = 2560.0;       // a block's weight falls by e over this many bytes
constexpr int kAround = 8;              // widths on either side that make the baseline
constexpr double kMostForABlock = 12.0;
constexpr double kShareOfTheBest = 0.5;  // for a divisor of the best width, and for its multiples
constexpr size_t kFewestPairs = 16;      // in a block, to score it at all

// In one block, for one width: the pairs alike, and of them those whose upper pair is
// flat (both bytes equal). How many upper pairs are flat depends only on where the block
// lies, and comes from a running count.
struct TAlike {
    uint32_t All = 0;
    uint32_t Flat = 0;
};

// Pair i, i + 1 against pair i + W, i + W + 1: alike when the second rises or falls as
// the first does, give or take 1, that is (b1 - b0) - (a1 - a0) + 1 in 0 .. 2 modulo 256.
inline bool Alike(const uint8_t* a, const uint8_t* b) { return uint8_t(b[1] - b[0] - a[1] + a[0] + 1) <= 2; }

TAlike CountAlike(const uint8_t* bytes, size_t from, size_t to, size_t width) {
    TAlike alike;
    size_t i = from;
#if defined(__SSE2__)
    // 16 pairs a step; the byte counters take at most 255 steps before they are summed.
    const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2), zero = _mm_setzero_si128();
    while (i + 16 <= to) {
        __m128i all = zero, flat = zero;
        for (int steps = 0; steps < 255 && i + 16 <= to; ++steps, i += 16) {
            const uint8_t* a = bytes + i;
            const uint8_t* b = a + width;
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
            const __m128i t = _mm_add_epi8(_mm_sub_epi8(_mm_sub_epi8(b1, b0), _mm_sub_epi8(a1, a0)), one);
            const __m128i isAlike = _mm_cmpeq_epi8(_mm_min_epu8(t, two), t);
            all = _mm_sub_epi8(all, isAlike);
            flat = _mm_sub_epi8(flat, _mm_and_si128(isAlike, _mm_cmpeq_epi8(a0, a1)));
        }
        const __m128i sumAll = _mm_sad_epu8(all, zero), sumFlat = _mm_sad_epu8(flat, zero);
        alike.All += uint32_t(_mm_cvtsi128_si32(sumAll) + _mm_cvtsi128_si32(_mm_srli_si128(sumAll, 8)));
        alike.Flat += uint32_t(_mm_cvtsi128_si32(sumFlat) + _mm_cvtsi128_si32(_mm_srli_si128(sumFlat, 8)));
    }
#endif
    for (; i < to; ++i) {
        const bool isAlike = Alike(bytes + i, bytes + i + width);
        alike.All += isAlike;
        alike.Flat += isAlike && bytes[i] == bytes[i + 1];
    }
    return alike;
}

template <size_t N>
double Median(std::array<double, N> values, size_t count) {
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(count / 2),
                     values.begin() + std::ptrdiff_t(count));
    return values[count / 2];
}

// One block's scores, added into `sum` with its weight.
class TBlockScorer {
public:
    TBlockScorer(int minWidth, int maxWidth)
        : MinWidth(minWidth), MaxWidth(maxWidth), Top(maxWidth + kAround + 1), AlikeAt(size_t(Top) + 1) {}

    // flatBefore[i - start]: the flat pairs from `start` (the row in view) to i.
    void Add(const uint8_t* bytes, size_t size, size_t from, size_t to, size_t start,
             const std::vector<uint32_t>& flatBefore, double weight, std::vector<double>& sum) {
        std::vector<double> pairs(size_t(Top) + 1, 0.0), flatPairs(size_t(Top) + 1, 0.0);
        std::vector<double> flatRate(size_t(Top) + 1, 0.0), otherRate(size_t(Top) + 1, 0.0);
        for (int w = 1; w <= Top; ++w) {
            const size_t width = size_t(w);
            const size_t end = std::min(to, size > width + 1 ? size - width - 1 : 0);
            if (end <= from) continue;
            const TAlike alike = CountAlike(bytes, from, end, width);
            AlikeAt[width] = alike;
            pairs[width] = double(end - from);
            flatPairs[width] = double(flatBefore[end - start] - flatBefore[from - start]);
            const double others = pairs[width] - flatPairs[width];
            flatRate[width] = flatPairs[width] > 0 ? alike.Flat / flatPairs[width] : 0.0;
            otherRate[width] = others > 0 ? (alike.All - alike.Flat) / others : 0.0;
        }
        for (int w = MinWidth; w <= MaxWidth; ++w) {
            const size_t width = size_t(w);
            if (pairs[width] < double(kFewestPairs)) continue;
            // The widths around w, as many on either side: kAround, or fewer near 0. At 0
            // every pair is alike, so that 1 never stands out, and the falling share of
            // alike pairs in smooth data makes no small width stand out either.
            std::array<double, 2 * kAround> flatAround{}, otherAround{};
            const int span = std::clamp(w - 1, 1, kAround);
            size_t count = 0;
            for (int v = w - span; v <= w + span; ++v) {
                if (v == w) continue;
                flatAround[count] = v == 0 ? 1.0 : flatRate[size_t(v)];
                otherAround[count++] = v == 0 ? 1.0 : otherRate[size_t(v)];
            }
            const double flatBase = Median(flatAround, count), otherBase = Median(otherAround, count);
            const double n = pairs[width], flat = flatPairs[width], other = n - flat;
            const double pf = std::clamp(flatBase, 0.5 / n, 1.0 - 0.5 / n);
            const double po = std::clamp(otherBase, 0.5 / n, 1.0 - 0.5 / n);
            const double excess = AlikeAt[width].All - pf * flat - po * other;
            const double spread = std::sqrt(pf * (1.0 - pf) * flat + po * (1.0 - po) * other + 1.0);
            sum[width] += weight * std::clamp(excess / spread, -kMostForABlock, kMostForABlock);
        }
    }

private:
    const int MinWidth, MaxWidth, Top;
    std::vector<TAlike> AlikeAt;
};

// The least width that divides the best, scores at least half as well, and whose
// multiples up to the best score at least half as well in the middle.
int LeastDivisor(const std::vector<double>& score, int minWidth, int best) {
    const double enough = kShareOfTheBest * score[size_t(best)];
    for (int d = minWidth; d < best; ++d) {
        if (best % d != 0 || score[size_t(d)] < enough) continue;
        std::vector<double> multiples;
        for (int m = d; m <= best; m += d) multiples.push_back(score[size_t(m)]);
        std::nth_element(multiples.begin(), multiples.begin() + std::ptrdiff_t(multiples.size() / 2), multiples.end());
        if (multiples[multiples.size() / 2] >= enough) return d;
    }
    return best;
}

}  // namespace

TWidthGuess GuessWidth(const uint8_t* bytes, size_t size, int minWidth, int maxWidth, size_t rowInView) {
    TWidthGuess guess;
    if (rowInView == kRowInTheMiddle) rowInView = size / 2;
    if (bytes == nullptr || rowInView >= size) return guess;
    const size_t after = size - rowInView;
    minWidth = std::max(minWidth, 1);
    maxWidth = int(std::min<size_t>(size_t(std::max(maxWidth, 0)), (after - 1) / 3));
    if (maxWidth < minWidth) return guess;

    // The flat pairs from the row in view to each place, so that a block's count is a difference.
    const size_t end = std::min(size, rowInView + kHorizon);
    std::vector<uint32_t> flatBefore(end - rowInView + 1, 0);
    for (size_t i = rowInView; i < end; ++i)
        flatBefore[i + 1 - rowInView] = flatBefore[i - rowInView] + (i + 1 < size && bytes[i] == bytes[i + 1]);

    std::vector<double> sum(size_t(maxWidth) + 1, 0.0);
    double squaredWeights = 0.0;
    TBlockScorer scorer(minWidth, maxWidth);
    for (size_t from = rowInView; from < end; from += kBlock) {
        const double weight = std::exp(-double(from - rowInView + kBlock / 2) / kReach);
        scorer.Add(bytes, size, from, std::min(end, from + kBlock), rowInView, flatBefore, weight, sum);
        squaredWeights += weight * weight;
    }
    std::vector<double> score(sum.size(), 0.0);
    for (size_t w = size_t(minWidth); w < sum.size(); ++w) score[w] = sum[w] / std::sqrt(squaredWeights);

    std::vector<int> order;
    for (int w = minWidth; w <= maxWidth; ++w) order.push_back(w);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return score[size_t(a)] > score[size_t(b)]; });
    const int first = LeastDivisor(score, minWidth, order.front());
    guess.Best.push_back({first, score[size_t(first)]});
    for (const int w : order) {
        if (guess.Best.size() == 5) break;
        if (w != first) guess.Best.push_back({w, score[size_t(w)]});
    }
    guess.NothingStandsOut = guess.Best.front().Score < kWidthStandsOut;
    return guess;
}

}  // namespace tessarin
