// The File menu and the question before unsaved changes are discarded.
#include "app/MainWindow.h"
#include "platform/BusyCursor.h"
#include "storage/FileRoutines.h"
#include "storage/FolderAlias.h"
#include "storage/SaveTarget.h"
#include "document/MessageText.h"

namespace tessarin {

bool TForm1::AskBeforeSaving(const std::string& question) {
    const auto box = MessageBoxRequest(question, "Tessarin", TMsgButtons::YesNo, TMsgIcon::Warning, TMsgResult::No);
    return Application().Dialogs().MessageBox(this, box) == TMsgResult::Yes;
}

bool TForm1::ConfirmReplacing(TSaveTarget& target, const std::string& name) {
    std::string question, refusal;
    switch (target.ReplaceQuestion()) {
        case TReplaceQuestion::None: return true;
        case TReplaceQuestion::OthersFile:
            question = name + " belongs to another user. Replace it?";
            refusal = name + " belongs to another user, and this folder lets only that user replace it.";
            break;
        case TReplaceQuestion::OtherNames:
            question = name + " is also reached by another name. Replace it?";
            refusal = name + " is also reached by another name, and this folder does not let you replace it.";
            break;
    }
    // A question whose Yes could not succeed is not asked: the reason is given instead.
    if (!target.MayReplace()) {
        ShowStop(refusal);
        return false;
    }
    if (!AskBeforeSaving(question)) return false;
    target.ReplaceWithNewFile();
    return true;
}

bool TForm1::SaveFile() {
    if (!State.Loaded()) return true;
    const std::string changedText = DocumentFileName + " has changed on disk since it was opened. Save anyway?";
    bool changeAccepted = false;
    for (;;) {
        TSaveTarget target(sys_, DocumentFileName, DocumentStamp);
        // Another program changed or replaced the file since it was read: its work
        // would be overwritten, so ask first, naming a link that now stands there.
        if (!changeAccepted) {
            const TDiskChange change = target.Change();
            if (change == TDiskChange::NowLink &&
                !AskBeforeSaving(DocumentFileName + " is now a link to " + QuotedPart(target.LinkText(), 200) +
                                 ". Save anyway?"))
                return false;
            if (change == TDiskChange::Changed && !AskBeforeSaving(changedText)) return false;
        }
        if (!ConfirmReplacing(target, DocumentFileName)) return false;
        try {
            const TBusyCursor busy{size_t(State.FileSize)};
            // A large file's unchanged bytes are copied from the file it was read from,
            // file to file; the rest comes from the image. A bar and Cancel when it is long.
            TSaveSource source{&State.Bytes, copyFromFile_ ? State.Bytes.Descriptor() : -1, &State.ChangedBlocks, {}};
            if (!Application().Dialogs().RunWithProgress(
                    this, "Save", "Saving " + ExtractFileName(DocumentFileName) + "...",
                    [&](const TProgressReport& report, const std::atomic<bool>& stop) {
                        source.Progress = [&](int64_t done, int64_t total) {
                            report(done, total);
                            return !stop.load();
                        };
                        target.Write(source, DocumentStamp);
                    }))
                return false;
            if (!target.KeptOtherVersion().empty()) {
                // Saved, but another program wrote to the file at the last moment: its
                // version was kept, and the user is told where.
                Application().Dialogs().MessageBox(
                    this, MessageBoxRequest(DocumentFileName +
                                                " was changed on disk by another program while it was saved. "
                                                "That version was kept as " +
                                                target.KeptOtherVersionPath() + ".",
                                            "Tessarin", TMsgButtons::Ok, TMsgIcon::Warning));
            }
            break;
        } catch (const EChangedWhileSaving&) {
            // Written to by someone else during the save: nothing of it is lost yet.
            if (!AskBeforeSaving(changedText)) return false;
            changeAccepted = true;
        } catch (const ESaveCancelled&) {
            return false;  // the file is as it was
        }
    }
    FollowTheSavedFile();
    State.ChangedBlocks.Reset(size_t(State.FileSize));
    History.MarkClean();
    UpdateUndoItems();
    return true;
}

void TForm1::FollowTheSavedFile() {
    if (State.Bytes.AllHeld()) return;
    // The image reads what it does not hold from the file just saved, which is the one a
    // later save copies from. Where it cannot be opened again as saved, later saves
    // write every byte from the image, whose edited blocks are all held.
    copyFromFile_ = false;
    try {
        TFileReader saved(sys_, DocumentFileName);
        if (!DocumentStamp.Known || !DocumentStamp.SameFile(saved.Opened()) || !DocumentStamp.SameState(saved.Opened()))
            return;
        const struct stat opened = saved.Opened();
        State.Bytes.MarkSaved(saved.TakeDescriptor(), opened);
        copyFromFile_ = true;
    } catch (const EInOutError&) {
    }
}

bool TForm1::QuerySaveChanges() {
    if (!Modified()) return false;
    const TMsgResult answer = Application().Dialogs().MessageBox(
        this, MessageBoxRequest("Save Changes to " + DocumentFileName + " ?", "Tessarin", TMsgButtons::YesNoCancel,
                                TMsgIcon::Warning, TMsgResult::Yes));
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
    if (!remembered.empty()) request.Folder = DirectoryOf(remembered);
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
    if (State.Loaded()) SaveFile();
}

bool TForm1::NamesDocument(const std::string& name) {
    try {
        return TSaveTarget(sys_, name, TFileStamp{}).IsFileOf(DocumentStamp);
    } catch (const EInOutError&) {
        return false;  // the save itself says why
    }
}

void TForm1::Saveas1Click(TMenuItem&) {
    TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    const TFolderAlias folder(sys_, DocumentFileName);
    request.FileName = folder.StartName(ExtractFileName(DocumentFileName));
    const auto chosen = Application().Dialogs().SaveFile(this, request);
    if (!chosen) return;
    const std::string name = folder.Resolve(*chosen);
    // Another file is another file: nothing is known about what it holds. Whether it
    // is the document goes by the file the name leads to, never by the name's text.
    if (!NamesDocument(name)) DocumentStamp = {};
    DocumentFileName = name;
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
