#pragma once
// The main window. Its handlers are split over the program's folders by subsystem;
// each section below names the file that defines it.
#include <array>
#include <atomic>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <QImage>

#include "app/CommandLine.h"
#include "document/EditHistory.h"
#include "analysis/FileMap.h"
#include "analysis/WidthGuess.h"
#include "document/ByteFind.h"
#include "document/ColourBytes.h"
#include "platform/Clipboard.h"
#include "storage/FileRoutines.h"
#include "platform/Form.h"
#include "storage/SysCalls.h"
#include "view/ZoomedOutPainter.h"
#include "view/GridGeometry.h"
#include "view/FormatText.h"
#include "view/Palette.h"
#include "view/StatusText.h"
#include "view/ViewerState.h"

class QLabel;
class QStatusBar;

namespace tessarin {

class TSaveTarget;

class TForm1 : public TForm {
public:
    // Creating the window empties the state and loads the file named by the
    // first argument when it is an existing regular file.
    TForm1(TApplication& app, const std::vector<std::string>& args, TSysCalls& sys = DefaultSysCalls());
    ~TForm1() override;

    TViewerState State;
    // The document's file name, exactly as it came from the command line or a dialog.
    std::string DocumentFileName;
    // The document's file as loaded or last saved, to notice changes made by others.
    TFileStamp DocumentStamp;

    // Menu items, named as the menu shows them.
    TMenuItem *Open2, *Save1, *Saveas1, *Exit1;
    TMenuItem *Stretch1, *Ascend1, *Desend1, *Invert1, *Mirror1, *Playfield1, *LowBitFirst1;
    TMenuItem *Nshortcut, *N1, *N2, *N3, *N4, *N5, *N6;
    TMenuItem *RowStride1, *ZoomIn1, *ZoomOut1, *ActualSize1;
    TMenuItem *SideBySide1, *OneAfterAnother1;
    TMenuItem *Goto1, *Bitmode, *Syncoffsets1, *About1;
    TMenuItem *Undo1, *Redo1, *StatusBar1, *PictureWidth1;
    // The Edit menu: Undo and Redo first; further edit commands follow them.
    QMenu* EditMenu = nullptr;

    // The steps Undo and Redo take back and do again.
    TEditHistory History;
    // Whether the image holds edits not yet saved: the history knows, from its clean point.
    bool Modified() const { return History.IsEdited(); }
    TMenuItem *Exportpicture1;
    TMenuItem *Copy1, *Copyformat1Hex, *Copyformat1CArray, *Copyformat1Asm, *Copyrange1, *Paste1;
    TMenuItem *Findbytes1, *Findnext1, *Findprevious1;
    TMenuItem *Records1, *Gotorecord1;

    // The clipboard that Copy and Paste use: the system's unless a test passes its own.
    TClipboard& Clipboard() const { return *clipboard_; }
    void SetClipboard(TClipboard& clipboard) { clipboard_ = &clipboard; }

    // The options as their check marks stand now.
    TViewOptions Options() const;
    // The grid as the state, the options and the client area stand now.
    TGridGeometry Geometry() const;

    // app/MainWindow.cpp: start-up and loading
    void FormCreate(const std::vector<std::string>& args);
    void ClearFile();
    void LoadFile();
    // What the command line asks once the file is open: its records and the lead
    // column's top row. Returns a line for standard error when the offset lies outside
    // the file (nothing is moved then), empty otherwise.
    std::string ApplyStartOptions(const TStartOptions& options);

    // app/FileCommands.cpp
    // False when the user chose not to save over a file changed on disk.
    bool SaveFile();
    // A Yes/No question before a save, No the default; true for Yes.
    bool AskBeforeSaving(const std::string& question);
    // Asks before a file that someone else may have put at the name is replaced, or
    // says why it cannot be; false when nothing is to be written.
    bool ConfirmReplacing(TSaveTarget& target, const std::string& name);
    // Whether a name leads to the document's own file (or its place, when deleted).
    bool NamesDocument(const std::string& name);
    bool QuerySaveChanges();
    void Open2Click(TMenuItem& sender);
    void Save1Click(TMenuItem& sender);
    void Saveas1Click(TMenuItem& sender);
    void Exit1Click(TMenuItem& sender);
    void FormClose(bool& canClose);
    // Opens the first dropped file as Open does once its dialog has chosen it.
    void FormDropFiles(const std::vector<std::string>& files);

    // app/AboutBox.cpp
    void About1Click(TMenuItem& sender);

