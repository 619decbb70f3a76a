/*
 * Builds the main window and its menus, and moves it between two states: no file, and a file
 * loaded. Clearing stops the file map's thread, takes the event handlers off and empties the
 * shared State. Loading always clears first, reads the file named by DocumentFileName, and
 * attaches the handlers only once an image is in place. A failed load therefore leaves the window
 * in the empty state, and the exception goes on to the caller. The menu must exist before either
 * happens, since both enable and disable its items and the view options are read from its check
 * marks.
 */
#include "app/MainWindow.h"

#include <QLayout>
#include <QMenu>

#include "platform/BusyCursor.h"
#include "storage/FileRoutines.h"

namespace tessarin {

std::vector<TFileFilter> OpenDialogFilters() {
    // The pattern is "*", not the "*.*" of the caption, so names without a dot are listed too.
    return {{"Binary files (*.bin;*.a26)", {"*.bin", "*.a26"}}, {"Any file (*.*)", {"*"}}};
}

TForm1::TForm1(TApplication& app, const std::vector<std::string>& args, TSysCalls& sys) : TForm(app), sys_(sys) {
    setObjectName("Form1");
    SetWindowFont(AddressFont(11));
    // The menu item pointers have no value until this call, so it comes before anything that reads
    // them: ClearFile, Options and Geometry all do.
    CreateMenu();
    // About 243 pixels wide inside and 300 high below the menu bar until the first layout.
    SetClientWidth(243);
    // A menu bar this narrow may wrap onto several lines; asking for its height at 243 pixels
    // keeps the 300 below it whatever the font.
    resize(243, 300 + MenuBar().heightForWidth(243));
    if (layout()) layout()->activate();

    // Attached in both states.
    Events.OnShortCut = [this](Qt::Key key, TShiftState shift, bool& handled) { FormShortCut(key, shift, handled); };
    Events.OnClose = [this](bool& canClose) { FormClose(canClose); };
    Events.OnDropFiles = [this](const std::vector<std::string>& files) { FormDropFiles(files); };
    ScrollBar().OnChange = [this] { ScrollBar1Change(); };
    HorzScrollBar().OnChange = [this] { PanTo(HorzScrollBar().Position()); };
    Events.OnPointer = [this](int x, int y, bool inside) {
        MapHover(x, y, inside);
        PointerMoved(x, y, inside);
    };

    // Last, because loading needs the menu and the scroll bars set up above. LoadFile throws again
    // after a failed read, so the call runs inside Guard.
    Guard([&] { FormCreate(args); });
}

// The map's thread reads members of this window, and destroying a std::thread that is still
// joinable ends the program, so the work stops before any member goes.
TForm1::~TForm1() { StopFileMap(); }

// Items stand in the menus in the order they are added here, so moving a line or one of the
// Create...Commands calls moves what the user sees.
void TForm1::CreateMenu() {
    QMenu* file = AddMenu("&File");
    Open2 = &AddItem(file, "Open2", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    Save1 = &AddItem(file, "Save1", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    // Holding Ctrl+S down must not queue one whole save after another.
    Save1->Action()->setAutoRepeat(false);
    Saveas1 = &AddItem(file, "Saveas1", "Save &as...", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    Exportpicture1 = &AddItem(file, "Exportpicture1", "Export picture...");
    Exit1 = &AddItem(file, "Exit1", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4));
    Exportpicture1->OnClick = [this](TMenuItem& s) { Exportpicture1Click(s); };
    Open2->OnClick = [this](TMenuItem& s) { Open2Click(s); };
    Save1->OnClick = [this](TMenuItem& s) { Save1Click(s); };
    Saveas1->OnClick = [this](TMenuItem& s) { Saveas1Click(s); };
    Exit1->OnClick = [this](TMenuItem& s) { Exit1Click(s); };

    EditMenu = AddMenu("&Edit");
    Undo1 = &AddItem(EditMenu, "Undo1", "Undo", QKeySequence(Qt::ALT | Qt::Key_Backspace));
    Redo1 = &AddItem(EditMenu, "Redo1", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Ctrl+Z is Sync offsets: Undo and Redo take keys nothing else uses.
    Redo1->Action()->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace)});
    Undo1->OnClick = [this](TMenuItem& s) { Undo1Click(s); };
    Redo1->OnClick = [this](TMenuItem& s) { Redo1Click(s); };
    CreateEditCommands(EditMenu);

    QMenu* view = AddMenu("&View");
    Stretch1 = &AddItem(view, "Stretch1", "Stretch", QKeySequence(Qt::CTRL | Qt::Key_T));
    Ascend1 = &AddItem(view, "Ascend1", "Ascend", QKeySequence(Qt::CTRL | Qt::Key_A));
    Desend1 = &AddItem(view, "Desend1", "Descend", QKeySequence(Qt::CTRL | Qt::Key_D));
    Invert1 = &AddItem(view, "Invert1", "Invert", QKeySequence(Qt::CTRL | Qt::Key_I));
    Mirror1 = &AddItem(view, "Mirror1", "Mirror", QKeySequence(Qt::CTRL | Qt::Key_M));
    Playfield1 = &AddItem(view, "Playfield1", "Playfield mode", QKeySequence(Qt::CTRL | Qt::Key_P));
    // After the specified items, so that their order stays.
    LowBitFirst1 = &AddItem(view, "LowBitFirst1", "Low bit first");
    for (auto* item : {Stretch1, Invert1, Mirror1, Playfield1, LowBitFirst1}) item->SetCheckable();
    // One group makes the two orders exclude each other, which is why Options() asks Ascend1
    // alone.
    Ascend1->SetRadioGroup(&orderGroup_);
    Desend1->SetRadioGroup(&orderGroup_);
    Ascend1->SetChecked(true);
    Stretch1->OnClick = [this](TMenuItem& s) { Stretch1Click(s); };
    Ascend1->OnClick = [this](TMenuItem& s) { Ascend1Click(s); };
    Desend1->OnClick = [this](TMenuItem& s) { Ascend1Click(s); };
    Invert1->OnClick = [this](TMenuItem& s) { Invert1Click(s); };
    Playfield1->OnClick = [this](TMenuItem& s) { Invert1Click(s); };
    LowBitFirst1->OnClick = [this](TMenuItem& s) { Invert1Click(s); };
    Mirror1->OnClick = [this](TMenuItem& s) { Mirror1Click(s); };

    RowStride1 = &AddItem(view, "RowStride1", "Row stride...", QKeySequence(Qt::CTRL | Qt::Key_R));
    CreateRecordCommands(view);
    RowStride1->OnClick = [this](TMenuItem& s) { RowStride1Click(s); };
    ZoomIn1 = &AddItem(view, "ZoomIn1", "Zoom in", QKeySequence(Qt::CTRL | Qt::Key_Equal));
    // setShortcuts replaces the key given to AddItem, so Ctrl+= is named again beside Ctrl++.
    ZoomIn1->Action()->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    ZoomOut1 = &AddItem(view, "ZoomOut1", "Zoom out", QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ActualSize1 = &AddItem(view, "ActualSize1", "Actual size", QKeySequence(Qt::CTRL | Qt::Key_0));
    // No range check is needed here or in Zoom out: SetZoomLevel ignores a level outside its
    // table.
    ZoomIn1->OnClick = [this](TMenuItem&) { SetZoomLevel(State.ZoomLevel + 1); };
    ZoomOut1->OnClick = [this](TMenuItem&) { SetZoomLevel(State.ZoomLevel - 1); };
    ActualSize1->OnClick = [this](TMenuItem&) { SetZoomLevel(kActualSize); };

    PictureWidth1 = &AddItem(view, "PictureWidth1", "Picture width...", QKeySequence(Qt::CTRL | Qt::Key_K));
    PictureWidth1->OnClick = [this](TMenuItem& s) { PictureWidth1Click(s); };
    // Before Byte width, so that it and Status bar stay the menu's last items.
    CreatePixelFormatCommands(view);
    CreatePaletteCommands(view);
    CreateTileCommands(view);
    CreateFileMapCommands(view);
    GuessWidth1 = &AddItem(view, "GuessWidth1", "Guess width...", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K));
    GuessWidth1->OnClick = [this](TMenuItem&) { GuessWidth1Click(); };

    QMenu* width = AddMenu("Byte width", view);
    Nshortcut = &AddItem(width, "Nshortcut", ".", QKeySequence(Qt::CTRL | Qt::Key_W));
    static const char* const kWidthCaptions[] = {"&1 Byte", "&2 Bytes", "&3 Bytes", "&4 Bytes", "&5 Bytes", "&6 Bytes"};
    // Addresses of the members, so that the loop can fill them. Captions, members and the loop's 6
    // must stay in step: i = 2 makes N3, captioned "&3 Bytes", with Tag 3. All six share N1Click,
    // which gets the clicked item as its sender.
    TMenuItem** widths[] = {&N1, &N2, &N3, &N4, &N5, &N6};
    for (int i = 0; i < 6; ++i) {
        *widths[i] = &AddItem(width, "N" + std::to_string(i + 1), kWidthCaptions[i]);
        (*widths[i])->Tag = i + 1;
        (*widths[i])->SetRadioGroup(&widthGroup_);
        (*widths[i])->OnClick = [this](TMenuItem& s) { N1Click(s); };
    }
    N1->SetChecked(true);
    Nshortcut->SetVisible(false);
    Nshortcut->OnClick = [this](TMenuItem& s) { NshortcutClick(s); };

    StatusBar1 = &AddItem(view, "StatusBar1", "Status bar");
    StatusBar1->SetCheckable();
    StatusBar1->OnClick = [this](TMenuItem& s) { StatusBar1Click(s); };

    QMenu* options = AddMenu("Options");
    Goto1 = &AddItem(options, "Goto1", "Goto address", QKeySequence(Qt::CTRL | Qt::Key_G));
    Bitmode = &AddItem(options, "Bitmode", "Toggle bit mode", QKeySequence(Qt::CTRL | Qt::Key_B));
    Syncoffsets1 = &AddItem(options, "Syncoffsets1", "Sync offsets", QKeySequence(Qt::CTRL | Qt::Key_Z));

    Bitmode->SetCheckable();
    Goto1->OnClick = [this](TMenuItem& s) { Goto1Click(s); };
    Bitmode->OnClick = [this](TMenuItem& s) { BitmodeClick(s); };
    Syncoffsets1->OnClick = [this](TMenuItem& s) { Syncoffsets1Click(s); };
    SideBySide1 = &AddItem(options, "SideBySide1", "Columns side by side", QKeySequence(Qt::CTRL | Qt::Key_L));
    OneAfterAnother1 = &AddItem(options, "OneAfterAnother1", "Columns one after another",
                                QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_L));
    // A step of 1 puts neighbouring bytes in neighbouring columns: with the lead column at 256,
    // the next ones start at 257 and 258.
    SideBySide1->OnClick = [this](TMenuItem&) { LineUpColumns(1); };
    // The step is a whole page, so each column goes on where the one before it ends: with 64 bytes
    // a page and the lead at 256, the next start at 320 and 384. The page is worked out at the
    // click, as it changes with the window and the zoom.
    OneAfterAnother1->OnClick = [this](TMenuItem&) { LineUpColumns(Geometry().PageBytes()); };

