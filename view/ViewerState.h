#pragma once
// The one record of state the main window works on: the file image, the view
// settings that decide how bytes become cells, the six column offsets and the
// state of a mouse stroke. Plain data; the window owns the only instance.
#include <array>
#include <cstdint>
#include <string>

#include "storage/FileImage.h"
#include "storage/ChangedBlocks.h"
#include "view/PixelFormat.h"

namespace tessarin {

// Byte columns side by side at most; the state keeps offsets for more columns, the
// planes of formats of up to eight bits a pixel.
constexpr int kMaxByteWidth = 6;
constexpr int kMaxColumns = 8;
constexpr int kMaxRowStride = 65536;
constexpr int kMaxPictureWidth = 4096;
// The row pitches of the zoom levels, smallest first; kActualSize is the grid at 100 %.
// The cell width is the row pitch, doubled while stretched.
constexpr std::array<int, 11> kZoomRowPitches = {1, 2, 3, 4, 6, 8, 12, 16, 24, 36, 48};
constexpr int kActualSize = 6;

struct TViewerState {
    // File image: a small file read whole, a large one read where it is needed (see
    // TFileImage: whatever reads bytes through Data() makes sure of them first). LoadFile
    // gives FileSize once the file is open; ClearFile empties both, and a file of no
    // bytes loads as none.
    TFileImage Bytes;
    int64_t FileSize = 0;
    // A file is loaded: its grid is shown and the commands work on it.
    bool Loaded() const { return FileSize > 0; }
    TChangedBlocks ChangedBlocks;  // edited since loading or the last save

    // View settings.
    int ByteWidth = 1;      // 1..6 byte columns side by side
    int RowHeight = 12;     // pixel pitch of a grid row
    int CellWidth = 12;     // 24 while stretched
    int OffsetWidth = 0;    // pixel width of the label column
    int RowStride = 1;      // bytes from one row to the next, 1..kMaxRowStride
    // Records: RecordSize bytes each after a header of RecordHeader bytes; none at 0.
    int64_t RecordHeader = 0;
    int64_t RecordSize = 0;
    int ZoomLevel = kActualSize;  // index into kZoomRowPitches
    std::string OffsetFormat;  // "%4.4x", "%8.8x", or more digits from 4 GiB on (OffsetDigits)
    std::array<int64_t, kMaxColumns> ColumnOffsets{};  // scroll-bar units, never wrapped
    int CurrentColumn = 0;

    // Picture width: one picture of this many bytes across instead of byte columns; 0
    // for byte columns. While it is set the columns stand aside in ColumnsAside, and
    // column 0 (the only one) carries the picture's offset.
    int PictureWidth = 0;
    struct TColumnsAside {
        int ByteWidth = 1, CurrentColumn = 0;
        std::array<int64_t, kMaxColumns> Offsets{};
        int64_t PictureOffset = 0;     // the picture's offset when they were put aside
        int RowStride = 1;             // the stride before the picture width raised it
        int RaisedStride = 0;          // the stride it raised it to; 0 when it did not
    } ColumnsAside;
    // Byte places of the picture panned out of view on the left.
    int PanBytes = 0;
    // The file map's width in pixels, between the grid and the scroll bar; 0 while hidden.
    int MapWidth = 0;

    // Pixels: how many bits make one and where they lie. Planar formats show ByteWidth
    // (a multiple of the planes) columns, a picture width one column a plane.
    TPixelFormat PixelFormat = TPixelFormat::OneBit;
    // Vertical bytes (one bit a pixel): a byte is 8 pixels down, bit 0 on top, or bit 7
    // with TopBitFirst; a row of bytes is a page.
    bool VerticalBytes = false, TopBitFirst = false;
    // A sheet of tiles, shown as a picture TilesAcross tiles wide while On.
    struct TTileSettings {
        bool On = false;
        int Width = 8, Height = 8, Across = 16;  // pixels, pixels, tiles
        int64_t Bytes = 0;                       // bytes of a tile; 0: its rows, a stride each
        TTileOrder Order = TTileOrder::Rows;
        friend bool operator==(const TTileSettings&, const TTileSettings&) = default;
    } Tiles;
    bool LowBitsFirst = false;  // packed pixels from the low bits (GBA, DS)
    int ChosenColour = 1;       // the value a left stroke paints above one bit a pixel

    // Mouse stroke.
    bool StrokeSets = true;
    int LastCellX = -1;
    int LastRow = -1;
    // The screen cell of the stroke's last pointer sample, on the grid or off it: the
    // next sample edits the cells on the line between them too.
    bool StrokeHasSample = false;
    int SampleK = 0;
    int SampleRow = 0;
};

}  // namespace tessarin
