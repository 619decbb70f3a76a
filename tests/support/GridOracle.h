#pragma once
// The grid as the program's rules describe it, worked out here from the state alone:
// the tests' one independent model of where cells, lines, labels and the frame lie and
// which bit each cell shows. It deliberately shares no code with the program's grid
// geometry or cell mapping, so a fault there cannot hide itself in the tests.
#include <cstdint>
#include <vector>

#include "view/CellMapping.h"
#include "view/ViewerState.h"

namespace tessarin::test {

struct GridOracle {
    int offsetWidth, cellWidth, rowHeight, byteWidth, clientHeight;
    int64_t stride;  // bytes from one row to the next
    int64_t fileSize;
    std::array<int64_t, kMaxColumns> offsets;
    bool ascend, mirror, playfield;
    bool lowBitFirst = false;  // every byte's bit 0 leftmost, on top of the other orders

    GridOracle(const TViewerState& s, bool ascend_, bool mirror_, bool playfield_, int clientHeight_)
        : offsetWidth(s.OffsetWidth),
          cellWidth(s.CellWidth),
          rowHeight(s.RowHeight),
          byteWidth(s.ByteWidth),
          clientHeight(clientHeight_),
          stride(s.RowStride),
          fileSize(s.FileSize),
          offsets(s.ColumnOffsets),
          ascend(ascend_),
          mirror(mirror_),
          playfield(playfield_) {}

    // Grid lines are one pixel wide; rows lower than 4 pixels have none.
    int Line() const { return rowHeight < 4 ? 0 : 1; }
    int Pitch() const { return cellWidth + Line(); }
    int PageRows() const { return clientHeight / rowHeight; }
    // Cell k of row r: x from CellLeft(k) to CellLeft(k) + cellWidth, y from RowTop(r)
    // to the next row's line.
    int CellLeft(int k) const { return offsetWidth + k * Pitch() + Line(); }
    int RowTop(int r) const { return r * rowHeight + Line(); }
    TRect CellRect(int k, int r) const { return {CellLeft(k), RowTop(r), CellLeft(k) + cellWidth, (r + 1) * rowHeight}; }
    // The vertical line right of the last cell.
    int GridRight() const { return offsetWidth + 8 * byteWidth * Pitch(); }
    // Rows from one label to the next: as few as leave the 11 pixel rows of label text.
    int LabelEvery() const {
        int k = 1;
        while (k * rowHeight - Line() < 11) ++k;
        return k;
    }
    // Whether row r of the current column's display position p carries a label.
    bool Labelled(int p, int r) const { return (Address(p, r) / stride) % LabelEvery() == 0; }
    // Display position of the framed column, 0 when the current column is leftmost (no frame).
    int FramedPosition(int currentColumn) const { return mirror ? byteWidth - 1 - currentColumn : currentColumn; }
    // The frame's outer edges, right exclusive.
    int FrameLeft(int p) const { return offsetWidth + p * 8 * Pitch(); }
    int FrameRight(int p) const { return FrameLeft(p) + 8 * (cellWidth + Line()) + Line(); }

    int Column(int p) const { return mirror ? byteWidth - 1 - p : p; }
    int64_t Address(int p, int r) const {
        const int64_t offset = offsets[size_t(Column(p))];
        const int64_t a = ascend ? offset + r * stride : fileSize - 1 - offset - r * stride;
        return ((a % fileSize) + fileSize) % fileSize;
    }
    uint8_t Mask(int p, int i) const {
        const int c = Column(p);
        const bool reversed = (mirror != (playfield && c != 1 && c != 4)) != lowBitFirst;
        return reversed ? uint8_t(1u << i) : uint8_t(0x80u >> i);
    }
    bool BitSet(const std::vector<uint8_t>& bytes, int p, int i, int r) const {
        return (bytes[size_t(Address(p, r))] & Mask(p, i)) != 0;
    }
};

}  // namespace tessarin::test
