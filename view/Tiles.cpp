// Tile sheets: a picture cut into tiles of a few pixels each way, one after another in
// the file, laid on a sheet some tiles across in the order of a console's hardware.
#include <QMenu>
#include <algorithm>

#include "app/MainWindow.h"
#include "document/HexParse.h"

namespace tessarin {

namespace {

// Asks for a tile sheet's measures in two dialogs, checks them and shows the file as a picture
// that many tiles wide. The menu item leads to Tiles1Click, which hands a complete record to
// SetTiles, and that writes the shared State and refreshes the window. ShowTileHolding works on
// the current layout, scrolling and then panning towards the tile that holds an address.
constexpr const char* kOrderNames[] = {"Rows", "Columns", "8\u00D716 pairs"};

}  // namespace

void TForm1::CreateTileCommands(QMenu* view) {
    Tiles1 = &AddItem(view, "Tiles1", "Tiles...");
    Tiles1->OnClick = [this](TMenuItem&) { Tiles1Click(); };
}

void TForm1::Tiles1Click() {
    auto& s = State;
    const auto& t = s.Tiles;
    const auto answer = Application().Dialogs().InputFields(
        this, "Tiles",
        {"Tile width in pixels (8, 16, ... 64; empty for no tiles):", "Tile height in pixels (1 to 64):",
         "Tiles across (1 to 256):", "Bytes of a tile (empty: its rows, a row stride each):"},
        {std::to_string(t.Width), std::to_string(t.Height), std::to_string(t.Across),
         t.Bytes > 0 ? std::to_string(t.Bytes) : ""});
    if (!answer || answer->size() != 4) return;
    // A blank width turns the sheet off: the default record has On false.
    if ((*answer)[0].find_first_not_of(' ') == std::string::npos) return SetTiles({});
    const auto width = ParseTypedCount((*answer)[0]), height = ParseTypedCount((*answer)[1]);
    const auto across = ParseTypedCount((*answer)[2]);
    // Blank is kept apart from a typed 0: blank stores 0, meaning the tile's own rows, while a
    // typed 0 is refused below.
    const bool noBytes = (*answer)[3].find_first_not_of(' ') == std::string::npos;
    const auto bytes = noBytes ? std::optional<int64_t>(0) : ParseTypedCount((*answer)[3]);
    if (!width || *width < 8 || *width > 64 || *width % 8 != 0 || !height || *height < 1 || *height > 64 || !across ||
        *across < 1 || *across > 256 || !bytes || *bytes > (1 << 20) || (!noBytes && *bytes == 0)) {
        ShowStop("Invalid tiles: a width of 8 to 64 pixels in steps of 8, a height of 1 to 64 pixels, 1 to 256 "
                 "tiles across and, if given, 1 to 1048576 bytes a tile (decimal, or hexadecimal after 0x).",
                 "Error");
        return;
    }
    const auto order = Application().Dialogs().ChooseOne(this, "Tiles", "Tile order:",
                                                         {std::begin(kOrderNames), std::end(kOrderNames)},
                                                         int(t.Order));
    // The choice is an index into kOrderNames and is cast straight to TTileOrder, so both must
    // list the orders alike.
    if (!order || *order < 0 || *order > 2) return;
    SetTiles({true, int(*width), int(*height), int(*across), *bytes, TTileOrder(*order)});
}

void TForm1::SetTiles(const TViewerState::TTileSettings& tiles) {
    auto& s = State;
    if (!tiles.On) {
        if (s.Tiles.On) SetPictureWidth(0);
        return;
    }
    // A tile's row must fit in the stride from one row to the next.
    const bool vertical = s.VerticalBytes && s.PixelFormat == TPixelFormat::OneBit;
    // A vertical byte is one pixel wide, so 8 pixels take 8 bytes; otherwise 8 pixels at 4 bits
    // take 4.
    const int rowBytes = vertical ? tiles.Width : tiles.Width * PixelBitsOf(s.PixelFormat) / 8;
    const int stride = std::max(s.RowStride, rowBytes);
    s.Tiles = tiles;
    SetPictureWidth(tiles.Across * rowBytes, true);
    // Set after SetPictureWidth, which can raise the stride to suit the whole picture; a sheet
    // needs only a tile row's stride.
    s.RowStride = stride;
    ResizeReaction();
    ScrollBar().SetPosition(s.ColumnOffsets[size_t(s.CurrentColumn)]);
    RepaintNow();
    UpdateStatusBar();
}

void TForm1::ShowTileHolding(int64_t address) {
    const TGridGeometry g = Geometry();
    const TPictureLayout& layout = g.Layout();
    // The block of tile rows that holds it, in the blocks' phase, on top.
    const int64_t step = g.BytesPerRow(), top = layout.StepStart(State.CurrentColumn, 0);
    const int64_t d = address - top;
    // Division rounded down, so that an address above the top moves up a whole block: with a step
    // of 256, d = -1 gives -1 and d = -257 gives -2.
    const int64_t blocks = d >= 0 ? d / step : -((-d + step - 1) / step);
    ScrollBar().SetPosition(g.ScrollPositionOf(top + blocks * step));
    // Its tile column in view.
    const TGridGeometry shown = Geometry();
    const int64_t tileInBlock =
        (address - shown.Layout().StepStart(State.CurrentColumn, 0)) / layout.Shape().TileBytes;
    // In the other orders tiles run down a block before across: with two tile rows a block, tile 5
    // is in column 2.
    const int column = layout.Shape().Order == TTileOrder::Rows ? int(tileInBlock)
                                                                : int(tileInBlock / layout.BlockTileRows());
    if (column >= 0 && column < layout.Shape().TilesAcross) {
        const int rowBytes = layout.TileRowBytes();
        PanToShow(layout.PlaceOf(State.CurrentColumn, column * rowBytes + rowBytes - 1));
        // The tile's left edge comes last, so it wins where the view is narrower than the tile.
        PanToShow(layout.PlaceOf(State.CurrentColumn, column * rowBytes));
    }
}

}  // namespace tessarin
