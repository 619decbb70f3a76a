// Palettes: the files that paint programs save, read to their colours or refused with
// a sentence; colours stored in a file's own bytes; the built-in palettes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/ColourBytes.h"
#include "document/PaletteFile.h"
#include "view/Palette.h"

namespace tessarin {
namespace {

using TBytes = std::vector<uint8_t>;
using TColours = std::vector<uint32_t>;

// Packs opaque 0xAARRGGBB: Rgb(10, 20, 30) is 0xFF0A141E. The channels aren't masked, so a value
// above 255 would spill into the channel above it.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000 | r << 16 | g << 8 | b; }

// Three colours whose channels all differ, so that any mix-up of their order shows.
const TColours kThree = {Rgb(10, 20, 30), Rgb(255, 128, 0), Rgb(0, 255, 127)};

// Takes a view, so a plain literal stops at its first zero byte; text with zeros inside must come
// as a string_view with an explicit length.
TBytes Bytes(std::string_view text) { return TBytes(text.begin(), text.end()); }

void Append(TBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
// Keeps only the low 16 bits, low byte first: 0x0300 becomes 00 03. AppendLe32 masks and shifts to
// pass its two halves through here, the low half first.
void AppendLe16(TBytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void AppendLe32(TBytes& out, uint32_t v) {
    AppendLe16(out, v & 0xFFFF);
    AppendLe16(out, v >> 16);
}
// PNG stores its lengths, dimensions and CRCs high byte first, while RIFF uses the little-endian
// helpers above.
void AppendBe32(TBytes& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
// Writes red first and drops the alpha, so a colour survives the trip through a file only if the
// reader makes it opaque again.
void AppendRgb(TBytes& out, uint32_t colour) {
    out.insert(out.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
}

// `count` colours that all differ (up to 4096), for palettes longer than 256.
TColours Many(size_t count) {
    // Red and blue run against each other within a block of 256 and green tells the blocks apart:
    // colour 299 is Rgb(43, 16, 212). Past 4096 colours green would exceed 255 and spill into red.
    TColours colours(count);
    for (size_t i = 0; i < count; ++i) colours[i] = Rgb(uint32_t(i % 256), uint32_t(i / 256) * 16, 255 - i % 256);
    return colours;
}

std::string GimpText(const TColours& colours) {
    std::string text = "GIMP Palette\n";
    for (const uint32_t c : colours) {
        text += std::to_string(c >> 16 & 255) + " " + std::to_string(c >> 8 & 255) + " " + std::to_string(c & 255) +
                "\tUntitled\n";
    }
    return text;
}

// The count line gives the real number of colours, even above 256, so a palette of 300 agrees with
// itself and only the reader's own limit can shorten it.
std::string JascText(const TColours& colours, const char* newline = "\r\n") {
    std::string text = std::string("JASC-PAL") + newline + "0100" + newline + std::to_string(colours.size()) + newline;
    for (const uint32_t c : colours) {
        text += std::to_string(c >> 16 & 255) + " " + std::to_string(c >> 8 & 255) + " " + std::to_string(c & 255) +
                newline;
    }
    return text;
}

// A RIFF palette, its data chunk after a chunk of odd size (padded) when `noteFirst`.
TBytes RiffPalette(const TColours& colours, bool noteFirst = false, uint32_t version = 0x0300) {
    // Without the note chunk the offsets are fixed: form type at 8, "data" at 12, its size at 16,
    // version at 20, count at 22, first colour at 24. The tests of broken files patch bytes at
    // these places, so a change of layout here must be followed there.
    TBytes chunks;
    if (noteFirst) {
        Append(chunks, "note");
        // The size is 3 although four bytes follow: RIFF pads odd chunks to an even length and
        // leaves the pad out of the size. A reader that skipped only 3 bytes would look for the
        // next chunk one byte early.
        AppendLe32(chunks, 3);
        Append(chunks, std::string_view("abc\0", 4));
    }
    Append(chunks, "data");
    // Two bytes of version and two of count, then four for each colour: 16 for three colours.
    AppendLe32(chunks, uint32_t(4 + 4 * colours.size()));
    AppendLe16(chunks, version);
    AppendLe16(chunks, uint32_t(colours.size()));
    for (const uint32_t c : colours) {
        AppendRgb(chunks, c);
        chunks.push_back(0);  // flags
    }
    TBytes riff;
    Append(riff, "RIFF");
    // Counts the form type and the chunks but not the eight bytes of "RIFF" and the size itself,
    // so three colours give 28 in a file of 36 bytes.
    AppendLe32(riff, uint32_t(4 + chunks.size()));
    Append(riff, "PAL ");
    riff.insert(riff.end(), chunks.begin(), chunks.end());
    return riff;
}

// An Adobe colour table: 256 triples (the ones past `colours` filled with 0x77), and
// the count and a transparent index of none when `withCount`.
TBytes AdobeTable(const TColours& colours, bool withCount, uint32_t count = 0) {
    TBytes act;
    for (const uint32_t c : colours) AppendRgb(act, c);
    // Three colours fill 9 bytes and the other 759 become 0x77, so a reader that ignored the count
    // would return visible extra greys. More than 256 colours would be cut off here.
    act.resize(768, 0x77);
    // Both fields are high byte first: a count of 300 is written 01 2C. These four bytes make the
    // difference between the 768 and 772 byte forms.
    if (withCount) act.insert(act.end(), {uint8_t(count >> 8), uint8_t(count), 0xFF, 0xFF});
    return act;
}

// The CRC-32 of PNG chunks, written here from the published definition.
uint32_t Crc32(const TBytes& bytes) {
    // Each entry is the CRC of one byte value, found by shifting out its eight bits from the
    // lowest up, which is why the polynomial is in its bit-reversed form.
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t crc = 0xFFFFFFFF;
    // Starting from all ones and inverting at the end are part of the definition; without either,
    // the values would not match those in PNG files.
    for (const uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFF;
}

// The length counts the data alone, while the CRC covers type and data but not the length. A chunk
// therefore takes 12 bytes more than its data.
void AppendChunk(TBytes& png, std::string_view type, const TBytes& data) {
    AppendBe32(png, uint32_t(data.size()));
    TBytes typeAndData = Bytes(type);
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    png.insert(png.end(), typeAndData.begin(), typeAndData.end());
    AppendBe32(png, Crc32(typeAndData));
}

// A whole PNG of one pixel of colour 0 in an 8-bit indexed picture: IHDR, PLTE (left
// out when `colours` is empty), IDAT with the one row stored uncompressed, IEND.
TBytes Png(const TColours& colours) {
    // The signature takes 8 bytes and the IHDR chunk 25, so PLTE begins at byte 33 and its first
    // colour at byte 41. The tests that patch or cut a PNG rely on these offsets.
    TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    AppendBe32(header, 1);  // width
    AppendBe32(header, 1);  // height
    header.insert(header.end(), {8, 3, 0, 0, 0});  // depth 8, indexed colour, deflate, no interlace
    AppendChunk(png, "IHDR", header);
    TBytes palette;
    for (const uint32_t c : colours) AppendRgb(palette, c);
    // The chunk is left out rather than written with no data, so Png({}) tests a missing palette
    // and not an empty one.
    if (!colours.empty()) AppendChunk(png, "PLTE", palette);
    // zlib header, one final stored block of 2 bytes (filter 0, index 0), Adler-32.
    AppendChunk(png, "IDAT", {0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    AppendChunk(png, "IEND", {});
    return png;
}

// Ties the helper to a known value, so that when a PNG case fails the fault can be sought in the
// reader and not in the CRC written here.
TEST(PaletteFiles, TheTestsCrcIsPngs) {
    // Every PNG ends in this chunk: its CRC is the well-known AE 42 60 82.
    EXPECT_EQ(Crc32(Bytes("IEND")), 0xAE426082u);
}

TEST(PaletteFiles, EachFormReadsToItsColours) {
    struct Case {
        std::string what;
        TBytes bytes;
        TColours colours;
    };
    // The 768 byte table has no count and so holds 256 colours in any case; a shorter list would
    // come back with its filling. The full ramp lets input and expected output be equal.
    const TColours ramp = Many(256);
    // In the byte order mark case the last hex escape ends at the G of GIMP only because G is no
    // hex digit; text starting with A to F would be swallowed by it.
    const Case cases[] = {
        {"GIMP with name, columns and comments",
         Bytes("GIMP Palette\nName: Test\nColumns: 4\n#\n# three colours\n 10  20  30\tDark blue\n"
               "255 128   0 Orange\n0 255 127\n"),
         kThree},
        {"GIMP with a byte order mark, CR LF, blank lines and no name",
         Bytes("\xEF\xBB\xBFGIMP Palette\r\n10 20 30\r\n\r\n# between\r\n255 128 0  \r\n0\t255\t127\r\n"), kThree},
        {"GIMP of 300 colours gives the first 256", Bytes(GimpText(Many(300))), Many(256)},
        {"JASC with CR LF", Bytes(JascText(kThree)), kThree},
        {"JASC with LF", Bytes(JascText(kThree, "\n")), kThree},
        {"JASC with CR only", Bytes(JascText(kThree, "\r")), kThree},
        {"JASC of 300 colours gives the first 256", Bytes(JascText(Many(300))), Many(256)},
        {"RIFF", RiffPalette(kThree), kThree},
        {"RIFF with a padded chunk of odd size before its data", RiffPalette(kThree, true), kThree},
        {"RIFF of 300 colours gives the first 256", RiffPalette(Many(300)), Many(256)},
        {"Adobe colour table of 768 bytes", AdobeTable(ramp, false), ramp},
        {"Adobe colour table of 772 bytes with a count", AdobeTable(kThree, true, 3), kThree},
        {"Adobe colour table with a count above 256", AdobeTable(ramp, true, 300), ramp},
        {"PNG", Png(kThree), kThree},
        {"PNG of 256 colours", Png(ramp), ramp},
    };
    for (const auto& tc : cases) {
        // The error is compared first, so a file refused by mistake shows the reader's sentence
        // beside the missing colours.
        const TPaletteRead read = ReadPaletteFile(tc.bytes);
        EXPECT_EQ(read.Error, "") << tc.what;
        EXPECT_EQ(read.Colours, tc.colours) << tc.what;
    }
}

TEST(PaletteFiles, BrokenFilesAreRefusedWithASentence) {
    // The sentences are compared whole, so any change to the reader's wording has to be made here
    // too.
    const std::string notPalette =
        "Not a palette file: expected a GIMP, JASC or RIFF palette, an Adobe colour table or a PNG with a palette.";
    const std::string line3 = "Line 3 of the palette is not three numbers from 0 to 255.";
    const std::string riffCut = "The RIFF palette is cut short.";
    const std::string pngCut = "This PNG is cut short.";
    const std::string noColours = "The palette has no colours.";

    // The seed is fixed and the standard defines this generator's output, so the noise is the same
    // in every run. Its 1000 bytes also match neither length of an Adobe colour table, 768 or 772.
    std::mt19937 random(20240611);
    TBytes noise(1000);
    for (uint8_t& b : noise) b = uint8_t(random());

    TBytes riffCutInData = RiffPalette(kThree);
    // Takes away the last colour's blue and flags, while the sizes in the file still claim all 36
    // bytes.
    riffCutInData.resize(riffCutInData.size() - 2);
    TBytes riffHugeChunk = RiffPalette(kThree);
    // With a size of 0xFFFFFFFF, a bounds check that added it to an offset in 32 bits would wrap
    // round and let the chunk pass.
    riffHugeChunk[16] = riffHugeChunk[17] = riffHugeChunk[18] = riffHugeChunk[19] = 0xFF;  // the data chunk's size
    TBytes riffCountPastData = RiffPalette(kThree);
    // Four colours need 4 + 16 = 20 bytes but the chunk holds 16, so the chunk fits the file and
    // only the count disagrees with it.
    riffCountPastData[22] = 4;  // the count of colours
    TBytes riffNoData = RiffPalette(kThree);
    // The sizes stay right, so the reader can step over this chunk to the end of the file and must
    // then report that no data chunk was found.
    riffNoData[12] = 'D';  // "Data" is another chunk
    TBytes wave = RiffPalette(kThree);
    // The form type becomes "WAL ", which stands for any RIFF file whose type is not "PAL ".
    wave[8] = 'W';

    TBytes pngHugeChunk = Png(kThree);
    pngHugeChunk[8] = pngHugeChunk[9] = pngHugeChunk[10] = pngHugeChunk[11] = 0xFF;  // IHDR's length
    TBytes pngBadCrc = Png(kThree);
    // Turns the first colour's blue from 30 to 31 and leaves the CRC as it was. The result is
    // still a plausible palette, so only checking the CRC can reveal the damage.
    pngBadCrc[33 + 8 + 2] ^= 1;  // a byte of the palette after IHDR's 33 bytes and PLTE's length and type
    TBytes pngCutAfterHeader = Png(kThree);
    // Cuts exactly between chunks. With no IEND seen, the answer must be a cut file and not one
    // without a palette.
    pngCutAfterHeader.resize(8 + 25);
    TBytes pngPaletteOfFour = Png(kThree);
    pngPaletteOfFour.resize(8 + 25);
    // AppendChunk gives these four bytes a correct CRC, so the refusal can only come from the
    // length not being a multiple of 3.
    AppendChunk(pngPaletteOfFour, "PLTE", {1, 2, 3, 4});

    struct Case {
        std::string what;
        TBytes bytes;
        std::string error;
    };
    // The cut RIFF heading passes its length of 10 explicitly, since its size field contains zero
    // bytes at which a plain literal would end.
    const Case cases[] = {
        {"an empty file", {}, "The palette file is empty."},
        {"random bytes", noise, notPalette},
        {"a line of text", Bytes("Hello\n"), notPalette},
        {"GIMP with 300", Bytes("GIMP Palette\n0 0 0\n300 0 0 Too red\n"), line3},
        {"GIMP with a number past any integer", Bytes("GIMP Palette\n0 0 0\n0 99999999999999999999999 0\n"), line3},
        {"GIMP with a negative number", Bytes("GIMP Palette\n0 0 0\n-1 0 0\n"), line3},
        {"GIMP with two numbers", Bytes("GIMP Palette\n0 0 0\n12 34\n"), line3},
        {"GIMP with a number run into a name", Bytes("GIMP Palette\n0 0 0\n1 2 3red\n"), line3},
        {"GIMP with a Name: line among the colours", Bytes("GIMP Palette\n0 0 0\nName: late\n"),
         "Line 3 of the palette is not three numbers from 0 to 255."},
        {"GIMP with no colours", Bytes("GIMP Palette\nName: Empty\n# nothing\n"), noColours},
        {"JASC of another version", Bytes("JASC-PAL\n0200\n1\n0 0 0\n"),
         "Line 2 of the palette is not the JASC version 0100."},
        {"JASC without a count", Bytes("JASC-PAL\n0100\n"), "Line 3 of the palette is not a count of colours."},
        {"JASC with a count that is no number", Bytes("JASC-PAL\n0100\nthree\n"),
         "Line 3 of the palette is not a count of colours."},
        {"JASC with fewer colours than its count", Bytes("JASC-PAL\n0100\n3\n0 0 0\n"),
         "The palette ends after 1 of its 3 colours."},
        {"JASC with a count of 0", Bytes("JASC-PAL\n0100\n0\n"), noColours},
        {"JASC with four numbers on a line", Bytes("JASC-PAL\n0100\n2\n0 0 0\n1 2 3 4\n"),
         "Line 5 of the palette is not three numbers from 0 to 255."},
        {"JASC with 256", Bytes("JASC-PAL\n0100\n1\n0 256 0\n"),
         "Line 4 of the palette is not three numbers from 0 to 255."},
        {"RIFF cut inside its data chunk", riffCutInData, riffCut},
        {"RIFF cut inside its heading", Bytes(std::string_view("RIFF\x10\0\0\0PA", 10)), riffCut},
        {"RIFF whose chunk claims 4 GiB", riffHugeChunk, riffCut},
        {"RIFF whose count runs past its data", riffCountPastData, riffCut},
        {"RIFF without a data chunk", riffNoData, "The RIFF palette has no data chunk."},
        {"RIFF of another version", RiffPalette(kThree, false, 0x0200), "The RIFF palette's version is not 3.0."},
        {"RIFF of no colours", RiffPalette({}), noColours},
        {"RIFF that is a sound", wave, "This RIFF file is not a palette."},
        {"Adobe colour table with a count of 0", AdobeTable(kThree, true, 0), noColours},
        {"PNG without a palette", Png({}), "This PNG has no palette."},
        {"PNG whose first chunk claims 4 GiB", pngHugeChunk, pngCut},
        {"PNG ending after its header", pngCutAfterHeader, pngCut},
        {"PNG whose palette fails its CRC", pngBadCrc, "This PNG's palette is damaged."},
        {"PNG whose palette is not whole colours", pngPaletteOfFour, "This PNG's palette is damaged."},
    };
    for (const auto& tc : cases) {
        const TPaletteRead read = ReadPaletteFile(tc.bytes);
        EXPECT_EQ(read.Error, tc.error) << tc.what;
        EXPECT_TRUE(read.Colours.empty()) << tc.what;
    }
}

// Every prefix of a binary palette, each in a buffer of its own size so that the
// sanitizer sees any read past it: refused while the palette is not wholly in it, read
// once it is (a PNG needs nothing after PLTE's CRC).
TEST(PaletteFiles, EveryCutBinaryFileIsRefusedUntilItsPaletteIsWhole) {
    struct Case {
        std::string what;
        TBytes file;
        size_t whole;  // the bytes up to the end of the palette
    };
    // The note chunk is included so that the cuts also fall inside a skipped chunk and just before
    // its pad byte.
    const TBytes riff = RiffPalette(kThree, true);
    const Case cases[] = {
        {"RIFF", riff, riff.size()},
        {"PNG", Png(kThree), 8 + 25 + 12 + 9},  // the signature, IHDR, PLTE of three colours
    };
    for (const auto& tc : cases) {
        // Runs up to and including the full size, so the uncut file is tried as well. For RIFF
        // that is the one size that reads; for the PNG every size from 54 to 91 does.
        for (size_t size = 0; size <= tc.file.size(); ++size) {
            const TBytes cut(tc.file.begin(), tc.file.begin() + ptrdiff_t(size));
            const TPaletteRead read = ReadPaletteFile(cut);
            if (size < tc.whole) {
                // Asks only for some error, because the fitting sentence changes with the place of
                // the cut: at size 0 the file is empty, later it is cut short.
                EXPECT_NE(read.Error, "") << tc.what << " of " << size << " bytes";
                EXPECT_TRUE(read.Colours.empty()) << tc.what << " of " << size << " bytes";
            } else {
                EXPECT_EQ(read.Error, "") << tc.what << " of " << size << " bytes";
                EXPECT_EQ(read.Colours, kThree) << tc.what << " of " << size << " bytes";
            }
        }
    }
}

TEST(PaletteColours, BytesDecodeToColours) {
    struct Case {
        TColourFormat format;
        TBytes bytes;
        // An upper limit, not a promise: 7 bytes of RGB with a count of 9 give two colours and the
        // odd byte is dropped. SIZE_MAX asks for all there are, and would wrap if multiplied by
        // the bytes per colour.
        size_t count;
        TColours colours;
    };
    const uint32_t red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255), white = Rgb(255, 255, 255);
    // Red 1, green 2, blue 3: 0x0C41 in BGR555 and 0x0642 in the Mega Drive's word.
    const uint32_t bgr555Small = Rgb(8, 16, 24), md9Small = Rgb(36, 73, 109);
    // Five-bit channels widen by repeating their top bits, so 16 becomes 0x84 and 31 becomes 255.
    // Mega Drive levels are sevenths of 255, rounded: 2 gives 72.86, so 73. Bits outside the
    // channels are ignored: 0x801F is still red, and 0xF111 is black.
    const Case cases[] = {
        {TColourFormat::Rgb888,
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70},
         9,
         {Rgb(0x10, 0x20, 0x30), Rgb(0x40, 0x50, 0x60)}},
        {TColourFormat::Rgb888, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 1, {Rgb(0x10, 0x20, 0x30)}},
        {TColourFormat::Bgr888, {0x10, 0x20, 0x30}, 1, {Rgb(0x30, 0x20, 0x10)}},
        {TColourFormat::Bgr888, {0x10, 0x20}, 1, {}},
        {TColourFormat::Bgr555Le,
         {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F, 0xFF, 0xFF, 0x10, 0x42, 0x41, 0x0C, 0x1F},
         SIZE_MAX,
         {red, green, blue, white, white, Rgb(0x84, 0x84, 0x84), bgr555Small}},
        {TColourFormat::Bgr555Be, {0x00, 0x1F, 0x80, 0x1F, 0x0C, 0x41, 0x7C, 0x00}, 3, {red, red, bgr555Small}},
        {TColourFormat::Md9Be,
         {0x0E, 0xEE, 0x00, 0x0E, 0x00, 0xE0, 0x0E, 0x00, 0x06, 0x42, 0xF1, 0x11},
         6,
         {white, red, green, blue, md9Small, Rgb(0, 0, 0)}},
        // Red at each of its eight levels.
        {TColourFormat::Md9Be,
         {0, 0, 0, 2, 0, 4, 0, 6, 0, 8, 0, 10, 0, 12, 0, 14},
         8,
         {Rgb(0, 0, 0), Rgb(36, 0, 0), Rgb(73, 0, 0), Rgb(109, 0, 0), Rgb(146, 0, 0), Rgb(182, 0, 0), Rgb(219, 0, 0),
          red}},
        {TColourFormat::Md9Le, {0xEE, 0x0E, 0x42, 0x06, 0x0E}, 5, {white, md9Small}},
        {TColourFormat::Md9Le, {0xEE, 0x0E}, 0, {}},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(DecodeColours(tc.bytes, tc.format, tc.count), tc.colours) << ColourFormatName(tc.format);
    }
}

TEST(PaletteColours, FormatsHaveTheirSizesAndDistinctNames) {
    // Entry i belongs to kColourFormats[i], so a format added there needs its size added here in
    // the same place, or the loop would index past this array.
    const int sizes[] = {3, 3, 2, 2, 2, 2};
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(kColourFormats); ++i) {
        const TColourFormat format = kColourFormats[i];
        EXPECT_EQ(BytesPerColour(format), sizes[i]) << ColourFormatName(format);
        EXPECT_NE(std::string(ColourFormatName(format)), "");
        // Compares with the names met so far, which over the whole loop covers each pair once. The
        // std::string on the left makes it a comparison of characters.
        for (const auto& name : names) EXPECT_NE(name, ColourFormatName(format));
        names.push_back(ColourFormatName(format));
    }
}

TEST(PaletteColours, ColourTextIsHashAndUpperCaseHex) {
    // The cases cover leading zeros, which must be kept to give six digits, and an alpha of 0,
    // which must not show in the text.
    const std::pair<uint32_t, std::string> cases[] = {
        {0xFF000000, "#000000"}, {0xFFABCDEF, "#ABCDEF"}, {0xFF0A0B0C, "#0A0B0C"}, {0x00123456, "#123456"}};
    for (const auto& [colour, text] : cases) EXPECT_EQ(ColourText(colour), text);
}

TEST(PaletteBuiltIn, EveryPaletteHasTwoToTheBitsOpaqueColours) {
    for (const TBuiltInPalette which : kBuiltInPalettes) {
        // Goes one step beyond each end of 1..8 to show that the width is clamped: 0 gives 2
        // colours as 1 does, and 9 gives 256 as 8 does.
        for (int bits = 0; bits <= 9; ++bits) {
            // Both colours are passed with alpha 0, so the opaque results checked below cannot
            // simply be copied from the arguments.
            const TColours colours = BuiltInPalette(which, bits, 0x00102030, 0x00405060);
            const int shown = bits < 1 ? 1 : bits > 8 ? 8 : bits;  // taken into 1..8
            EXPECT_EQ(colours.size(), size_t(1) << shown) << BuiltInPaletteName(which) << " at " << bits << " bits";
            for (const uint32_t c : colours) EXPECT_EQ(c >> 24, 0xFFu) << BuiltInPaletteName(which);
        }
    }
}

TEST(PaletteBuiltIn, GreysRunFromClearToSetRounded) {
    struct Case {
        int bits;
        uint32_t clear, set;
        TColours colours;
    };
    // Entry i lies i / (n - 1) of the way from clear to set, for each channel by itself. The
    // white-to-black case makes the channels fall, where an unsigned difference would wrap. In the
    // last case blue moves by whole steps while red's thirds, 0.33 and 0.67, round to 0 and 1.
    const Case cases[] = {
        {1, 0xFF123456, 0xFFABCDEF, {0xFF123456, 0xFFABCDEF}},
        {1, 0x00123456, 0x00ABCDEF, {0xFF123456, 0xFFABCDEF}},
        {2, Rgb(0, 0, 0), Rgb(255, 255, 255), {Rgb(0, 0, 0), Rgb(85, 85, 85), Rgb(170, 170, 170), Rgb(255, 255, 255)}},
        {2, Rgb(255, 255, 255), Rgb(0, 0, 0), {Rgb(255, 255, 255), Rgb(170, 170, 170), Rgb(85, 85, 85), Rgb(0, 0, 0)}},
        {2, Rgb(0x10, 0x20, 0x30), Rgb(0x40, 0x50, 0x60),
         {Rgb(0x10, 0x20, 0x30), Rgb(0x20, 0x30, 0x40), Rgb(0x30, 0x40, 0x50), Rgb(0x40, 0x50, 0x60)}},
        // Thirds of 1, 2 and 3 rounded to the nearest.
        {2, Rgb(0, 0, 0), Rgb(1, 2, 3), {Rgb(0, 0, 0), Rgb(0, 1, 1), Rgb(1, 1, 2), Rgb(1, 2, 3)}},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(BuiltInPalette(TBuiltInPalette::Greys, tc.bits, tc.clear, tc.set), tc.colours) << tc.bits << " bits";
    }
    // With 256 entries from 0 to 255 each step is exactly 1, so the index itself is the expected
    // grey.
    const TColours all = BuiltInPalette(TBuiltInPalette::Greys, 8, Rgb(0, 0, 0), Rgb(255, 255, 255));
    for (uint32_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], Rgb(i, i, i));
}

TEST(PaletteBuiltIn, GameBoyGreensLightestFirstPaddedWithBlack) {
    const TColours greens = {Rgb(0x9B, 0xBC, 0x0F), Rgb(0x8B, 0xAC, 0x0F), Rgb(0x30, 0x62, 0x30),
                             Rgb(0x0F, 0x38, 0x0F)};
    EXPECT_EQ(BuiltInPalette(TBuiltInPalette::GameBoy, 2, 0, 0), greens);
    // One bit takes the first two greens, not the lightest and the darkest.
    EXPECT_EQ(BuiltInPalette(TBuiltInPalette::GameBoy, 1, 0, 0), TColours(greens.begin(), greens.begin() + 2));
    TColours padded = greens;
    padded.resize(8, Rgb(0, 0, 0));
    EXPECT_EQ(BuiltInPalette(TBuiltInPalette::GameBoy, 3, 0, 0), padded);
}

// The RGBI rule: bit 2 red, 1 green, 0 blue at 0xAA, bit 3 adding 0x55 to each; colour 6
// has its green at 0x55, brown.
TColours Rgbi() {
    TColours colours;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t bright = i & 8 ? 0x55 : 0;
        // Colour 6 would be 0xAA, 0xAA, 0 by the rule, and only its green is lowered. Its bright
        // partner 14 keeps the rule and has green at 0xFF. Since 0xAA + 0x55 is 0xFF, no channel
        // can overflow.
        const uint32_t green = i == 6 ? 0x55 : (i & 2 ? 0xAA : 0) + bright;
        colours.push_back(Rgb((i & 4 ? 0xAA : 0) + bright, green, (i & 1 ? 0xAA : 0) + bright));
    }
    return colours;
}

TEST(PaletteBuiltIn, CgaAndEgaAreTheSixteenRgbiColours) {
    const TColours rgbi = Rgbi();
    // Checks the helper's one exception by a written-out value, since the comparisons below trust
    // it for all sixteen colours.
    EXPECT_EQ(rgbi[6], Rgb(0xAA, 0x55, 0x00));
    for (const TBuiltInPalette which : {TBuiltInPalette::Cga, TBuiltInPalette::Ega, TBuiltInPalette::Vga}) {
        EXPECT_EQ(BuiltInPalette(which, 4, 0, 0), rgbi) << BuiltInPaletteName(which);
        // A narrower palette is the start of the wider one: black, blue, green and cyan.
        EXPECT_EQ(BuiltInPalette(which, 2, 0, 0), TColours(rgbi.begin(), rgbi.begin() + 4));
    }
    const TColours cga = BuiltInPalette(TBuiltInPalette::Cga, 8, 0, 0);
    EXPECT_EQ(TColours(cga.begin(), cga.begin() + 16), rgbi);
    // CGA defines 16 colours, so the other 240 entries of an 8-bit palette must be black.
    for (size_t i = 16; i < cga.size(); ++i) EXPECT_EQ(cga[i], Rgb(0, 0, 0)) << i;
}

TEST(PaletteBuiltIn, VgaIsTheDefaultMode13hPalette) {
    const TColours vga = BuiltInPalette(TBuiltInPalette::Vga, 8, 0, 0);
    // Stops the test on a wrong size, because the lines below index up to 255.
    ASSERT_EQ(vga.size(), 256u);
    EXPECT_EQ(TColours(vga.begin(), vga.begin() + 16), Rgbi());
    EXPECT_EQ(vga[0], Rgb(0, 0, 0));
    EXPECT_EQ(vga[15], Rgb(255, 255, 255));
    // 16..31: a ramp of greys from black to white.
    EXPECT_EQ(vga[16], Rgb(0, 0, 0));
    EXPECT_EQ(vga[31], Rgb(255, 255, 255));
    for (size_t i = 16; i < 32; ++i) {
        EXPECT_EQ(vga[i] & 0xFF, (vga[i] >> 8) & 0xFF) << i;
        EXPECT_EQ(vga[i] & 0xFF, (vga[i] >> 16) & 0xFF) << i;
        // Entry 16 is left out because the one before it is the white of entry 15, which black
        // cannot exceed.
        if (i > 16) {
            EXPECT_GT(vga[i] & 0xFF, vga[i - 1] & 0xFF) << i;
        }
    }
    // The first circle of hues: blue, magenta, red, yellow, green and cyan 4 apart.
    const std::pair<size_t, uint32_t> entries[] = {
        {32, Rgb(0, 0, 255)},   {36, Rgb(255, 0, 255)}, {40, Rgb(255, 0, 0)},       {44, Rgb(255, 255, 0)},
        {48, Rgb(0, 255, 0)},   {52, Rgb(0, 255, 255)}, {56, Rgb(0x7D, 0x7D, 0xFF)}, {80, Rgb(0xB6, 0xB6, 0xFF)},
        {104, Rgb(0, 0, 0x71)}, {176, Rgb(0, 0, 0x41)}, {224, Rgb(0x2D, 0x2D, 0x41)},
    };
    // Compared as text so that a failure prints hex colours. The text leaves out the alpha, which
    // the test of opaque colours checks for every entry.
    for (const auto& [index, colour] : entries) EXPECT_EQ(ColourText(vga[index]), ColourText(colour)) << index;
    // Nine circles of 24 hues follow the greys: 32 + 9 * 24 = 248, which leaves the last eight
    // entries black.
    for (size_t i = 248; i < 256; ++i) EXPECT_EQ(vga[i], Rgb(0, 0, 0)) << i;
}

TEST(PaletteBuiltIn, ReversedSwapsEndForEnd) {
    EXPECT_EQ(Reversed({1, 2, 3, 4}), TColours({4, 3, 2, 1}));
    // Reversing the greys must equal swapping clear and set. At two bits the steps are the exact
    // thirds 85 and 170, so rounding plays no part in the comparison.
    EXPECT_EQ(Reversed(BuiltInPalette(TBuiltInPalette::Greys, 2, Rgb(0, 0, 0), Rgb(255, 255, 255))),
              BuiltInPalette(TBuiltInPalette::Greys, 2, Rgb(255, 255, 255), Rgb(0, 0, 0)));
}

}  // namespace
}  // namespace tessarin
