// The colours of pixel values: greys from the clear to the set colour, the palettes
// of well-known machines, one read from a palette file, or one read from the document's
// own bytes (which follows them as they are edited).
#include <QMenu>
#include <algorithm>

#include "app/MainWindow.h"
#include "document/HexParse.h"
#include "document/HexText.h"
#include "document/MessageText.h"
#include "document/PaletteFile.h"
#include "storage/FileRoutines.h"

namespace tessarin {

namespace {

// Name is both what AddItem receives and what RestorePaletteCheck looks up through FindComponent,
// so the two must go on sharing this table.
struct TBuiltInItem {
    TBuiltInPalette Palette;
    const char* Name;
    const char* Caption;
};
constexpr TBuiltInItem kBuiltIn[] = {
    {TBuiltInPalette::Greys, "PaletteGreys1", "Greys"},
    {TBuiltInPalette::GameBoy, "PaletteGameBoy1", "Game Boy greens"},
    {TBuiltInPalette::Cga, "PaletteCga1", "CGA"},
    {TBuiltInPalette::Ega, "PaletteEga1", "EGA 16"},
    {TBuiltInPalette::Vga, "PaletteVga1", "VGA 256"},
};

// Palette files are small; anything much larger is no palette.
constexpr int64_t kMaxPaletteFile = 16 << 20;

}  // namespace

// The items share paletteGroup_, so that one check mark stands for what palette_ holds. The
// built-in items set both at once; the last two commands do so after their dialogs have succeeded.
void TForm1::CreatePaletteCommands(QMenu* view) {
    QMenu* palettes = AddMenu("Palette", view);
    for (const TBuiltInItem& builtIn : kBuiltIn) {
        TMenuItem& item = AddItem(palettes, builtIn.Name, builtIn.Caption);
        item.Tag = int(builtIn.Palette);
        item.SetRadioGroup(&paletteGroup_);
        item.OnClick = [this](TMenuItem& sender) {
            // Emptying palette_ drops a file's colours or a byte palette's address and bank. Kind
            // falls back to its default, which has to be BuiltIn for this handler to work.
            palette_ = {};
            palette_.BuiltIn = TBuiltInPalette(sender.Tag);
            sender.SetChecked(true);
            PaletteChanged();
        };
        // This sets the check mark alone; palette_ has to start out as the built-in greys for menu
        // and picture to agree.
        if (builtIn.Palette == TBuiltInPalette::Greys) item.SetChecked(true);
    }
    palettes->addSeparator();
    PaletteFromFile1 = &AddItem(palettes, "PaletteFromFile1", "Palette from file...");
    PaletteFromBytes1 = &AddItem(palettes, "PaletteFromBytes1", "Palette from bytes...");
    PaletteFromFile1->SetRadioGroup(&paletteGroup_);
    PaletteFromBytes1->SetRadioGroup(&paletteGroup_);
    PaletteFromFile1->OnClick = [this](TMenuItem&) { PaletteFromFile1Click(); };
    PaletteFromBytes1->OnClick = [this](TMenuItem&) { PaletteFromBytes1Click(); };
}

// Gives exactly one opaque colour for each pixel value, 16 at 4 bits, whatever the source holds:
// the list is filled, then cut or padded, made opaque and, for Invert, reversed.
std::vector<QRgb> TForm1::ShownPalette() const {
    const int bits = BitsPerPixel(State.PixelFormat);
    const size_t count = size_t(1) << bits;
    std::vector<QRgb> colours;
    switch (palette_.Kind) {
        case TPaletteKind::BuiltIn:
            colours = BuiltInPalette(palette_.BuiltIn, bits, Canvas().Rgb(TColor::clWindow),
                                     Canvas().Rgb(TColor::clWindowText));
            break;
        case TPaletteKind::FromFile: colours = palette_.Colours; break;
        case TPaletteKind::FromBytes: {
            // Read again at every paint: an edit of those bytes changes the colours.
            const int64_t size = State.FileSize;
            // A bank is one full palette at the present pixel size, so a pixel format change moves
            // it: with two bytes a colour, bank 3 lies 3 x 16 x 2 = 96 bytes after the address at
            // 4 bits, but 1536 at 8 bits.
            const int64_t start =
                palette_.Address + int64_t(palette_.Bank) * int64_t(count) * BytesPerColour(palette_.Format);
            // A bank past the end of the file reads nothing and shows all black; one that
            // straddles the end is cut to the bytes left.
            if (start >= 0 && start < size) {
                const int64_t length = std::min<int64_t>(size - start, int64_t(count) * BytesPerColour(palette_.Format));
                // const here: the bytes come through a copy, which reads what is not held.
                std::vector<uint8_t> bytes(static_cast<size_t>(length));
                State.Bytes.Read(start, bytes.data(), bytes.size());
                colours = DecodeColours({bytes.data(), bytes.size()}, palette_.Format, count);
            }
            break;
        }
    }
    // Fewer colours than values: the rest black.
    colours.resize(count, 0xFF000000u);
    for (QRgb& colour : colours) colour |= 0xFF000000u;
    // The reversal comes after the padding, so the black entries move too: 4 file colours at 4
    // bits end up at indexes 12 to 15, with black at 0 to 11.
    if (Invert1->Checked()) std::reverse(colours.begin(), colours.end());
    return colours;
}

// Call this after palette_ is set; it brings the picture, the swatches and the status bar into
// line with it.
void TForm1::PaletteChanged() {
    RepaintNow();
    UpdateSwatches();
    UpdateStatusBar();
}

// Returns an empty string on success, else the whole message to show. palette_ and the check mark
// change only after reading and decoding have both succeeded, so a failure leaves the palette in
// use.
std::string TForm1::LoadPaletteFile(const std::string& name) {
    std::string error;
    std::vector<uint8_t> bytes;
    try {
        TFileReader file(sys_, name);
        const int64_t size = file.Size();
        if (size > kMaxPaletteFile) {
            error = "It is too large to be a palette.";
        } else {
            bytes.resize(size_t(size));
            if (size > 0) file.ReadExact(bytes.data(), bytes.size());
            file.Close();
        }
    } catch (const EInOutError& e) {
        error = std::string(e.what()) + ".";
    }
    TPaletteRead read;
    if (error.empty()) {
        read = ReadPaletteFile(bytes);
        error = read.Error;
    }
    if (!error.empty()) return "The palette was not read from " + QuotedPart(name, 200) + ": " + error;
    palette_ = {};
    palette_.Kind = TPaletteKind::FromFile;
    palette_.Colours = std::move(read.Colours);
    PaletteFromFile1->SetChecked(true);
    PaletteChanged();
    return {};
}

void TForm1::PaletteFromFile1Click() {
    TFileDialogRequest request;
    request.Filters = {{"Palettes (*.gpl;*.pal;*.act;*.png)", {"*.gpl", "*.pal", "*.act", "*.png"}},
                       {"Any file (*.*)", {"*"}}};
    const auto chosen = Application().Dialogs().OpenFile(this, request);
    // A cancelled dialog gives no error text, so the check mark goes back without a message; a
    // failed load does both.
    const std::string error = chosen ? LoadPaletteFile(*chosen) : std::string();
    if (!chosen || !error.empty()) RestorePaletteCheck();
    if (!error.empty()) ShowStop(error);
}

// Asks for address and bank, then the colour format, and touches palette_ only when all three are
// good; each early return puts the check mark back first.
void TForm1::PaletteFromBytes1Click() {
    if (!State.Loaded()) return RestorePaletteCheck();
    // The address offered is that of the current column's top row, unless a byte palette is in
    // use: then its own address and bank are offered.
    const int64_t top = Geometry().Address(State.CurrentColumn, 0);
    const auto fields = Application().Dialogs().InputFields(
        this, "Palette from bytes", {"Address (Hex):", "Bank (0 for the first, decimal or 0x for hexadecimal):"},
        {FormatOffset(State.OffsetFormat, palette_.Kind == TPaletteKind::FromBytes ? palette_.Address : top),
         std::to_string(palette_.Kind == TPaletteKind::FromBytes ? palette_.Bank : 0)});
    if (!fields || fields->size() != 2) return RestorePaletteCheck();
    const int64_t address = ParseHexOffset((*fields)[0]);
    const int64_t bank = ParseCount((*fields)[1]);
    if (address < 0 || address >= State.FileSize) {
        RestorePaletteCheck();
        ShowStop("Invalid address: enter hexadecimal digits below " + HexText(State.FileSize) + ".");
        return;
    }
    // The limit lets the bank fit the int cast below and keeps its distance in ShownPalette well
    // inside 64 bits.
    if (bank < 0 || bank > 65535) {
        RestorePaletteCheck();
        ShowStop("Invalid bank: type a number from 0 to 65535 (decimal, or hexadecimal after 0x).");
        return;
    }
    std::vector<std::string> names;
    int current = 2;  // BGR555 little-endian, as SNES and GBA store it
    for (size_t i = 0; i < std::size(kColourFormats); ++i) {
        names.push_back(ColourFormatName(kColourFormats[i]));
        if (palette_.Kind == TPaletteKind::FromBytes && palette_.Format == kColourFormats[i]) current = int(i);
    }
    const auto format = Application().Dialogs().ChooseOne(this, "Palette from bytes", "Colour format:", names, current);
    if (!format || *format < 0 || *format >= int(std::size(kColourFormats))) return RestorePaletteCheck();
    palette_ = {};
    palette_.Kind = TPaletteKind::FromBytes;
    palette_.Address = address;
    palette_.Bank = int(bank);
    palette_.Format = kColourFormats[size_t(*format)];
    PaletteFromBytes1->SetChecked(true);
    PaletteChanged();
}

// A palette command that changed nothing leaves the check mark on the palette shown.
void TForm1::RestorePaletteCheck() {
    switch (palette_.Kind) {
        case TPaletteKind::FromFile: PaletteFromFile1->SetChecked(true); break;
        case TPaletteKind::FromBytes: PaletteFromBytes1->SetChecked(true); break;
        case TPaletteKind::BuiltIn:
            // Only the built-in items are found by name; the other two have member pointers.
            for (const TBuiltInItem& builtIn : kBuiltIn)
                if (builtIn.Palette == palette_.BuiltIn)
                    if (auto* item = FindComponent(builtIn.Name)) item->SetChecked(true);
            break;
    }
}

}  // namespace tessarin
