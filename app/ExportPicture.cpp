// Export picture: the grid as shown, without labels and frame, written to a PNG file.
#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <filesystem>

#include "app/MainWindow.h"
#include "storage/SaveTarget.h"
#include "view/GridPicture.h"

namespace tessarin {

namespace {

// Whether two names reach the same file, through links too; a file that does not
// exist yet is nobody's document.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto canonA = std::filesystem::weakly_canonical(a, ec);
    if (ec) return false;
    const auto canonB = std::filesystem::weakly_canonical(b, ec);
    return !ec && canonA == canonB;
}

// The document's name with .png in place of its extension.
std::string PictureNameFor(const std::string& document) {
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
    TFileDialogRequest request;
    request.Filters = {{"PNG pictures (*.png)", {"*.png"}}, {"Any file (*.*)", {"*"}}};
    request.FileName = PictureNameFor(DocumentFileName);
    const auto chosen = Application().Dialogs().SaveFile(this, request);
    if (!chosen) return;
    if (SameFile(*chosen, DocumentFileName)) {
        ShowStop("The picture was not written: " + *chosen + " is the document itself.");
        return;
    }
    const std::string failed = "The picture was not written to " + *chosen + ": ";
    try {
        // The name is walked once and written as a save writes: a link planted in a
        // shared folder, or one swapped in on the way, leads nowhere else.
        TSaveTarget target(sys_, *chosen, TFileStamp{});
        if (target.NotAFile()) {
            ShowStop(failed + "it is not a regular file.");
            return;
        }
        if (target.Exists() && DocumentStamp.SameFile(target.Existing())) {
            ShowStop("The picture was not written: " + *chosen + " is the document itself.");
            return;
        }
        if (target.OthersFileInSharedFolder()) {
            if (!AskBeforeSaving(*chosen + " belongs to another user. Replace it?")) return;
            target.ReplaceOthersFile();
        }

        const bool invert = Invert1->Checked();
        const QRgb set = Canvas().Rgb(invert ? TColor::clWindow : TColor::clWindowText);
        const QRgb clear = Canvas().Rgb(invert ? TColor::clWindowText : TColor::clWindow);
        const uint8_t* image = State.FileBuffer.Data();
        const QImage picture = *size == 0 ? BitPicture(g, image, rows, set, clear)
                                          : CellPicture(g, image, rows, set, clear, Canvas().Rgb(TColor::clBtnFace));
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