    About1 = &AddItem(nullptr, "About1", "&About");
    About1->OnClick = [this](TMenuItem& s) { About1Click(s); };
}

// The check marks are read afresh at each call. The values go in by position, so their order must
// match that of TViewOptions.
TViewOptions TForm1::Options() const {
    return {Ascend1->Checked(), Mirror1->Checked(), Invert1->Checked(), Playfield1->Checked(), LowBitFirst1->Checked()};
}

// Made anew at each call; after changing the state, an option or the window's size, call it again
// instead of going on with an earlier result. The height goes in before the width.
TGridGeometry TForm1::Geometry() const { return {State, Options(), ClientHeight(), ClientWidth()}; }

// Clearing first gives a usable empty window when there is no argument or it names no existing
// file; neither case shows a message. Arguments after the first are not looked at here.
void TForm1::FormCreate(const std::vector<std::string>& args) {
    ClearFile();
    if (!args.empty() && FileExists(args[0])) {
        DocumentFileName = args[0];
        LoadFile();
    }
}

void TForm1::AttachLoadedHandlers() {
    Events.OnPaint = [this] { FormPaint(); };
    Events.OnResize = [this] { FormResize(); };
    Events.OnKeyDown = [this](Qt::Key key, TShiftState shift) { FormKeyDown(key, shift); };
    Events.OnMouseWheelUp = [this](TShiftState shift) { FormMouseWheelUp(shift); };
    Events.OnMouseWheelDown = [this](TShiftState shift) { FormMouseWheelDown(shift); };
    Events.OnMouseWheelHorizontal = [this](int steps) { FormMouseWheelHorizontal(steps); };
    Events.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { FormMouseDown(b, s, x, y); };
    Events.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { FormMouseUp(b, s, x, y); };
}