    // view/GridPainter.cpp
    void FormPaint();
    void FrameCurrentColumn(TColor color);
    // Tiles: a line of another shade on the grid lines at every tile's edge.
    void MarkTileEdges();

    // view/Layout.cpp
    void FormResize();
    void N1Click(TMenuItem& sender);
    void NshortcutClick(TMenuItem& sender);
    void Stretch1Click(TMenuItem& sender);
    void RowStride1Click(TMenuItem& sender);
    // Sets the grid's size to a zoom level; a level outside the table changes nothing.
    void SetZoomLevel(int level);
    void Invert1Click(TMenuItem& sender);
    void PictureWidth1Click(TMenuItem& sender);
    // Shows one picture `bytes` across (1..kMaxPictureWidth), or with 0 the byte
    // columns as they stood before the picture (moved as far as the picture scrolled).
    // forTiles: the sheet of tiles takes that width, keeping the row stride.
    void SetPictureWidth(int bytes, bool forTiles = false);

    // view/PixelFormats.cpp: how many bits make a pixel, and where they lie
    void CreatePixelFormatCommands(QMenu* view);
    void SetPixelFormat(TPixelFormat format);
    // The columns a byte width of `columns` gives in the pixel format: whole pictures of
    // its planes (a picture width: one column a plane).
    int ColumnsForFormat(int columns) const;
    std::array<TMenuItem*, kPixelFormats.size()> PixelFormatItems{};
    TMenuItem *LowBitsFirst1 = nullptr, *VerticalBytes1 = nullptr, *TopBitFirst1 = nullptr, *FormatFromFile1 = nullptr;
    // A described format: pixels, planes on their offsets from the lead column, stride,
    // tiles and palette (a name beside `folder`); returns the message when it cannot
    // be shown, and then changes nothing.
    std::string ApplyFormat(const TFormatDescription& format, const std::string& folder);
    std::string ApplyFormatText(std::string_view text, const std::string& folder);
    std::string LoadFormatFile(const std::string& name);
    void FormatFromFile1Click();

    // view/Palettes.cpp: the colours of pixel values
    void CreatePaletteCommands(QMenu* view);
    // The colour of every pixel value, 2^bits of them, reversed under Invert.
    std::vector<QRgb> ShownPalette() const;
    // Reads a palette file and shows it; returns the message when it cannot (and then
    // changes nothing).
    std::string LoadPaletteFile(const std::string& name);
    void PaletteFromFile1Click();
    void PaletteFromBytes1Click();
    TMenuItem *PaletteFromFile1 = nullptr, *PaletteFromBytes1 = nullptr;

    // view/Tiles.cpp: a sheet of tiles
    void CreateTileCommands(QMenu* view);
    void Tiles1Click();
    // Shows the sheet of tiles, or (tiles off) the byte columns as they were.
    void SetTiles(const TViewerState::TTileSettings& tiles);
    // Puts the block of tile rows that holds `address` on top and its tile in view.
    void ShowTileHolding(int64_t address);
    TMenuItem* Tiles1 = nullptr;

    // view/FileMapView.cpp: the whole file as a strip beside the grid
    void CreateFileMapCommands(QMenu* view);
    // Works the map out afresh on its thread (after loading and after every edit), or
    // stops that work and waits for it (before the bytes change).
    void StartFileMap();
    void StopFileMap();
    // After a save, a large file's image follows the file saved (see FileCommands.cpp).
    void FollowTheSavedFile();
    bool copyFromFile_ = true;
    // Reads what Copy is about to copy (rows in view, a record whole); false when a read failed.
    bool MakeSureOfCopiedRows();
    // Runs `ensure` (a read of bytes a command is about to use); false when a read failed.
    // A read that fails is told once, after the event in hand (a paint shows no box), and
    // the bytes not read show as 0; a file found changed on disk is asked about the same way.
    bool MakeSureOf(const std::function<void()>& ensure);
    void AskAboutTheFileOnDisk();
    bool askingAboutFile_ = false;
    std::string readError_;
    void DrawFileMap();
    // A press (or a drag's move) at x, y: on the map it scrolls there and returns true.
    bool MapPointer(int x, int y, bool press);
    // Whether x lies on the map's left edge, where a drag sizes it; and that size, its
    // left edge at x (16 to 240 pixels).
    bool MapGrip(int x) const;
    void SizeFileMap(int x);
    void MapHover(int x, int y, bool inside);
    static std::string FileMapLegend();
    // The map as last worked out; whether it is being worked out now.
    const TFileMap& FileMap() const { return fileMap_; }
    bool FileMapBusy() const { return mapBusy_; }
    TMenuItem* FileMap1 = nullptr;

