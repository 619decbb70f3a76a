// Goto address: scrolls the current column to a typed hexadecimal offset.
#include "app/MainWindow.h"
#include "document/HexParse.h"

namespace tessarin {

void TForm1::Goto1Click(TMenuItem&) {
    const TGridGeometry g = Geometry();
    const int64_t current = g.AddressAtScrollPosition(ScrollBar().Position());
    const std::string text = Application().Dialogs().InputBox(this, "Goto", "Goto offset (Hex):",
                                                              FormatOffset(State.OffsetFormat, current));
    const int64_t value = ParseHexOffset(text);
    // ParseHexOffset gives -1 for text it can't read, such as "0x10" or an empty entry, so the
    // lower bound catches that too; an empty file refuses every offset.
    if (value >= 0 && value < State.FileSize) {
        ScrollBar().SetPosition(g.ScrollPositionOf(value));
        // Panning measures from the top row's start, so the scroll has to come first.
        PanToAddressOnTopRow(value);
        return;
    }
    ShowStop("Invalid offset.", "Error");
}

}  // namespace tessarin
