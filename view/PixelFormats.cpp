// Pixel formats: one bit a cell, bit planes in consecutive columns, or pixels packed
// into each byte.
#include <QMenu>
#include <algorithm>

#include "app/MainWindow.h"
#include "document/MessageText.h"
#include "storage/FileRoutines.h"
#include "view/FormatText.h"

namespace tessarin {

// Builds the pixel format menu and carries out what is picked there: one of the plain formats, a
// bit order flag, a preset or a format file. A file's text and a preset's text both go through
// ApplyFormatText to ApplyFormat, which sets the flags, lets SetPixelFormat fit the columns to the
// planes, then lays out tiles and plane distances. All of it works on the shared State and on menu
// items created here, so the menu must exist before a format is set.
void TForm1::CreatePixelFormatCommands(QMenu* view) {
    QMenu* formats = AddMenu("Pixel format", view);
    for (size_t i = 0; i < kPixelFormats.size(); ++i) {
        const TPixelFormatInfo& info = kPixelFormats[i];
        TMenuItem& item = AddItem(formats, std::string("Format_") + info.Name, info.Caption);
        // The tag is the index in kPixelFormats and is cast straight back to TPixelFormat on a
        // click, so that table must keep the order of the enum.
        item.Tag = int(i);
        item.SetRadioGroup(&formatGroup_);
        item.OnClick = [this](TMenuItem& sender) { SetPixelFormat(TPixelFormat(sender.Tag)); };
        PixelFormatItems[i] = &item;
    }
    PixelFormatItems[0]->SetChecked(true);
    formats->addSeparator();
    LowBitsFirst1 = &AddItem(formats, "LowBitsFirst1", "Low bits first");
    VerticalBytes1 = &AddItem(formats, "VerticalBytes1", "Vertical bytes");
    TopBitFirst1 = &AddItem(formats, "TopBitFirst1", "Top bit first");
    // The item's check is flipped first and the flag copied from it, so the two agree after each
    // click.
    const auto flag = [this](TMenuItem* item, bool TViewerState::*field) {
        item->SetCheckable();
        item->OnClick = [this, field](TMenuItem& sender) {
            sender.SetChecked(!sender.Checked());
            State.*field = sender.Checked();
            ResizeReaction();
            RepaintNow();
            UpdateStatusBar();
        };
    };
    flag(LowBitsFirst1, &TViewerState::LowBitsFirst);
    flag(VerticalBytes1, &TViewerState::VerticalBytes);
    flag(TopBitFirst1, &TViewerState::TopBitFirst);
    formats->addSeparator();
    for (const TFormatPreset& preset : FormatPresets()) {
        TMenuItem& item = AddItem(formats, std::string("Preset_") + preset.Name, preset.Caption);
        // The preset is captured by reference and read at the click, so the presets must outlive
        // the menu. The empty folder leaves a palette's name as the preset gives it.
        item.OnClick = [this, &preset](TMenuItem&) {
            if (const std::string error = ApplyFormatText(preset.Text, {}); !error.empty()) ShowStop(error);
        };
    }
    FormatFromFile1 = &AddItem(formats, "FormatFromFile1", "Format from file...");
    FormatFromFile1->OnClick = [this](TMenuItem&) { FormatFromFile1Click(); };
}

// Rounds down to whole groups of planes, at least one group: with 3 planes, 10 columns become 9
// and 2 become 3. Planes beyond kMaxByteWidth return early, since the clamp's upper bound would be
// 0, below its lower one.
int TForm1::ColumnsForFormat(int columns) const {
    const int planes = PlanesOf(State.PixelFormat);
    if (State.PictureWidth > 0 || planes > kMaxByteWidth) return planes;
    return std::clamp(columns / planes * planes, planes, kMaxByteWidth / planes * planes);
}

void TForm1::SetPixelFormat(TPixelFormat format) {
    auto& s = State;
    PixelFormatItems[size_t(format)]->SetChecked(true);
    if (format == s.PixelFormat) return;
    // Comes before the format and width change, while State still describes the old columns.
    FrameCurrentColumn(TColor::clBtnFace);
    // Must be set before ColumnsForFormat, which reads the plane count from State.
    s.PixelFormat = format;
    // Planes are columns: as many as the format needs, in whole pictures.
    s.ByteWidth = ColumnsForFormat(s.ByteWidth);
    if (s.PictureWidth == 0)
        if (auto* item = FindComponent("N" + std::to_string(s.ByteWidth))) item->SetChecked(true);
    // Fewer columns may leave the current one past the end, and it indexes ColumnOffsets below.
    s.CurrentColumn = std::min(s.CurrentColumn, s.ByteWidth - 1);
    // Going from 8 bits to 3 leaves 8 colours, so a chosen colour 200 becomes 7.
    const int colours = 1 << BitsPerPixel(format);
    if (s.ChosenColour >= colours) s.ChosenColour = colours - 1;
    // The playfield's bit orders are those of one-bit byte columns.
    Playfield1->SetEnabled(s.PictureWidth == 0 && format == TPixelFormat::OneBit);
    VerticalBytes1->SetEnabled(format == TPixelFormat::OneBit);
    ResizeReaction();
    if (s.Loaded()) ScrollBar().SetPosition(s.ColumnOffsets[size_t(s.CurrentColumn)]);
    RepaintNow();
    UpdateSwatches();
    UpdateStatusBar();
}

// Returns an empty string on success, else the message to show. An unsupported plane count returns
// before the palette is loaded or State touched.
std::string TForm1::ApplyFormat(const TFormatDescription& format, const std::string& folder) {
    auto& s = State;
    const int planes = format.Packed ? 1 : std::max<int>(1, int(format.PlaneOffsets.size()));
    TPixelFormat pixels = TPixelFormat::OneBit;
    if (format.Packed) {
        pixels = format.Bits == 2 ? TPixelFormat::Packed2 : format.Bits == 4 ? TPixelFormat::Packed4 : TPixelFormat::Packed8;
    } else {
        switch (planes) {
            case 1: break;
            case 2: pixels = TPixelFormat::Planes2; break;
            case 3: pixels = TPixelFormat::Planes3; break;
            case 4: pixels = TPixelFormat::Planes4; break;
            case 8: pixels = TPixelFormat::Planes8; break;
            default: return "Tessarin shows 1, 2, 3, 4 or 8 bit planes, not " + std::to_string(planes) + ".";
        }
    }
    // The palette first: a file that cannot be read changes nothing.
    if (!format.Palette.empty())
        if (std::string error = LoadPaletteFile(folder.empty() ? format.Palette : folder + "/" + format.Palette);
            !error.empty())
            return error;
    s.LowBitsFirst = format.LowBitsFirst;
    LowBitsFirst1->SetChecked(format.LowBitsFirst);
    s.VerticalBytes = format.Vertical;
    VerticalBytes1->SetChecked(format.Vertical);
    // The flags are set before this call because it repaints.
    SetPixelFormat(pixels);
    const int bits = PixelBitsOf(pixels);
    // Vertical bytes take one byte for each pixel across. Otherwise 8 pixels of 4 bits take 4
    // bytes, and 4 pixels of 1 bit round down to 0, which is raised to 1.
    const int rowBytes = format.Vertical ? std::max(format.TileWidth, 1) : std::max(format.TileWidth * bits / 8, 1);
    if (format.TileWidth > 0) {
        // A sheet as wide as a window holds comfortably: 16 tiles of 8 pixels.
        const int across = std::clamp(128 / format.TileWidth, 1, 16);
        s.RowStride = format.RowStride > 0 ? format.RowStride : rowBytes;
        SetTiles({true, format.TileWidth, format.TileHeight, across, format.TileBytes, format.Order});
    } else {
        if (s.Tiles.On) SetTiles({});
        // Without tiles, a format that gives no stride keeps the current one.
        if (format.RowStride > 0) s.RowStride = format.RowStride;
    }
    if (s.Loaded()) {
        // Plane j lies its own distance from the tile's start, from the lead column on.
        const int lead = Geometry().LeadColumn();
        // Descending offsets run the other way: with the lead column at 100 and a plane distance
        // of 8, the plane lies at 108 ascending and at 92 descending.
        const int64_t along = Ascend1->Checked() ? 1 : -1;
        for (size_t j = 1; j < format.PlaneOffsets.size() && lead + int(j) < kMaxColumns; ++j)
            s.ColumnOffsets[size_t(lead) + j] =
                s.ColumnOffsets[size_t(lead)] + along * format.PlaneOffsets[j];
    }
    // Repeated here because SetPixelFormat returns early for an unchanged format, and strides,
    // tiles and offsets have changed since.
    ResizeReaction();
    if (s.Loaded()) ScrollBar().SetPosition(s.ColumnOffsets[size_t(s.CurrentColumn)]);
    RepaintNow();
    UpdateStatusBar();
    return {};
}

std::string TForm1::ApplyFormatText(std::string_view text, const std::string& folder) {
    const TFormatRead read = ReadFormatText(text);
    if (!read.Ok()) return read.Error;
    return ApplyFormat(read.Format, folder);
}

std::string TForm1::LoadFormatFile(const std::string& name) {
    std::string text, error;
    try {
        TFileReader file(sys_, name);
        const int64_t size = file.Size();
        // More than 65536 bytes is refused before any memory is taken for the text.
        if (size > (64 << 10)) {
            error = "It is too large to be a format file.";
        } else {
            text.resize(size_t(size));
            if (size > 0) file.ReadExact(reinterpret_cast<uint8_t*>(text.data()), text.size());
            file.Close();
        }
    } catch (const EInOutError& e) {
        error = std::string(e.what()) + ".";
    }
    if (error.empty()) {
        // A palette named in the file is looked for beside it: "sets/a.txt" gives the folder
        // "sets", and a bare "a.txt" gives ".".
        const size_t slash = name.find_last_of('/');
        error = ApplyFormatText(text, slash == std::string::npos ? "." : name.substr(0, slash));
    }
    return error.empty() ? error : "The format was not read from " + QuotedPart(name, 200) + ": " + error;
}

void TForm1::FormatFromFile1Click() {
    TFileDialogRequest request;
    request.Filters = {{"Any file (*.*)", {"*"}}};
    if (const auto chosen = Application().Dialogs().OpenFile(this, request))
        if (const std::string error = LoadFormatFile(*chosen); !error.empty()) ShowStop(error);
}

}  // namespace tessarin