    // app/GuessWidth.cpp: a picture's width guessed from the bytes
    void GuessWidth1Click();
    TMenuItem* GuessWidth1 = nullptr;

    // navigation/Panning.cpp: a picture wider than the window
    // Pans so that `bytes` byte places lie left of the view (kept in range).
    void PanTo(int bytes);
    // The horizontal scroll bar's range, page and position as the grid stands.
    void UpdateHorzScrollBar();
    // A notch of the horizontal wheel pans four byte places.
    void FormMouseWheelHorizontal(int steps);
    // Makes byte place b (from the picture's left edge) show, panning as little as it can.
    void PanToShow(int place);
    // Moves a picture's top row to the row that holds `address`, keeping the rows'
    // place in the stride, and pans to it; where no row shows it (a stride longer than
    // the picture), the top row starts at it.
    void ShowInPicture(int64_t address, int64_t length = 1);
    // After a scroll that may have left a picture's byte `address` off its top row's
    // view: pans to it when the top row holds it.
    void PanToAddressOnTopRow(int64_t address, int64_t length = 1);

    // navigation/Scrolling.cpp
    void ScrollBar1Change();
    void ApplyScrollToOffsets();
    void FormKeyDown(Qt::Key key, TShiftState shift);
    void FormMouseWheelDown(TShiftState shift);
    void FormMouseWheelUp(TShiftState shift);
    void Ascend1Click(TMenuItem& sender);
    void Syncoffsets1Click(TMenuItem& sender);
    // Gives the column at display position p the lead column's offset + p * step.
    void LineUpColumns(int64_t step);

    // navigation/ColumnSelection.cpp
    void SelectColumnRight();
    void SelectColumnLeft();
    // The scroll bar on the current column's offset, the column in view, repainted.
    void ShowCurrentColumn();
    void FormShortCut(Qt::Key key, TShiftState shift, bool& handled);
    void Mirror1Click(TMenuItem& sender);

    // navigation/BitEditing.cpp
    void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TShiftState shift, int x, int y);
    void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void BitmodeClick(TMenuItem& sender);
    // Edits one screen cell of the stroke unless it is the cell edited last; returns
    // whether it did.
    bool EditCell(const TGridGeometry& g, int k, int row);
    // Above one bit a pixel: chooses the value a left stroke paints; one the palette
    // has no colour for changes nothing.
    void ChooseColour(int value);

    // navigation/Goto.cpp
    void Goto1Click(TMenuItem& sender);

    // app/UndoRedo.cpp
    void Undo1Click(TMenuItem& sender);
    void Redo1Click(TMenuItem& sender);
    // Captions and enabled states of Undo and Redo as the history stands.
    void UpdateUndoItems();

    // view/StatusBar.cpp
    void StatusBar1Click(TMenuItem& sender);
    // Shows the state as it stands now in the status bar, when it is shown.
    void UpdateStatusBar();
    // The status bar's whole text as it stands, before the bar's width leaves parts
    // out; empty while the bar is hidden.
    std::string StatusBarText() const;
    // Above one bit a pixel, the palette's first 16 colours beside the text, the chosen
    // one framed; a click on one chooses it.
    void UpdateSwatches();

protected:
    void PictureChanged() override { UpdateStatusBar(); }
    // app/ClipboardCommands.cpp: the Edit menu's copy and paste
    // Appends a separator and the copy, paste and find items to `edit`.
    void CreateEditCommands(QMenu* edit);
    void Copy1Click(TMenuItem& sender);
    void CopyformatClick(TMenuItem& sender);
    void Copyrange1Click(TMenuItem& sender);
    void Paste1Click(TMenuItem& sender);
    // Overwrites the image from `address` on with `bytes`, marks it modified and repaints.
    // Expects the bytes to lie wholly inside the file.
    void PasteBytesAt(int64_t address, const std::vector<uint8_t>& bytes);

    // app/Records.cpp: a header and records of one size
    void CreateRecordCommands(QMenu* view);
    void Records1Click(TMenuItem& sender);
    void Gotorecord1Click(TMenuItem& sender);
    // On a sheet of tiles, Go to record takes a tile's number.
    void GotoTile();
    // A thin line on the edge of each row that holds a record's first bytes.
    void MarkRecordStarts();

    // app/ExportPicture.cpp
    void Exportpicture1Click(TMenuItem& sender);

