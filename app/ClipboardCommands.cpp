// Copy and paste: the bytes of the current column as text for source code, with a
// picture of them alongside, and bytes from such text back into the image.
#include <QMenu>
#include <algorithm>

#include "app/MainWindow.h"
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
    Copy1->OnClick = [this](TMenuItem& s) { Copy1Click(s); };
    Copyrange1->OnClick = [this](TMenuItem& s) { Copyrange1Click(s); };
    Paste1->OnClick = [this](TMenuItem& s) { Paste1Click(s); };
    Findbytes1->OnClick = [this](TMenuItem& s) { Findbytes1Click(s); };
    Findnext1->OnClick = [this](TMenuItem& s) { Findnext1Click(s); };
    // One press, one paste: holding Ctrl+V down must not write the bytes again and again.
    Paste1->Action()->setAutoRepeat(false);
}

void TForm1::CopyformatClick(TMenuItem& sender) { sender.SetChecked(true); }

void TForm1::CopyBytes(const std::vector<uint8_t>& bytes, int32_t startAddress, const QImage& picture,
                       size_t rowLength) {
    std::string text;
    if (Copyformat1CArray->Checked()) text = FormatCArray(bytes, uint32_t(startAddress), rowLength);
    else if (Copyformat1Asm->Checked()) text = FormatAsmBinary(bytes, rowLength);
    else text = FormatHex(bytes, rowLength);
    Clipboard().SetTextAndImage(text, picture);
}

namespace {

// Whether the shown columns stand side by side: the column at each screen place shows,
// on the top row, the byte after the one to its left (in file order), as Ctrl+L lines
// them up. One column alone is no picture row.
bool LinedUpSideBySide(const TGridGeometry& g) {
    if (g.ByteWidth() < 2) return false;
    const int32_t first = g.Address(g.ColumnAt(0), 0);
    for (int p = 1; p < g.ByteWidth(); ++p)
        if (g.Address(g.ColumnAt(p), 0) != int32_t((int64_t(first) + p) % g.FileSize())) return false;
    return true;
}

}  // namespace

void TForm1::Copy1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    const TGridGeometry g = Geometry();
    // The whole rows in view; at least the top row, which is partly shown in a window
    // lower than one row, and no byte twice in a file shorter than the page.
    const int rows = std::max(g.PageRows(), 1);
    const int textRows = std::min(rows, int(State.FileSize));
    const QImage picture = BitPicture(g, State.FileBuffer.Data(), rows, kBlack, kWhite);
    // Text lists the bytes in file order, as source code holds them: with Descend the
    // rows in view run towards lower addresses, so they are read from the bottom up.
    const bool ascend = Ascend1->Checked();
    auto rowAt = [&](int i) { return ascend ? i : textRows - 1 - i; };
    std::vector<uint8_t> bytes;
    if (LinedUpSideBySide(g)) {
        // Columns lined up side by side show a picture's rows: each row's bytes from
        // left to right, row after row, a line of text a row.
        const int width = g.ByteWidth();
        bytes.reserve(size_t(textRows) * size_t(width));
        for (int i = 0; i < textRows; ++i)
            for (int p = 0; p < width; ++p)
                bytes.push_back(State.FileBuffer[size_t(g.Address(g.ColumnAt(p), rowAt(i)))]);
        CopyBytes(bytes, g.Address(g.ColumnAt(0), rowAt(0)), picture, size_t(width));
        return;
    }
    const int c = State.CurrentColumn;
    bytes.reserve(size_t(textRows));
    for (int i = 0; i < textRows; ++i) bytes.push_back(State.FileBuffer[size_t(g.Address(c, rowAt(i)))]);
    CopyBytes(bytes, g.Address(c, rowAt(0)), picture);
}

void TForm1::Copyrange1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    const TGridGeometry g = Geometry();
    const int c = State.CurrentColumn;
    const int rows = std::clamp(g.PageRows(), 1, int(State.FileSize));
    const int32_t top = Ascend1->Checked() ? g.Address(c, 0) : g.Address(c, rows - 1);
    const auto answer = Application().Dialogs().InputFields(
        this, "Copy range", {"Start address (Hex):", "Length (Hex):"},
        {FormatOffset(State.OffsetFormat, top), HexText(std::min<int64_t>(rows, int64_t(State.FileSize) - top))});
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
    const uint8_t* first = State.FileBuffer.Data() + start;
    const std::vector<uint8_t> bytes(first, first + length);
    uint8_t masks[8];
    for (int i = 0; i < 8; ++i) masks[i] = g.Mask(c, i);
    CopyBytes(bytes, int32_t(start), BytesPicture(bytes, masks, kBlack, kWhite));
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
    const int32_t address = Geometry().Address(State.CurrentColumn, 0);
    const int64_t room = int64_t(State.FileSize) - address;
    if (int64_t(parsed.Bytes.size()) > room) {
        ShowStop("Nothing was pasted: the clipboard holds " + HexText(int64_t(parsed.Bytes.size())) +
                 " (hex) bytes, and from address " + HexText(address) + " to the end of the file there is room for " +
                 HexText(room) + ".");
        return;
    }
    PasteBytesAt(address, parsed.Bytes);
}

void TForm1::PasteBytesAt(int32_t address, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    // One paste is one step to undo; a stroke still open ends its own step first.
    if (History.StepOpen()) History.EndStep();
    History.BeginByteStep("paste");
    uint8_t* image = State.FileBuffer.Data() + address;
    for (size_t i = 0; i < bytes.size(); ++i) {
        History.RecordByte(uint32_t(address) + uint32_t(i), image[i], bytes[i]);
        image[i] = bytes[i];
    }
    History.EndStep();
    for (size_t i = 0; i < bytes.size(); i += TChangedBlocks::kBlockSize) State.ChangedBlocks.Mark(size_t(address) + i);
    State.ChangedBlocks.Mark(size_t(address) + bytes.size() - 1);
    TellLostHistory();
    UpdateUndoItems();
    RepaintNow();
}

}  // namespace tessarin
