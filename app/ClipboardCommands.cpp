// Copy and paste: the bytes of the current column as text for source code, with a
// picture of them alongside, and bytes from such text back into the image.
#include <QMenu>
#include <algorithm>

#include "app/MainWindow.h"
#include "view/BytesInView.h"
#include "document/ByteText.h"
#include "document/HexParse.h"
#include "document/HexText.h"
#include "view/GridPicture.h"

namespace tessarin {

namespace {

// Copy range copies at most this many bytes: a 64 KiB bank is already a million
// characters of text.
constexpr int64_t kMaxCopyRange = 0x10000;

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

}  // namespace

void TForm1::CreateEditCommands(QMenu* edit) {
    edit->addSeparator();
    Copy1 = &AddItem(edit, "Copy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    QMenu* format = AddMenu("Copy &format", edit);
    Copyformat1Hex = &AddItem(format, "Copyformat1Hex", "&Hexadecimal bytes");
    Copyformat1CArray = &AddItem(format, "Copyformat1CArray", "&C array");
    Copyformat1Asm = &AddItem(format, "Copyformat1Asm", "&Assembler binary (.byte %)");
    for (auto* item : {Copyformat1Hex, Copyformat1CArray, Copyformat1Asm}) {
        item->SetRadioGroup(&copyFormatGroup_);
        item->OnClick = [this](TMenuItem& s) { CopyformatClick(s); };
    }
    Copyformat1Hex->SetChecked(true);
    Copyrange1 = &AddItem(edit, "Copyrange1", "Copy &range...");
    Paste1 = &AddItem(edit, "Paste1", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    edit->addSeparator();
    Findbytes1 = &AddItem(edit, "Findbytes1", "&Find bytes...", QKeySequence(Qt::CTRL | Qt::Key_F));
    Findnext1 = &AddItem(edit, "Findnext1", "Find &next", QKeySequence(Qt::Key_F3));
    Findprevious1 = &AddItem(edit, "Findprevious1", "Find pre&vious", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    Copy1->OnClick = [this](TMenuItem& s) { Copy1Click(s); };
    Copyrange1->OnClick = [this](TMenuItem& s) { Copyrange1Click(s); };
    Paste1->OnClick = [this](TMenuItem& s) { Paste1Click(s); };
    Findbytes1->OnClick = [this](TMenuItem& s) { Findbytes1Click(s); };
    Findnext1->OnClick = [this](TMenuItem& s) { Findnext1Click(s); };
    Findprevious1->OnClick = [this](TMenuItem& s) { Findprevious1Click(s); };
    // One press, one paste: holding Ctrl+V down must not write the bytes again and again.
    Paste1->Action()->setAutoRepeat(false);
}

void TForm1::CopyformatClick(TMenuItem& sender) { sender.SetChecked(true); }

void TForm1::CopyBytes(const std::vector<uint8_t>& bytes, int64_t startAddress, const QImage& picture,
                       size_t rowLength) {
    std::string text;
    if (Copyformat1CArray->Checked()) text = FormatCArray(bytes, uint32_t(startAddress), rowLength);
    else if (Copyformat1Asm->Checked()) text = FormatAsmBinary(bytes, rowLength);
    else text = FormatHex(bytes, rowLength);
    Clipboard().SetTextAndImage(text, picture);
}

namespace {

// Whether the shown columns stand side by side: each column shows, on the top row,
// the byte its number places after column 0's (in file order), as Ctrl+L lines them
// up; under Mirror that runs from the right. One column alone is no picture row.
bool LinedUpSideBySide(const TGridGeometry& g) {
    if (g.ByteWidth() < 2) return false;
    const int64_t first = g.Address(0, 0);
    for (int c = 1; c < g.ByteWidth(); ++c)
        if (g.Address(c, 0) != (first + c) % g.FileSize()) return false;
    return true;
}

// What a copied row is: a picture's whole row, the columns standing side by side, or
// the current column's byte alone. Byte j counts in file order.
class TCopiedRow {
public:
    TCopiedRow(const TGridGeometry& g, int currentColumn)
        : g_(g),
          picture_(g.Layout().BytesAcross() > 1),
          sideBySide_(!picture_ && LinedUpSideBySide(g)),
          current_(currentColumn) {}
    int Width() const { return picture_ ? g_.Layout().BytesAcross() : sideBySide_ ? g_.ByteWidth() : 1; }
    // Bytes a line of text: 0 for the format's own layout.
    size_t RowLength() const { return picture_ || sideBySide_ ? size_t(Width()) : 0; }
    // The address of byte j of screen row r.
    int64_t Address(int j, int64_t r) const {
        if (picture_) return g_.Layout().Address(current_, r, j);
        return g_.Address(sideBySide_ ? j : current_, r);
    }
    // Byte j's place on the screen from the left, and back.
    int PlaceOf(int j) const { return picture_ ? g_.Layout().PlaceOf(current_, j) : sideBySide_ ? g_.PositionOf(j) : 0; }
    int ByteAt(int p) const { return picture_ ? g_.Layout().ByteAt(p).Byte : sideBySide_ ? g_.ColumnAt(p) : 0; }
    // The bit order of screen place p.
    std::array<uint8_t, 8> Masks(int p) const {
        const int c = sideBySide_ ? g_.ColumnAt(p) : current_;
        std::array<uint8_t, 8> masks{};
        for (int i = 0; i < 8; ++i) masks[size_t(i)] = g_.Mask(c, i);
        return masks;
    }

private:
    const TGridGeometry& g_;
    bool picture_, sideBySide_;
    int current_;
};

}  // namespace

bool TForm1::MakeSureOfCopiedRows() {
    const TGridGeometry g = Geometry();
    const auto& s = State;
    return MakeSureOf([&] {
        EnsureInView(State.Bytes, g);
        const int64_t top = g.Address(s.CurrentColumn, 0);
        if (s.RecordSize > 0 && top >= s.RecordHeader)
            State.Bytes.Ensure(s.RecordHeader + (top - s.RecordHeader) / s.RecordSize * s.RecordSize, s.RecordSize);
    });
}

TForm1::TCopyRows TForm1::CopiedRows() const {
    const TGridGeometry g = Geometry();
    const auto& s = State;
    const uint8_t* image = s.Bytes.Data();
    const TCopiedRow shape(g, s.CurrentColumn);
    const int width = shape.Width();
    TCopyRows copy;
    copy.RowLength = shape.RowLength();
    copy.Masks.resize(size_t(width));
    for (int p = 0; p < width; ++p) copy.Masks[size_t(p)] = shape.Masks(p);

    if (s.Tiles.On && g.Layout().Tiled()) {
        // The blocks of tiles in view (at least the top one): the tiles in file order, a
        // tile a line, and the sheet as shown.
        const TPictureLayout& layout = g.Layout();
        const int steps = std::max(1, g.PageRows() / g.RowsPerStep());
        const int64_t length = std::min<int64_t>(int64_t(steps) * g.BytesPerRow(), s.FileSize);
        const int64_t first = g.Ascend() ? layout.StepStart(layout.LeadColumn(), 0)
                                         : layout.StepStart(layout.LeadColumn(), int64_t(steps - 1) * g.RowsPerStep());
        copy.Bytes.clear();
        for (int64_t i = 0; i < length; ++i) copy.Bytes.push_back(image[(first + i) % s.FileSize]);
        copy.Start = first;
        copy.RowLength = size_t(layout.Shape().TileBytes);
        copy.Picture = PixelPicture(g, image, steps * g.RowsPerStep(),
                                    g.Layout().BitsPerPixel() > 1 ? ShownPalette() : std::vector<QRgb>{kWhite, kBlack});
        return copy;
    }
    const int64_t top = g.Address(s.CurrentColumn, 0);
    if (s.RecordSize > 0 && top >= s.RecordHeader) {
        // The record that holds the top row, whole: its rows as the columns show them.
        const int64_t start = s.RecordHeader + (top - s.RecordHeader) / s.RecordSize * s.RecordSize;
        const int64_t end = std::min(start + s.RecordSize, int64_t(s.FileSize));
        const int64_t rows = (end - start + s.RowStride - 1) / s.RowStride;
        copy.Start = start;
        copy.RowLength = size_t(width);
        std::vector<std::vector<uint8_t>> shown(static_cast<size_t>(rows));
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t row = start + r * s.RowStride;
            for (int j = 0; j < width && row + j < end; ++j) copy.Bytes.push_back(image[row + j]);
            // The picture as the grid shows it: screen places left to right, rows
            // running up the screen with Descend. Past the record's end, clear.
            auto& line = shown[size_t(g.Ascend() ? r : rows - 1 - r)];
            for (int p = 0; p < width; ++p) {
                const int64_t a = row + shape.ByteAt(p);
                line.push_back(a < end ? image[a] : 0);
            }
        }
        for (const auto& line : shown) copy.Shown.insert(copy.Shown.end(), line.begin(), line.end());
        if (g.Layout().BitsPerPixel() > 1) {
            // In colour, the record's rows as the grid would show them with its first
            // row (its last under Descend) on top: every column moved by as much.
            auto offsets = s.ColumnOffsets;
            const int64_t shownTop = g.Ascend() ? start : start + (rows - 1) * s.RowStride;
            const int64_t by = g.Ascend() ? shownTop - top : top - shownTop;
            for (auto& offset : offsets) offset = int32_t(uint32_t(offset) + uint32_t(by));
            const TPictureLayout record(g.Layout().Shape(), offsets, s.FileSize, Options());
            copy.Picture = PixelPicture(record, image, int(rows), ShownPalette());
        }
        return copy;
    }

    // The whole rows in view; at least the top row, which is partly shown in a window
    // lower than one row, and no byte twice in a file shorter than the page.
    const int rows = std::max(g.PageRows(), 1);
    const int textRows = std::min(rows, int(s.FileSize));
    // One bit a pixel in black and white; colours as the palette shows them.
    copy.Picture = g.Layout().BitsPerPixel() > 1 ? PixelPicture(g, image, rows, ShownPalette())
                                                  : BitPicture(g, image, rows, kBlack, kWhite);
    // Text lists the bytes in file order, as source code holds them: with Descend the
    // rows in view run towards lower addresses, so they are read from the bottom up.
    auto rowAt = [&](int i) { return g.Ascend() ? i : textRows - 1 - i; };
    copy.Bytes.reserve(size_t(textRows) * size_t(width));
    for (int i = 0; i < textRows; ++i)
        for (int j = 0; j < width; ++j) copy.Bytes.push_back(image[shape.Address(j, rowAt(i))]);
    copy.Start = shape.Address(0, rowAt(0));
    return copy;
}

void TForm1::Copy1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    if (!MakeSureOfCopiedRows()) return;
    const TCopyRows copy = CopiedRows();
    const QImage picture =
        copy.Picture.isNull() ? BytesPicture(copy.Shown, copy.Masks, kBlack, kWhite) : copy.Picture;
    CopyBytes(copy.Bytes, copy.Start, picture, copy.RowLength);
}

void TForm1::Copyrange1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    // It proposes what Ctrl+C copies, and keeps the rows' shape: a line a row.
    if (!MakeSureOfCopiedRows()) return;
    const TCopyRows copy = CopiedRows();
    const int64_t proposed = std::min<int64_t>(int64_t(copy.Bytes.size()), int64_t(State.FileSize) - copy.Start);
    const auto answer = Application().Dialogs().InputFields(
        this, "Copy range", {"Start address (Hex):", "Length (Hex):"},
        {FormatOffset(State.OffsetFormat, copy.Start), HexText(proposed)});
    if (!answer || answer->size() != 2) return;
    const int64_t start = ParseHexOffset((*answer)[0]);
    const int64_t length = ParseHexOffset((*answer)[1]);
    if (start < 0 || start >= State.FileSize) {
        ShowStop("Invalid start address: enter hexadecimal digits below " + HexText(State.FileSize) + ".");
        return;
    }
    if (length <= 0) {
        ShowStop("Invalid length: enter a hexadecimal number above 0.");
        return;
    }
    if (length > kMaxCopyRange) {
        ShowStop("Copy range copies at most " + HexText(kMaxCopyRange) + " bytes at a time.");
        return;
    }
    if (start + length > State.FileSize) {
        ShowStop("The range runs past the end of the file: from " + HexText(start) + " at most " +
                 HexText(State.FileSize - start) + " bytes remain.");
        return;
    }
    if (!MakeSureOf([&] { State.Bytes.Ensure(start, length); })) return;
    const uint8_t* first = State.Bytes.Data() + start;
    const std::vector<uint8_t> bytes(first, first + length);
    const size_t rowLength = copy.Masks.size();
    // The picture shows each row's bytes at their screen places; a last row left short
    // is clear where it has no bytes.
    std::vector<uint8_t> shown((bytes.size() + rowLength - 1) / rowLength * rowLength, 0);
    const TGridGeometry g = Geometry();
    const TCopiedRow shape(g, State.CurrentColumn);
    for (size_t a = 0; a < bytes.size(); ++a) {
        const size_t row = a / rowLength, j = a % rowLength;
        const size_t p = rowLength > 1 ? size_t(shape.PlaceOf(int(j))) : 0;
        shown[row * rowLength + p] = bytes[a];
    }
    CopyBytes(bytes, start, BytesPicture(shown, copy.Masks, kBlack, kWhite), rowLength);
}

void TForm1::Paste1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    const auto text = Clipboard().Text();
    if (!text) {
        ShowStop("The clipboard holds no text to paste.");
        return;
    }
    const TParsedBytes parsed = ParseBytes(*text);
    if (!parsed.Ok()) {
        ShowStop("Nothing was pasted. " + parsed.Error);
        return;
    }
    const int64_t address = Geometry().Address(State.CurrentColumn, 0);
    const int64_t room = int64_t(State.FileSize) - address;
    if (int64_t(parsed.Bytes.size()) > room) {
        ShowStop("Nothing was pasted: the clipboard holds " + HexText(int64_t(parsed.Bytes.size())) +
                 " (hex) bytes, and from address " + HexText(address) + " to the end of the file there is room for " +
                 HexText(room) + ".");
        return;
    }
    PasteBytesAt(address, parsed.Bytes);
}

void TForm1::PasteBytesAt(int64_t address, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    if (!MakeSureOf([&] { State.Bytes.Ensure(address, int64_t(bytes.size())); })) return;
    StopFileMap();
    // One paste is one step to undo; a stroke still open ends its own step first.
    if (History.StepOpen()) History.EndStep();
    History.BeginByteStep("paste");
    uint8_t* image = State.Bytes.Data() + address;
    for (size_t i = 0; i < bytes.size(); ++i) {
        History.RecordByte(address + int64_t(i), image[i], bytes[i]);
        image[i] = bytes[i];
    }
    History.EndStep();
    State.Bytes.Pin(address, int64_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); i += TChangedBlocks::kBlockSize) State.ChangedBlocks.Mark(size_t(address) + i);
    State.ChangedBlocks.Mark(size_t(address) + bytes.size() - 1);
    TellLostHistory();
    UpdateUndoItems();
    RepaintNow();
    StartFileMap();
}

}  // namespace tessarin