// Must cover every handler AttachLoadedHandlers sets, or one left behind would run without an
// image. The shortcut, close, drop and pointer handlers stay, as they serve both states.
void TForm1::DetachHandlers() {
    // Not set by AttachLoadedHandlers; one set since then must go as well.
    Events.OnMouseMove = nullptr;
    Events.OnMouseDown = nullptr;
    Events.OnMouseUp = nullptr;
    Events.OnPaint = nullptr;
    Events.OnResize = nullptr;
    Events.OnKeyDown = nullptr;
    Events.OnMouseWheelUp = nullptr;
    Events.OnMouseWheelDown = nullptr;
    Events.OnMouseWheelHorizontal = nullptr;
}

// The commands that need a file's bytes. Undo and Redo are not among them: UpdateUndoItems sets
// those from the history.
void TForm1::SetLoadedItemsEnabled(bool enabled) {
    for (auto* item : {Save1, Saveas1, Goto1, Syncoffsets1, SideBySide1, OneAfterAnother1, Exportpicture1, Copy1,
                       Copyrange1, Paste1, Findbytes1, Findnext1, Findprevious1, Gotorecord1, PictureWidth1, Tiles1, GuessWidth1})
        item->SetEnabled(enabled);
}

// Runs the resize handler as if the window's size had changed; without a file there is no handler
// and nothing happens.
void TForm1::ResizeReaction() {
    if (Events.OnResize) Events.OnResize();
}

