#include "support/ConsoleTiles.h"

namespace tessarin::test {

// The tile's bytes as each console stores one, written from the published layouts.
std::vector<uint8_t> EncodeTile(const std::string& name, const TTile& t) {
    const auto bit = [&](int x, int y, int plane) { return (t[size_t(y)][size_t(x)] >> plane) & 1; };
    // Row y of plane p as one byte, leftmost pixel in bit 7.
    const auto planeRow = [&](int y, int p) {
        int byte = 0;
        for (int x = 0; x < 8; ++x) byte |= bit(x, y, p) << (7 - x);
        return uint8_t(byte);
    };
    std::vector<uint8_t> out;
    if (name == "nes") {  // plane 0's eight rows, then plane 1's
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 8; ++y) out.push_back(planeRow(y, p));
    } else if (name == "gb" || name == "snes2") {  // each row: plane 0, plane 1
        for (int y = 0; y < 8; ++y) out.insert(out.end(), {planeRow(y, 0), planeRow(y, 1)});
    } else if (name == "snes4" || name == "snes8") {  // pairs of planes, interleaved by row, 16 bytes a pair
        for (int pair = 0; pair < (name == "snes4" ? 2 : 4); ++pair)
            for (int y = 0; y < 8; ++y) out.insert(out.end(), {planeRow(y, 2 * pair), planeRow(y, 2 * pair + 1)});
    } else if (name == "sms") {  // each row: planes 0 to 3
        for (int y = 0; y < 8; ++y)
            for (int p = 0; p < 4; ++p) out.push_back(planeRow(y, p));
    } else if (name == "md" || name == "gba4") {  // four bytes a row, two pixels a byte
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; x += 2) {
                const int left = t[size_t(y)][size_t(x)], right = t[size_t(y)][size_t(x + 1)];
                out.push_back(uint8_t(name == "md" ? left << 4 | right : right << 4 | left));
            }
    } else if (name == "gba8") {  // a byte a pixel
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) out.push_back(uint8_t(t[size_t(y)][size_t(x)]));
    }
    return out;
}
std::vector<uint8_t> DrawTileSheet(const std::string& name, int bits, int tiles, TSeededRandom& random) {
    std::vector<uint8_t> sheet;
    const int top = (1 << bits) - 1;
    while (tiles > 0) {
        const TPicture picture = DrawPicture(random);
        const int width = picture.OneBit ? 8 * picture.Width : picture.Width;
        const auto pixel = [&](int x, int y) {
            const uint8_t byte = picture.Bytes[size_t(y) * size_t(picture.Width) + size_t(picture.OneBit ? x / 8 : x)];
            return picture.OneBit ? ((byte >> (7 - x % 8)) & 1) * top : byte >> (8 - bits);
        };
        for (int ty = 0; ty + 8 <= picture.Rows && tiles > 0; ty += 8)
            for (int tx = 0; tx + 8 <= width && tiles > 0; tx += 8, --tiles) {
                TTile t{};
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) t[size_t(y)][size_t(x)] = pixel(tx + x, ty + y);
                const auto bytes = EncodeTile(name, t);
                sheet.insert(sheet.end(), bytes.begin(), bytes.end());
            }
    }
    return sheet;
}

}  // namespace tessarin::test
