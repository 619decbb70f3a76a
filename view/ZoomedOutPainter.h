#pragma once
// Zoomed out, where the lines are gone and cells touch, a paint lays the grid row after
// row, label column and cells together, so that the image is written in order as a
// fill writes it. Cells come from per-byte pixel tables (bit planes from their own
// kernels, view/PlanarRows), labels from blocks kept by address.
#include <QFont>
#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "view/BytePixels.h"
#include "view/GridGeometry.h"
#include "view/HelperThread.h"

namespace tessarin {

// The colour of every pixel value (2^bits of them), and the labels' background.
struct TTouchingColours {
    std::span<const QRgb> Palette;
    QRgb Label = 0;
};

// Label blocks of recent paints, found by their address: a label keeps its address
// while it scrolls, so most labels of a frame are found, not drawn. Emptied only before
// a paint, when the style changed or there is no room for the paint's labels.
class TLabelBlocks {
public:
    // How every block looks: its font and colours, size, and the text's place in it.
    struct TStyle {
        QFont Font;
        QRgb Text = 0, Brush = 0;
        int Width = 0, Height = 0, X = 0, Y = 0;
        std::string Format;
        bool operator==(const TStyle&) const = default;
    };

    // Before a paint of about `labels` labels in `style`.
    void Prepare(const TStyle& style, int labels);
    // The block of the label for `address`, Width x Height pixels, rows Width apart;
    // valid until the next Prepare. Drawn through the canvas (font and brush set to
    // the style's) when not kept.
    const QRgb* Find(TCanvas& canvas, int64_t address);

private:
    struct TSlot {
        int64_t Address = -1;  // -1: free
        uint32_t Block = 0;
    };
    size_t BlockPixels() const { return size_t(style_.Width) * size_t(style_.Height); }

    TStyle style_;
    size_t capacity_ = 0, count_ = 0;          // blocks the pixels have room for, and hold
    std::vector<QRgb> pixels_;                 // capacity_ blocks one after another
    std::vector<TSlot> slots_;                 // open addressing, twice capacity_ rounded up to a power of two
    std::vector<std::vector<QRgb>> overflow_;  // blocks past the room, until the next Prepare
};

class TZoomedOutPainter {
public:
    // Pixels of cells from which a paint of one byte a pixel in cells of one pixel lays
    // some of its rows on a helper thread. Waking it and waiting for it took about 20 us,
    // what half of some 128 K such pixels take: smaller paints stay on one thread.
    static constexpr int64_t kHelpedPixels = 256 * 1024;

    // Draws the labels of every row and the cells of the rows that lie wholly on the
    // image, and returns how many rows from the top had their cells drawn. Returns 0
    // and draws nothing when the grid has lines, has no row wholly on the image, or has
    // no label column; for vertical bytes; and for tiles any of whose bytes in view
    // would wrap round the file's ends. Only the byte places in view are drawn. Labels are
    // drawn in `font` in the window text colour, for the rows of column `labelColumn`.
    int Paint(TCanvas& canvas, const TGridGeometry& g, const uint8_t* bytes, int labelColumn,
              const std::string& offsetFormat, const QFont& font, TTouchingColours colours);

private:
    std::array<TBytePixels, kMaxColumns> tables_;
    std::array<uint64_t, 256> spread_{};  // planes: a byte's cells' bits, one a byte
    std::array<uint8_t, 8> spreadMasks_{};
    std::vector<uint8_t> gathered_;       // bytes of columns that wrap round the file's end
    std::vector<ptrdiff_t> rowOffsets_;   // tiles: each row's place from row 0's
    std::vector<const QRgb*> labelRows_;  // each pixel row's label pixels
    std::vector<QRgb> blankLabel_;        // a row without a label
    TLabelBlocks labels_;
    THelperThread helper_;  // lays rows of large paints of one byte a pixel
};

}  // namespace tessarin