    // app/FindBytes.cpp
    void Findbytes1Click(TMenuItem& sender);
    void Findnext1Click(TMenuItem& sender);
    void Findprevious1Click(TMenuItem& sender);
    // Find next or previous with the bytes last searched for (asks for them when none).
    void FindAgain(TMenuItem& sender, bool forward);

private:
    void CreateMenu();
    void AttachLoadedHandlers();
    void DetachHandlers();
    void ResizeReaction();
    void SetLoadedItemsEnabled(bool enabled);
    // Puts back what an undo or redo step wrote and shows it.
    void ShowStep(const TStepResult& step);
    void ScrollToChangedBytes(std::span<const TByteRange> ranges);
    void TellLostHistory();
    void PointerMoved(int x, int y, bool inside);
    TStatusValues StatusBarValues() const;
    void ActivateLayouts();

    // Copy and Copy range: the bytes as text in the chosen format, and their picture.
    // rowLength: the bytes of one row of a picture, each then on a line of its own.
    void CopyBytes(const std::vector<uint8_t>& bytes, int64_t startAddress, const QImage& picture,
                   size_t rowLength = 0);
    // What Ctrl+C copies: with records set, the record that holds the current column's
    // top row, whole; otherwise the rows in view. Its bytes in file order, a line of
    // text a row, and what its picture shows.
    struct TCopyRows {
        std::vector<uint8_t> Bytes;
        int64_t Start = 0;     // the address of the first byte
        size_t RowLength = 0;  // bytes a line; 0 for the format's own layout
        // The bit order of each screen place of a row; one place for a single column.
        std::vector<std::array<uint8_t, 8>> Masks;
        // The picture: the rows in view, or (when null) the bytes of `Shown`, rows of
        // Masks.size() bytes at their screen places, from the top of the screen down.
        QImage Picture;
        std::vector<uint8_t> Shown;
    };
    TCopyRows CopiedRows() const;
    // A message box with the stop icon and an OK button.
    void ShowStop(const std::string& text, const std::string& caption = "Tessarin");
    // Moves the current column to the next match of the last pattern after its top row,
    // or to the one before it.
    void FindFromTopRow(bool forward);

    TSysCalls& sys_;
    TClipboard* clipboard_ = &SystemClipboard();
    // The last pattern searched for, as typed, and where its last match took the
    // current column: Find next goes on from that match while the column stays there,
    // also when the scroll range kept the match off the top row.
    std::string findText_;
    TFindPattern findPattern_;
    int findColumn_ = -1;
    int64_t findTop_ = -1, findMatch_ = -1;
    // The matches of the last search, while the current column still shows its match.
    std::optional<TMatchCount> findCount_;
    // The record of the last match, when records were set: its first row went to the top.
    std::optional<int64_t> findRecord_;
    std::optional<TMatchCount> ShownMatch() const;
    TRadioGroup orderGroup_;
    TRadioGroup widthGroup_;
    // The status bar: made when first shown.
    QLabel* statusLabel_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    // Where the pointer was last seen over the client area, for the status bar.
    bool pointerInside_ = false;
    int pointerX_ = 0, pointerY_ = 0;
    TRadioGroup copyFormatGroup_;
    TRadioGroup formatGroup_;
    TRadioGroup paletteGroup_;
    // Where the colours come from.
    enum class TPaletteKind { BuiltIn, FromFile, FromBytes };
    struct TPaletteChoice {
        TPaletteKind Kind = TPaletteKind::BuiltIn;
        TBuiltInPalette BuiltIn = TBuiltInPalette::Greys;
        std::vector<uint32_t> Colours;  // read from a file
        // Read from the document: colours of Format from Address, bank Bank of them.
        int64_t Address = 0;
        TColourFormat Format = TColourFormat::Bgr555Le;
        int Bank = 0;
    } palette_;
    void PaletteChanged();
    void RestorePaletteCheck();
    // The swatches in the status bar, made with it.
    QWidget* swatches_ = nullptr;
    // The file map and the thread that works it out.
    TFileMap fileMap_;
    std::thread mapWorker_;
    std::atomic<bool> mapStop_{false};
    uint64_t mapGeneration_ = 0;
    bool mapBusy_ = false, pointerOnMap_ = false, pointerOnGrip_ = false, mapCursorBusy_ = false;
    // The tile edges the last paint drew over grid lines.
    std::vector<TRect> tileEdges_;
    // Zoomed out, the grid's rows laid whole, with what they keep across paints.
    TZoomedOutPainter zoomedOutPainter_;
};

// The open dialog's filters, the first one selected.
std::vector<TFileFilter> OpenDialogFilters();

}  // namespace tessarin
