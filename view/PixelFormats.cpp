// Pixel formats: one bit a cell, bit planes in consecutive columns, or pixels packed
// into each byte.
#include <QMenu>
#include <algorithm>

#include "app/MainWindow.h"

namespace tessarin {

void TForm1::CreatePixelFormatCommands(QMenu* view) {
    QMenu* formats = AddMenu("Pixel format", view);
    for (size_t i = 0; i < kPixelFormats.size(); ++i) {
        const TPixelFormatInfo& info = kPixelFormats[i];
        TMenuItem& item = AddItem(formats, std::string("Format_") + info.Name, info.Caption);
        item.Tag = int(i);
        item.SetRadioGroup(&formatGroup_);
        item.OnClick = [this](TMenuItem& sender) { SetPixelFormat(TPixelFormat(sender.Tag)); };
        PixelFormatItems[i] = &item;
    }
    PixelFormatItems[0]->SetChecked(true);
    formats->addSeparator();
    LowBitsFirst1 = &AddItem(formats, "LowBitsFirst1", "Low bits first");
    LowBitsFirst1->SetCheckable();
    LowBitsFirst1->OnClick = [this](TMenuItem& sender) {
        sender.SetChecked(!sender.Checked());
        State.LowBitsFirst = sender.Checked();
        RepaintNow();
        UpdateStatusBar();
    };
}

int TForm1::ColumnsForFormat(int columns) const {
    const int planes = PlanesOf(State.PixelFormat);
    if (State.PictureWidth > 0) return planes;
    return std::clamp(columns / planes * planes, planes, kMaxByteWidth / planes * planes);
}

void TForm1::SetPixelFormat(TPixelFormat format) {
    auto& s = State;
    PixelFormatItems[size_t(format)]->SetChecked(true);
    if (format == s.PixelFormat) return;
    FrameCurrentColumn(TColor::clBtnFace);
    s.PixelFormat = format;
    // Planes are columns: as many as the format needs, in whole pictures.
    s.ByteWidth = ColumnsForFormat(s.ByteWidth);
    if (s.PictureWidth == 0)
        if (auto* item = FindComponent("N" + std::to_string(s.ByteWidth))) item->SetChecked(true);
    s.CurrentColumn = std::min(s.CurrentColumn, s.ByteWidth - 1);
    const int colours = 1 << BitsPerPixel(format);
    if (s.ChosenColour >= colours) s.ChosenColour = colours - 1;
    // The playfield's bit orders are those of one-bit byte columns.
    Playfield1->SetEnabled(s.PictureWidth == 0 && format == TPixelFormat::OneBit);
    ResizeReaction();
    if (s.Loaded()) ScrollBar().SetPosition(s.ColumnOffsets[size_t(s.CurrentColumn)]);
    RepaintNow();
    UpdateSwatches();
    UpdateStatusBar();
}

}  // namespace tessarin
