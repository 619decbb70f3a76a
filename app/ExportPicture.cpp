// Export picture: the grid as shown, without labels and frame, written to a PNG file.
#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <filesystem>

#include "app/MainWindow.h"
#include "view/BytesInView.h"
#include "storage/FolderAlias.h"
#include "storage/SaveTarget.h"
#include "view/GridPicture.h"

namespace tessarin {

namespace {

constexpr int kMaxExportSide = 65535;
constexpr int64_t kMaxExportPixels = 64 * 1000 * 1000;

// The document's name with .png in place of its extension.
std::string PictureNameFor(const std::string& document) {
    // Only the last extension goes: "dump.tar.gz" becomes "dump.tar.png", and a name without one
    // gains ".png".
    std::filesystem::path name(document);
    name.replace_extension(".png");
    return name.string();
}

}  // namespace

void TForm1::Exportpicture1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    const TGridGeometry g = Geometry();
    const int rows = g.PageRows();
    if (rows < 1) {
        ShowStop("No whole row of the grid is in view: make the window taller to export a picture.");
        return;
    }
    const auto size = Application().Dialogs().ChooseOne(this, "Export picture", "Size of the picture:",
                                                        {"One pixel per bit", "Cells at the size shown"}, 0);
    if (!size) return;
    // A picture thousands of bytes across at a large zoom would take gigabytes.
    const QSize pixels = *size == 0 ? QSize(g.Layout().Width(), rows) : CellPictureSize(g, rows);
    if (pixels.width() > kMaxExportSide || pixels.height() > kMaxExportSide ||
        int64_t(pixels.width()) * pixels.height() > kMaxExportPixels) {
        ShowStop("The picture would be " + std::to_string(pixels.width()) + " x " + std::to_string(pixels.height()) +
                 " pixels, more than Tessarin exports (" + std::to_string(kMaxExportSide) +
                 " pixels a side, " + std::to_string(kMaxExportPixels / 1000000) +
                 " million in all): choose One pixel per bit, zoom out or make the window lower.");
        return;
    }
    TFileDialogRequest request;
    request.Filters = {{"PNG pictures (*.png)", {"*.png"}}, {"Any file (*.*)", {"*"}}};
    const TFolderAlias folder(sys_, DocumentFileName);
    request.FileName = folder.StartName(ExtractFileName(PictureNameFor(DocumentFileName)));
    const auto answer = Application().Dialogs().SaveFile(this, request);
    if (!answer) return;
    const std::string chosen = folder.Resolve(*answer);
    const std::string failed = "The picture was not written to " + chosen + ": ";
    try {
        // The name is walked once and written as a save writes: a link planted in a
        // shared folder, or one swapped in on the way, leads nowhere else.
        TSaveTarget target(sys_, chosen, TFileStamp{});
        if (target.NotAFile()) {
            ShowStop(failed + "it is not a regular file.");
            return;
        }
        if (target.IsFileOf(DocumentStamp)) {
            ShowStop("The picture was not written: " + chosen + " is the document itself.");
            return;
        }
        if (!ConfirmReplacing(target, chosen)) return;

        if (!MakeSureOf([&] { EnsureInView(State.Bytes, g, rows - g.PaintedRows()); })) return;
        const uint8_t* image = State.Bytes.Data();
        const QRgb line = Canvas().Rgb(TColor::clBtnFace);
        const std::vector<QRgb> palette = ShownPalette();
        // Above one bit a pixel, the values themselves with the palette shown.
        const QImage picture = g.Layout().BitsPerPixel() > 1 ? IndexedPicture(g, image, rows, palette, *size == 1, line)
                               : *size == 0                  ? PixelPicture(g, image, rows, palette)
                                                             : CellPicture(g, image, rows, palette, line);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture)) {
            ShowStop(failed + writer.errorString().toStdString() + ".");
            return;
        }
        TFileStamp written;
        target.Write(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), written);
    } catch (const EInOutError& e) {
        ShowStop(failed + e.what() + ".");
    }
}

}  // namespace tessarin