void TForm1::ShowStop(const std::string& text, const std::string& caption) {
    Application().Dialogs().MessageBox(this, MessageBoxRequest(text, caption, TMsgButtons::Ok, TMsgIcon::Stop));
}

// Back to the empty state. Unsaved edits go without a question, so callers settle those first.
// DocumentFileName is kept, because LoadFile calls this and then opens that name.
void TForm1::ClearFile() {
    // The map's thread reads the image: it stops before the image goes.
    StopFileMap();
    fileMap_ = {};
    // Before the image is emptied and the horizontal bar hidden, so that a paint or resize those
    // steps bring about finds no handler.
    DetachHandlers();
    SetLoadedItemsEnabled(false);
    ScrollBar().SetEnabled(false);
    ShowHorzScrollBar(false);
    State.Bytes = TFileImage();
    State.FileSize = 0;
    State.ChangedBlocks.Reset(0);
    SetCaption("Tessarin - No File Loaded");
    State.ColumnOffsets.fill(0);
    // A picture width stays for the next file, from its start as the columns do.
    State.ColumnsAside.Offsets.fill(0);
    State.ColumnsAside.PictureOffset = 0;
    State.PanBytes = 0;
    // The steps belong to the old file's bytes and must not be applied to the next one. The items
    // are updated after this, since they show what the history holds.
    History.Clear();
    UpdateUndoItems();
    // No grid of a closed file stays on the screen.
    Canvas().Erase(TColor::clBtnFace);
    ClientWidget()->update();
}

void TForm1::LoadFile() {
    ClearFile();
    // Emptied first and set again only after a successful read, so a failed load keeps no stamp of
    // the previous document.
    DocumentStamp = {};
    copyFromFile_ = true;
    try {
        TFileReader file(sys_, DocumentFileName);
        const int64_t size = file.Size();
        // Taken before the bytes are read: if another program writes meanwhile, the file differs
        // from the stamp and the change can still be noticed.
        const TFileStamp stamp = file.Stamp();
        // A file of exactly the limit is still read whole. Above it the image takes over the open
        // descriptor, so this branch has no Close.
        if (size > TFileImage::kWholeReadLimit) {
            // Read where it is needed: the first screen is all the first paint waits for.
            State.Bytes = TFileImage::OnDemand(sys_, file.TakeDescriptor(), DocumentFileName, file.Opened());
            State.FileSize = size;
        } else if (size > 0) {
            const TBusyCursor busy{size_t(size)};
            TByteBuffer whole;
            // Thrown inside the try, so running out of memory takes the same way out as a failed
            // read.
            if (!sys_.Allocate(whole, size_t(size))) throw EInOutError("Out of memory");
            file.ReadExact(whole.Data(), size_t(size));
            file.Close();
            // The image is whole: only now does it count as loaded.
            State.Bytes = TFileImage::Whole(std::move(whole));
            State.FileSize = size;
        } else {
            // An empty file is no error: the image and the size stay as ClearFile left them.
            file.Close();
        }
        DocumentStamp = stamp;
        State.ChangedBlocks.Reset(size_t(State.FileSize));
    } catch (...) {
        // A half-read image is of no use to anyone: give its memory back now.
        State.Bytes = TFileImage();
        State.FileSize = 0;
        throw;
    }
    // The way out for an empty file: the caption goes on saying that no file is loaded, and the
    // handlers and commands stay off.
    if (!State.Loaded()) return;

    SetCaption("Tessarin - " + ExtractFileName(DocumentFileName));
    // 30 pixels for four digits, 58 for eight, 7 more for each digit past them.
    const int digits = OffsetDigits(State.FileSize);
    State.OffsetWidth = 7 * digits + 2;
    // Width and precision are both the digit count, which pads with zeros: four digits give
    // "%4.4x", and 255 shows as 00ff.
    State.OffsetFormat = "%" + std::to_string(digits) + "." + std::to_string(digits) + "x";
    // Positions are byte addresses, so the last is one less than the size: 4096 bytes give 0 to
    // 4095.
    ScrollBar().SetMax(State.FileSize - 1);
    ScrollBar().SetPosition(0);
    // Before ResizeReaction, which would do nothing while OnResize is empty and so leave the new
    // file without its first layout.
    AttachLoadedHandlers();
    SetLoadedItemsEnabled(true);
    ScrollBar().SetEnabled(true);
    ResizeReaction();
    UpdateStatusBar();
    // The thread reads the image, so it starts only once that is complete.
    StartFileMap();
}

}  // namespace tessarin
