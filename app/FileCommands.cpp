// The File menu and the question before unsaved changes are discarded.
#include "app/MainWindow.h"
#include "platform/BusyCursor.h"
#include "platform/FileRoutines.h"

namespace tessarin {

bool TForm1::SaveFile() {
    if (State.FileSize == 0) return true;
    // Another program changed or replaced the file since it was read: its work would
    // be overwritten, so ask first.
    if (ChangedOnDisk(sys_, DocumentFileName, DocumentStamp)) {
        TMessageBoxRequest box;
        box.Text = DocumentFileName + " has changed on disk since it was opened. Save anyway?";
        box.Caption = "Tessarin";
        box.Buttons = TMsgButtons::YesNo;
        box.Icon = TMsgIcon::Warning;
        box.DefaultButton = TMsgResult::No;
        if (Application().Dialogs().MessageBox(this, box) != TMsgResult::Yes) return false;
    }
    const TBusyCursor busy{size_t(State.FileSize)};
    WriteWholeFile(sys_, DocumentFileName, State.FileBuffer.Data(), size_t(State.FileSize), &DocumentStamp,
                   &State.ChangedBlocks);
    State.ChangedBlocks.Reset(size_t(State.FileSize));
    State.Modified = false;
    History.MarkClean();
    UpdateUndoItems();
    return true;
}

bool TForm1::QuerySaveChanges() {
    if (!State.Modified) return false;
    TMessageBoxRequest box;
    box.Text = "Save Changes to " + DocumentFileName + " ?";
    box.Caption = "Tessarin";
    box.Buttons = TMsgButtons::YesNoCancel;
    box.Icon = TMsgIcon::Warning;
    box.DefaultButton = TMsgResult::Yes;
    const TMsgResult answer = Application().Dialogs().MessageBox(this, box);
    // Not saving over a file changed on disk stops the command like a failed save.
    if (answer == TMsgResult::Yes) return !SaveFile();
    return answer == TMsgResult::Cancel;
}

void TForm1::Open2Click(TMenuItem&) {
    if (QuerySaveChanges()) return;
    const std::string remembered = DocumentFileName;
    DocumentFileName.clear();
    TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    request.FilterIndex = 0;
    // The name field starts empty, in the folder of the document there was.
    if (!remembered.empty()) request.Folder = FolderOf(remembered);
    const auto chosen = Application().Dialogs().OpenFile(this, request);
    if (!chosen || !FileExists(*chosen)) {
        DocumentFileName = remembered;
        return;
    }
    DocumentFileName = *chosen;
    LoadFile();
}

void TForm1::FormDropFiles(const std::vector<std::string>& files) {
    if (files.empty() || QuerySaveChanges()) return;
    if (!FileExists(files.front())) return;
    DocumentFileName = files.front();
    LoadFile();
}

void TForm1::Save1Click(TMenuItem&) {
    if (State.FileSize != 0) SaveFile();
}

void TForm1::Saveas1Click(TMenuItem&) {
    TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    request.FileName = DocumentFileName;
    const auto chosen = Application().Dialogs().SaveFile(this, request);
    if (!chosen) return;
    // Another name is another file: nothing is known about what it holds.
    if (*chosen != DocumentFileName) DocumentStamp = {};
    DocumentFileName = *chosen;
    SaveFile();
}

void TForm1::Exit1Click(TMenuItem&) { close(); }

void TForm1::FormClose(bool& canClose) {
    if (QuerySaveChanges()) {
        canClose = false;
        return;
    }
    ClearFile();
}

}  // namespace tessarin
