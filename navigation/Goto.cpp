// Goto address: scrolls the current column to a typed hexadecimal offset.
#include "app/MainWindow.h"
#include "document/HexParse.h"

namespace tessarin {

void TForm1::Goto1Click(TMenuItem&) {
    const bool ascend = Ascend1->Checked();
    const int64_t position = ScrollBar().Position();
    const int64_t current = ascend ? position : int64_t(State.FileSize) - 1 - position;
    const std::string text = Application().Dialogs().InputBox(this, "Goto", "Goto offset (Hex):",
                                                              FormatOffset(State.OffsetFormat, current));
    const int64_t value = ParseHexOffset(text);
    if (value >= 0 && value < State.FileSize) {
        ScrollBar().SetPosition(ascend ? value : int64_t(State.FileSize) - 1 - value);
        return;
    }
    ShowStop("Invalid offset.", "Error");
}

}  // namespace tessarin
