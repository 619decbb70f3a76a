// Start-up, loading and the menu bar of the real window.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <functional>
#include <stdexcept>

#include "platform/Application.h"
#include "storage/ParallelRead.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Drives a TForm1 with simulated keys, clicks, menu triggers and queued dialog answers, then
// compares its state, its menus and the boxes it showed with what is expected. A test starts the
// window through its fixture, queues answers in dialogs before the action that will ask for them,
// and afterwards reads dialogs.Messages, which keeps growing, so box counts are cumulative within
// a test. Load errors come from FailingSysCalls, a one-shot failure that has to be armed before
// the load it should hit. Handler errors come from swapping a throwing function into the form's
// events. Many steps build on the state left by earlier ones, so their order matters.
const char* const kEmptyTitle = "Tessarin - No File Loaded";

// Checks the state shared by a start without usable data and a failed load. It may be called
// repeatedly on the same window, as it changes nothing.
void ExpectEmptyState(TForm1& f) {
    EXPECT_EQ(f.Caption(), kEmptyTitle);
    // These four items need a loaded file. The item and its QAction hold separate enabled flags,
    // so both are read: an item that is off while its action is still on would leave the shortcut
    // working.
    for (TMenuItem* item : {f.Save1, f.Saveas1, f.Goto1, f.Syncoffsets1}) {
        SCOPED_TRACE(item->Name());
        EXPECT_FALSE(item->Enabled());
        EXPECT_FALSE(item->Action()->isEnabled());
    }
    EXPECT_FALSE(f.ScrollBar().Enabled());
    EXPECT_FALSE(f.ScrollBarWidget()->isEnabled());
    EXPECT_EQ(f.State.FileSize, 0);
    EXPECT_FALSE(f.Modified());
    for (int c = 0; c < kMaxColumns; ++c) EXPECT_EQ(f.State.ColumnOffsets[size_t(c)], 0) << "column " << c;
}

// The counterpart of ExpectEmptyState for the same four items and the scroll bar. It does not look
// at the contents, which callers compare themselves.
void ExpectLoadedItems(TForm1& f) {
    for (TMenuItem* item : {f.Save1, f.Saveas1, f.Goto1, f.Syncoffsets1}) {
        SCOPED_TRACE(item->Name());
        EXPECT_TRUE(item->Enabled());
        EXPECT_TRUE(item->Action()->isEnabled());
    }
    EXPECT_TRUE(f.ScrollBar().Enabled());
    EXPECT_TRUE(f.ScrollBarWidget()->isEnabled());
}

// ---------------------------------------------------------------------------
// Starting without a loadable file.

enum class StartKind { NoArgument, MissingFile, Directory, EmptyFile };

// One way of starting without data. The name becomes the suffix of the generated test name, so it
// has to be unique in the list and made of characters that GoogleTest accepts there.
struct EmptyStart {
    const char* name;
    StartKind kind;
};

void PrintTo(const EmptyStart& c, std::ostream* os) { *os << c.name; }

class StartupEmpty : public WindowFixture, public ::testing::WithParamInterface<EmptyStart> {};

TEST_P(StartupEmpty, ShowsTheEmptyStateWithoutAnyBox) {
    std::vector<std::string> args;
    std::string expectedName;
    // A missing path and a directory leave expectedName empty, because the window is expected to
    // forget such an argument. A file of zero bytes does exist, so its name is kept even though
    // the window shows the empty state.
    switch (GetParam().kind) {
        case StartKind::NoArgument: break;
        case StartKind::MissingFile: args = {(dir.Path() / "missing.bin").string()}; break;
        case StartKind::Directory: args = {dir.Path().string()}; break;
        case StartKind::EmptyFile:
            args = {dir.Write("empty.bin", std::vector<uint8_t>{})};
            expectedName = args[0];
            break;
    }
    auto& f = Start(args);
    ExpectEmptyState(f);
    EXPECT_EQ(f.DocumentFileName, expectedName);
    EXPECT_TRUE(dialogs.Messages.empty());

    // The shortcuts of the disabled items reach nothing: neither the real handlers
    // (no dialog is asked for) nor any handler at all.
    PressKey(Qt::Key_S, Qt::ControlModifier);
    PressKey(Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
    PressKey(Qt::Key_G, Qt::ControlModifier);
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.SaveRequests.empty());
    EXPECT_TRUE(dialogs.Inputs.empty());
    EXPECT_TRUE(dialogs.Messages.empty());

    int clicks = 0;
    // The first round of keys could pass just because the real handlers did nothing without a
    // file. Replacing them with a counter shows that a disabled item does not call its handler at
    // all.
    for (TMenuItem* item : {f.Save1, f.Saveas1, f.Goto1, f.Syncoffsets1}) item->OnClick = [&](TMenuItem&) { ++clicks; };
    PressKey(Qt::Key_S, Qt::ControlModifier);
    PressKey(Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
    PressKey(Qt::Key_G, Qt::ControlModifier);
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    // Triggering the actions directly covers the way in that needs no shortcut. Four shortcuts and
    // four triggers together must still leave the count at 0.
    for (TMenuItem* item : {f.Save1, f.Saveas1, f.Goto1, f.Syncoffsets1}) Trigger(item);
    EXPECT_EQ(clicks, 0);
    ExpectEmptyState(f);

    // Keys do reach the window: the byte width shortcut works in this state.
    PressKey(Qt::Key_W, Qt::ControlModifier);
    // The width starts at 1, so one press gives 2. This is the control for the checks above: had
    // the keys been lost on the way to the window, the zero click count would prove nothing.
    EXPECT_EQ(f.State.ByteWidth, 2);
    EXPECT_TRUE(f.N2->Checked());
    EXPECT_EQ(f.Caption(), kEmptyTitle);
    EXPECT_TRUE(dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartupEmpty,
                         ::testing::Values(EmptyStart{"NoArgument", StartKind::NoArgument},
                                           EmptyStart{"MissingFile", StartKind::MissingFile},
                                           EmptyStart{"Directory", StartKind::Directory},
                                           EmptyStart{"EmptyFile", StartKind::EmptyFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Loading a file named on the command line.

struct LoadedSize {
    // The sizes sit around the point where the offset column changes. 65535 bytes still use four
    // hex digits and a column 30 pixels wide; 65536 bytes switch to eight digits and 58 pixels.
    int32_t size;
    int offsetWidth;
    const char* format;
};

void PrintTo(const LoadedSize& c, std::ostream* os) { *os << c.size << " bytes"; }

class StartupLoaded : public WindowFixture, public ::testing::WithParamInterface<LoadedSize> {};

TEST_P(StartupLoaded, LaysOutForTheFileSize) {
    const auto param = GetParam();
    const auto bytes = Pattern(size_t(param.size), 7);
    auto& f = Start({dir.Write("some data.a26", bytes)});
    EXPECT_EQ(f.Caption(), "Tessarin - some data.a26");
    EXPECT_EQ(f.DocumentFileName, (dir.Path() / "some data.a26").string());
    ExpectLoadedItems(f);
    EXPECT_EQ(f.State.FileSize, param.size);
    // Has to stop the test here, because std::equal below reads as many bytes from Data() as were
    // written to the file and would run over an empty buffer.
    ASSERT_FALSE(f.State.Bytes.Empty());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), f.State.Bytes.Data()));
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.State.OffsetWidth, param.offsetWidth);
    EXPECT_EQ(f.State.OffsetFormat, param.format);
    // A row is 12 pixels high and a partly visible row is not counted, because the division rounds
    // down.
    const int rows = f.ClientHeight() / 12;
    // The scroll range ends at the last byte less the rows that fit, and not below 0. With a
    // client height of 480 there are 40 rows, so 1000 bytes give 1000 - 1 - 40 = 959, while a file
    // of 1 byte gives -40, which becomes 0.
    EXPECT_EQ(f.ScrollBar().Max(), std::max(param.size - 1 - rows, 0));
    EXPECT_EQ(f.ScrollBar().Position(), 0);
    for (int c = 0; c < kMaxColumns; ++c) EXPECT_EQ(f.State.ColumnOffsets[size_t(c)], 0) << "column " << c;
    EXPECT_TRUE(GridShowsBytes(f, bytes));
    EXPECT_TRUE(dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, StartupLoaded,
                         ::testing::Values(LoadedSize{1, 30, "%4.4x"}, LoadedSize{1000, 30, "%4.4x"},
                                           LoadedSize{65535, 30, "%4.4x"}, LoadedSize{65536, 58, "%8.8x"},
                                           LoadedSize{70001, 58, "%8.8x"}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

// ---------------------------------------------------------------------------
// Load failures: one error box, the empty state, and a window that still works.

enum class FailAt { None, Open, ReadShort, Read, PartShort, PartRead, Close, Allocate };

// The real calls, except that the next call of the chosen kind fails once. A large
// file's parts are read on several threads, so which call that is is decided once.
class FailingSysCalls : public TSysCalls {
public:
    // The failure still to be delivered. It drops back to None once a call has taken it, so a test
    // can also read it to learn whether the chosen call was reached.
    std::atomic<FailAt> failing = FailAt::None;
    // The errno value for Fail. It is a plain int, so it must be set before the load starts and
    // left alone while reading threads may be running.
    int error = 0;

    int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
        // The file itself, not a folder on the way to it.
        const bool file = (flags & O_PATH) == 0;
        // Fails before the real call, so no descriptor is opened that nobody would close.
        if (file && Take(FailAt::Open)) return Fail();
        const int fd = TSysCalls::OpenAt(dir, name, flags, mode);
        // Remembers the file's descriptor so that Close can tell it from the descriptors of the
        // folders opened with O_PATH.
        if (file) fileFd_ = fd;
        return fd;
    }
    ssize_t Read(int fd, void* buf, size_t count) override {
        // A return of 0 is how read reports the end of the file, so the caller sees a file shorter
        // than expected and not a system error. That is why this case needs no errno.
        if (Take(FailAt::ReadShort)) return 0;
        if (Take(FailAt::Read)) return Fail();
        return TSysCalls::Read(fd, buf, count);
    }
    // The same two failures for reads at a given offset. Several threads may arrive here together,
    // and Take lets just one of them fail while the others read normally.
    ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
        if (Take(FailAt::PartShort)) return 0;
        if (Take(FailAt::PartRead)) return Fail();
        return TSysCalls::PRead(fd, buf, count, offset);
    }
    int Close(int fd) override {
        const int result = TSysCalls::Close(fd);  // the descriptor goes either way
        // A copy is needed because compare_exchange_strong overwrites its first argument when the
        // values differ. If 7 is remembered, Close(5) leaves fileFd_ at 7 and returns the real
        // result. Close(7) sets fileFd_ to -1 and goes on to the possible failure, and a later
        // descriptor that reuses number 7 is not mistaken for the file until OpenAt records it.
        int file = fd;
        if (!fileFd_.compare_exchange_strong(file, -1)) return result;
        if (Take(FailAt::Close)) return Fail();
        return result;
    }
    bool Allocate(TByteBuffer& buffer, size_t size) override {
        // Refuses before the buffer is touched, so it stays as the caller passed it.
        if (Take(FailAt::Allocate)) return false;
        return TSysCalls::Allocate(buffer, size);
    }

private:
    // Claims the pending failure if it is of this kind, in one atomic step: of several threads
    // asking at once, one gets true and the rest find None. A mismatch writes the current value
    // into at, which is harmless because at is passed by value.
    bool Take(FailAt at) { return failing.compare_exchange_strong(at, FailAt::None); }
    std::atomic<int> fileFd_ = -1;
    // Reports an error the way a system call does, with -1 and errno. errno belongs to the calling
    // thread, so this has to run on the thread whose call is failing.
    int Fail() const {
        errno = error;
        return -1;
    }
};

// One injected failure and the exact text its box must show. The same entry is used for two loads,
// one from the command line and one from the open dialog.
struct LoadFailure {
    const char* name;
    FailAt at;
    // Stays 0 where the failure carries no errno: the short reads and the refused allocation.
    int error;
    const char* text;
    // The two part cases override this with kParallelReadThreshold + 10, since a file of 2000
    // bytes would not reach PRead and the armed failure would be left over.
    size_t size = 2000;  // of the file that fails to load
};

void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.name; }

class StartupLoadFailure : public WindowFixture, public ::testing::WithParamInterface<LoadFailure> {
protected:
    TForm1& StartWithCalls(const std::vector<std::string>& args) { return Start(args, sys); }
    // Arms a single failure. It has to be called again before the next load that should fail;
    // loads in between go through the real calls.
    void Arm() {
        sys.failing = GetParam().at;
        sys.error = GetParam().error;
    }
    // Takes the total number of boxes expected so far, not the number of new ones. A failed ASSERT
    // leaves just this helper and the calling test carries on.
    void ExpectOneMoreErrorBox(size_t count) {
        // Also guards the call to back() below, which needs at least one message.
        ASSERT_EQ(dialogs.Messages.size(), count);
        const auto& box = dialogs.Messages.back();
        EXPECT_EQ(box.Text, GetParam().text);
        EXPECT_EQ(box.Caption, "Tessarin");
        EXPECT_EQ(box.Icon, TMsgIcon::Stop);
        EXPECT_EQ(box.Buttons, TMsgButtons::Ok);
        // Without this check a case could pass on an error from some other source while its own
        // failure was still waiting.
        EXPECT_EQ(sys.failing.load(), FailAt::None) << "the chosen call was never made";
    }

    FailingSysCalls sys;
};

TEST_P(StartupLoadFailure, ShowsOneErrorBoxAndLeavesTheEmptyState) {
    const auto goodBytes = Pattern(3000, 3);
    const std::string good = dir.Write("good.bin", goodBytes);
    const std::string bad = dir.Write("bad.bin", GetParam().size, 4);

    // From the command line.
    Arm();
    auto& f = StartWithCalls({bad});
    ExpectOneMoreErrorBox(1);
    ExpectEmptyState(f);
    EXPECT_EQ(f.DocumentFileName, bad);
    EXPECT_TRUE(f.State.Bytes.Empty());
    // Every pixel of the client area has the plain background colour, so no part of a grid was
    // painted.
    EXPECT_EQ(CountPixels(f, Colour(TColor::clBtnFace)), f.ClientWidth() * f.ClientHeight());

    // The window goes on: a good file loads through the open dialog.
    dialogs.OpenAnswers.push_back(good);
    // The failure was used up by the first load, so this one runs on the real calls with the same
    // FailingSysCalls object.
    Trigger(f.Open2);
    EXPECT_EQ(f.Caption(), "Tessarin - good.bin");
    EXPECT_EQ(f.State.FileSize, 3000);
    ExpectLoadedItems(f);
    EXPECT_TRUE(GridShowsBytes(f, goodBytes));
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.ScrollBar().Position(), 1);
    EXPECT_EQ(dialogs.Messages.size(), 1u);

    // From the open dialog, over a loaded and edited file whose changes are dropped.
    Click(Qt::LeftButton, f.State.OffsetWidth + 1 + 6, 6);
    ASSERT_TRUE(f.Modified());
    // Answers the question about unsaved changes. Answering No lets the load go ahead, so the
    // failing file replaces the edited one and the edit is lost.
    dialogs.MessageAnswers.push_back(TMsgResult::No);
    Arm();
    dialogs.OpenAnswers.push_back(bad);
    Trigger(f.Open2);
    // Box 0 is the command line error, box 1 the question about the edit and box 2 the new error.
    // The size is tested first so that reading index 1 is valid.
    ASSERT_GE(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[1].Buttons, TMsgButtons::YesNoCancel);
    ExpectOneMoreErrorBox(3);
    ExpectEmptyState(f);
    EXPECT_EQ(f.DocumentFileName, bad);
    EXPECT_EQ(CountPixels(f, Colour(TColor::clBtnFace)), f.ClientWidth() * f.ClientHeight());
    PressKey(Qt::Key_Down);  // no grid, no handler: nothing happens
    EXPECT_EQ(dialogs.Messages.size(), 3u);

    // The failed load also cleared the modified state, so this load asks nothing and the count
    // stays at 3.
    dialogs.OpenAnswers.push_back(good);
    Trigger(f.Open2);
    EXPECT_EQ(f.Caption(), "Tessarin - good.bin");
    EXPECT_EQ(f.ScrollBar().Position(), 0);
    EXPECT_TRUE(GridShowsBytes(f, goodBytes));
    EXPECT_EQ(dialogs.Messages.size(), 3u);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(Calls, StartupLoadFailure,
                         ::testing::Values(LoadFailure{"OpenAccessDenied", FailAt::Open, EACCES, "File access denied."},
                                           LoadFailure{"OpenTooManyFiles", FailAt::Open, EMFILE,
                                                       "Too many open files."},
                                           LoadFailure{"ReadShort", FailAt::ReadShort, 0, "Read beyond end of file."},
                                           LoadFailure{"ReadIoError", FailAt::Read, EIO, "I/O error 5."},
                                           LoadFailure{"PartReadShort", FailAt::PartShort, 0,
                                                       "Read beyond end of file.", kParallelReadThreshold + 10},
                                           LoadFailure{"PartReadIoError", FailAt::PartRead, EIO, "I/O error 5.",
                                                       kParallelReadThreshold + 10},
                                           LoadFailure{"AllocateFails", FailAt::Allocate, 0, "Out of memory."},
                                           LoadFailure{"CloseIoError", FailAt::Close, EIO, "I/O error 5."}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

using Startup = WindowFixture;

// Sets as much view state as possible on one file, then opens another. What belongs to the file
// (offsets, scroll position) must be reset, while what belongs to the view (width, stretch, order,
// column) must survive.
TEST_F(Startup, SecondFileResetsOffsetsAndKeepsTheViewSettings) {
    auto& f = StartWith(Pattern(1000, 1));
    Trigger(f.N3);
    Trigger(f.Stretch1);
    Trigger(f.Invert1);
    Trigger(f.Playfield1);
    Trigger(f.Desend1);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Tab);
    Trigger(f.Mirror1);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_PageDown);
    const int column = f.State.CurrentColumn;
    // Makes sure there is something to reset. If the position and all offsets were already 0, the
    // checks after the second load would pass without showing anything.
    ASSERT_NE(f.ScrollBar().Position(), 0);
    bool anyOffset = false;
    for (auto o : f.State.ColumnOffsets) anyOffset |= o != 0;
    ASSERT_TRUE(anyOffset);

    const auto second = Pattern(2000, 2);
    dialogs.OpenAnswers.push_back(dir.Write("second.bin", second));
    Trigger(f.Open2);
    EXPECT_EQ(f.Caption(), "Tessarin - second.bin");
    EXPECT_EQ(f.State.FileSize, 2000);
    for (int c = 0; c < kMaxColumns; ++c) EXPECT_EQ(f.State.ColumnOffsets[size_t(c)], 0) << "column " << c;
    EXPECT_EQ(f.ScrollBar().Position(), 0);
    EXPECT_EQ(f.State.ByteWidth, 3);
    EXPECT_TRUE(f.N3->Checked());
    EXPECT_EQ(f.State.CellWidth, 24);
    EXPECT_TRUE(f.Stretch1->Checked());
    EXPECT_TRUE(f.Mirror1->Checked());
    EXPECT_TRUE(f.Invert1->Checked());
    EXPECT_TRUE(f.Playfield1->Checked());
    EXPECT_TRUE(f.Desend1->Checked());
    EXPECT_FALSE(f.Ascend1->Checked());
    EXPECT_EQ(f.State.CurrentColumn, column);
    // Three bytes of 8 cells, each 24 pixels wide plus 1, make 600. The 30 pixel offset column,
    // which 2000 bytes still use, and 18 more pixels bring it to 648.
    EXPECT_EQ(f.ClientWidth(), 3 * 8 * 25 + 30 + 18);
    EXPECT_TRUE(GridShowsBytes(f, second));
    EXPECT_TRUE(dialogs.Messages.empty());
}

// ---------------------------------------------------------------------------
// The menu bar.

struct MenuEntry {
    // A pointer to member, so the table can be built before a window exists. It is resolved
    // against a live form with f.*e.item.
    TMenuItem* TForm1::*item;
    const char* name;
    const char* menu;  // title of the menu holding it; empty for the bar itself
    const char* caption;
    QKeySequence shortcut;
    bool checked;
    // False for the four items that need a file. Enabled is compared with this before anything is
    // loaded; after a load every row must be enabled.
    bool enabledWhenEmpty;
    bool visible;
};

// Expected state right after a start without a file. Ascend1 and N1 begin checked, being the
// defaults of their groups, and Nshortcut is the one hidden row. Captions and menu titles are
// compared exactly, including the & that marks the access key.
const MenuEntry kMenu[] = {
    {&TForm1::Open2, "Open2", "&File", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O), false, true, true},
    {&TForm1::Save1, "Save1", "&File", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), false, false, true},
    {&TForm1::Saveas1, "Saveas1", "&File", "Save &as...", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), false, false,
     true},
    {&TForm1::Exit1, "Exit1", "&File", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4), false, true, true},
    {&TForm1::Stretch1, "Stretch1", "&View", "Stretch", QKeySequence(Qt::CTRL | Qt::Key_T), false, true, true},
    {&TForm1::Ascend1, "Ascend1", "&View", "Ascend", QKeySequence(Qt::CTRL | Qt::Key_A), true, true, true},
    {&TForm1::Desend1, "Desend1", "&View", "Descend", QKeySequence(Qt::CTRL | Qt::Key_D), false, true, true},
    {&TForm1::Invert1, "Invert1", "&View", "Invert", QKeySequence(Qt::CTRL | Qt::Key_I), false, true, true},
    {&TForm1::Mirror1, "Mirror1", "&View", "Mirror", QKeySequence(Qt::CTRL | Qt::Key_M), false, true, true},
    {&TForm1::Playfield1, "Playfield1", "&View", "Playfield mode", QKeySequence(Qt::CTRL | Qt::Key_P), false, true,
     true},
    {&TForm1::Nshortcut, "Nshortcut", "Byte width", ".", QKeySequence(Qt::CTRL | Qt::Key_W), false, true, false},
    {&TForm1::N1, "N1", "Byte width", "&1 Byte", QKeySequence(), true, true, true},
    {&TForm1::N2, "N2", "Byte width", "&2 Bytes", QKeySequence(), false, true, true},
    {&TForm1::N3, "N3", "Byte width", "&3 Bytes", QKeySequence(), false, true, true},
    {&TForm1::N4, "N4", "Byte width", "&4 Bytes", QKeySequence(), false, true, true},
    {&TForm1::N5, "N5", "Byte width", "&5 Bytes", QKeySequence(), false, true, true},
    {&TForm1::N6, "N6", "Byte width", "&6 Bytes", QKeySequence(), false, true, true},
    {&TForm1::Goto1, "Goto1", "Options", "Goto address", QKeySequence(Qt::CTRL | Qt::Key_G), false, false, true},
    {&TForm1::Bitmode, "Bitmode", "Options", "Toggle bit mode", QKeySequence(Qt::CTRL | Qt::Key_B), false, true, true},
    {&TForm1::Syncoffsets1, "Syncoffsets1", "Options", "Sync offsets", QKeySequence(Qt::CTRL | Qt::Key_Z), false, false,
     true},
    {&TForm1::About1, "About1", "", "&About", QKeySequence(), false, true, true},
};

// The title of the menu (or "" for the bar) that shows this action.
std::string MenuOf(const QList<QAction*>& actions, QAction* action) {
    // Looks among a menu's own entries first and then goes down into its submenus. N3 is not
    // directly in &View, so the search enters the submenu there and returns "Byte width", the
    // innermost title.
    for (QAction* a : actions) {
        if (QMenu* menu = a->menu()) {
            if (menu->actions().contains(action)) return menu->title().toStdString();
            const std::string inner = MenuOf(menu->actions(), action);
            if (inner != "<none>") return inner;
        }
    }
    // Differs from the empty string, which stands for the bar itself, so an item found nowhere
    // cannot pass for one on the bar.
    return "<none>";
}

// Handles what the recursive search cannot report: an action that is itself a title on the bar,
// such as About1, gives an empty string.
std::string MenuOf(const TMenuBar& bar, QAction* action) {
    return bar.Titles().contains(action) ? "" : MenuOf(bar.Titles(), action);
}

TEST_F(Startup, MenuBarHoldsEveryItemInItsInitialState) {
    auto& f = Start();
    QStringList titles;
    for (QAction* top : f.MenuBar().Titles()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "Options", "&About"}));
    // Byte width is a submenu of View, after the view options; Status bar follows it.
    QMenu* view = f.MenuBar().Titles()[2]->menu();
    ASSERT_NE(view, nullptr);
    const auto items = view->actions();
    // The checks below index the last two entries, which needs at least two of them.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.last(), f.StatusBar1->Action());
    ASSERT_NE(items[items.size() - 2]->menu(), nullptr);
    EXPECT_EQ(items[items.size() - 2]->menu()->title(), "Byte width");

    for (const auto& e : kMenu) {
        SCOPED_TRACE(e.name);
        TMenuItem* item = f.*e.item;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(f.FindComponent(e.name), item);
        EXPECT_EQ(item->Name(), e.name);
        EXPECT_EQ(item->Action()->text().toStdString(), e.caption);
        EXPECT_EQ(item->Action()->shortcut(), e.shortcut);
        EXPECT_EQ(item->Checked(), e.checked);
        EXPECT_EQ(item->Action()->isChecked(), e.checked);
        EXPECT_EQ(item->Enabled(), e.enabledWhenEmpty);
        EXPECT_EQ(item->Visible(), e.visible);
        EXPECT_EQ(MenuOf(f.MenuBar(), item->Action()), e.menu);
    }
    // An action that is not checkable also reports isChecked() as false, so the table alone would
    // not notice a missing checkable flag on the items that start unchecked.
    for (TMenuItem* checkable : {f.Stretch1, f.Invert1, f.Mirror1, f.Playfield1, f.Bitmode, f.Ascend1, f.Desend1})
        EXPECT_TRUE(checkable->Action()->isCheckable()) << checkable->Name();

    // Loading enables every item.
    dialogs.OpenAnswers.push_back(dir.Write("a.bin", 100));
    Trigger(f.Open2);
    for (const auto& e : kMenu) EXPECT_TRUE((f.*e.item)->Enabled()) << e.name;
}

TEST_F(Startup, RadioGroupsKeepExactlyOneItemChecked) {
    auto& f = StartWith(Pattern(500, 5));
    TMenuItem* widths[] = {f.N1, f.N2, f.N3, f.N4, f.N5, f.N6};
    // Visits all six widths, up and down, and picks 2 twice in a row: choosing the checked item
    // again must leave it checked and not toggle it off.
    for (int pick : {3, 6, 1, 2, 2, 5, 4}) {
        SCOPED_TRACE("N" + std::to_string(pick));
        Trigger(widths[pick - 1]);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(widths[i]->Checked(), i == pick - 1) << "N" << i + 1;
            EXPECT_EQ(widths[i]->Action()->isChecked(), i == pick - 1) << "N" << i + 1;
        }
        EXPECT_EQ(f.State.ByteWidth, pick);
    }

    struct OrderStep {
        TMenuItem* TForm1::*item;
        // The expected state of Ascend1 after the click; Desend1 must be the opposite. The
        // repeated steps test the same rule as the double 2 above.
        bool ascend;
    };
    const OrderStep order[] = {{&TForm1::Desend1, false},
                               {&TForm1::Desend1, false},
                               {&TForm1::Ascend1, true},
                               {&TForm1::Ascend1, true},
                               {&TForm1::Desend1, false}};
    for (const auto& step : order) {
        SCOPED_TRACE((f.*step.item)->Name());
        Trigger(f.*step.item);
        EXPECT_EQ(f.Ascend1->Checked(), step.ascend);
        EXPECT_EQ(f.Desend1->Checked(), !step.ascend);
        EXPECT_EQ(f.Ascend1->Action()->isChecked(), step.ascend);
        EXPECT_EQ(f.Desend1->Action()->isChecked(), !step.ascend);
    }
}

TEST_F(Startup, HiddenByteWidthItemKeepsItsShortcutInBothStates) {
    auto& f = Start();
    EXPECT_FALSE(f.Nshortcut->Visible());
    EXPECT_FALSE(f.Nshortcut->Action()->isVisible());
    PressKey(Qt::Key_W, Qt::ControlModifier);
    // The shortcut moves the width one step up from its current value. It goes from 1 to 2 here
    // and from 2 to 3 after the load, which also shows that loading does not reset the width.
    EXPECT_EQ(f.State.ByteWidth, 2);
    EXPECT_TRUE(f.N2->Checked());

    dialogs.OpenAnswers.push_back(dir.Write("a.bin", 100));
    Trigger(f.Open2);
    ASSERT_EQ(f.State.FileSize, 100);
    PressKey(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.State.ByteWidth, 3);
    EXPECT_TRUE(f.N3->Checked());
    EXPECT_FALSE(f.N2->Checked());
    // Three bytes of 104 pixels, which is 8 times 13, where the stretched layout has 8 times 25.
    // With 30 and 18 added the width is 360.
    EXPECT_EQ(f.ClientWidth(), 3 * 104 + 30 + 18);
}

// The shortcut hook sees each press of a column key (Tab, Backtab, Return, Enter)
// once, before the menu's shortcuts; every other key goes on to the menu and the
// key-down handler without passing it.
TEST_F(Startup, ShortcutHookSeesEachColumnKeyPressOnce) {
    auto& f = StartWith(Pattern(1000, 13));
    std::vector<int> seen;
    // Copied before the hook is replaced, so that the recorder can pass each call on. Without the
    // real hook, handled would not be set and the column would not move.
    const auto hook = f.Events.OnShortCut;
    f.Events.OnShortCut = [&](Qt::Key key, TShiftState shift, bool& handled) {
        seen.push_back(key);
        hook(key, shift, handled);
    };
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> keys;  // as the hook sees them
    };
    const Case cases[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, {}},
        {"A", Qt::Key_A, Qt::NoModifier, {}},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, {}},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, {Qt::Key_Tab}},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, {Qt::Key_Tab}},
        {"Return", Qt::Key_Return, Qt::NoModifier, {Qt::Key_Return}},
        {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, {}},
        {"Ctrl+D again", Qt::Key_D, Qt::ControlModifier, {}},
    };
    // The keys act on one window in sequence, so the state checked after the loop is their
    // combined result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(seen, c.keys);
    }
    // The keys did their work once each.
    EXPECT_EQ(f.State.ByteWidth, 2);
    // With two columns, Tab, Shift+Tab and Return end in column 1 when each moves one step. If
    // each had acted twice, the column would be back at 0, and the single Ctrl+W would have given
    // a width of 3.
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_TRUE(f.Desend1->Checked());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// A disabled item does nothing, whether triggered or reached by its shortcut; the
// same item enabled again does its work, so the keys did reach the window.
TEST_F(Startup, DisabledItemsIgnoreTriggerAndShortcut) {
    auto bytes = Pattern(1000, 9);
    bytes[0] = 0x00;  // a left click on its first cell sets a bit
    const std::string path = dir.Write("edit.bin", bytes);
    auto& f = Start({path});

    struct Case {
        const char* name;
        TMenuItem* item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> arrange;   // makes the item's work visible
        // Must be false after the disabled attempts and true after the enabled one, so it has to
        // test something that arrange has not already brought about.
        std::function<bool()> happened;  // whether the item did its work
    };
    // The cases share one window and depend on their order. Goto answers "10", which is read as
    // hexadecimal and leaves column 0 at offset 16; the sync case then relies on that offset.
    const Case cases[] = {
        {"Save", f.Save1, Qt::Key_S, Qt::ControlModifier,
         [&] {
             const auto& s = f.State;
             Click(Qt::LeftButton, s.OffsetWidth + 1 + 6, 6);  // sets or clears cell 0 of byte 0
             ASSERT_TRUE(f.Modified());
         },
         [&] { return ReadBytes(path)[0] != bytes[0]; }},
        {"Save as", f.Saveas1, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier,
         [&] { dialogs.SaveAnswers.push_back((dir.Path() / "copy.bin").string()); },
         [&] { return !dialogs.SaveRequests.empty(); }},
        {"Goto", f.Goto1, Qt::Key_G, Qt::ControlModifier, [&] { dialogs.InputAnswers.push_back("10"); },
         [&] { return f.ScrollBar().Position() == 16; }},
        {"Sync offsets", f.Syncoffsets1, Qt::Key_Z, Qt::ControlModifier,
         [&] {
             // Sets up two columns with different offsets. Tab goes to column 1, Home brings it to
             // 0 and two Downs to 2; the next Tab wraps round to column 0, still at 16 from the
             // Goto case. Syncing must then copy 16 into column 1.
             Trigger(f.N2);
             PressKey(Qt::Key_Tab);
             PressKey(Qt::Key_Home);
             PressKey(Qt::Key_Down);
             PressKey(Qt::Key_Down);
             ASSERT_EQ(f.State.ColumnOffsets[1], 2);
             PressKey(Qt::Key_Tab);
             ASSERT_EQ(f.State.ColumnOffsets[0], 16);
         },
         [&] { return f.State.ColumnOffsets[1] == 16; }},
        {"Byte width", f.Nshortcut, Qt::Key_W, Qt::ControlModifier, [&] { Trigger(f.N1); },
         [&] { return f.State.ByteWidth == 2; }},
        {"Descend", f.Desend1, Qt::Key_D, Qt::ControlModifier, [&] {}, [&] { return f.Desend1->Checked(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs while the item is still enabled. An answer queued here must survive the disabled
        // attempts and be used by the enabled press, which the check after the loop confirms.
        c.arrange();
        c.item->SetEnabled(false);
        // Tries both ways in, the shortcut and then the trigger, before looking at the result.
        // Settle lets the window deal with the key first.
        QTest::keyClick(f.ClientWidget(), c.key, c.modifiers);
        Settle();
        Trigger(c.item);
        EXPECT_FALSE(c.happened());
        c.item->SetEnabled(true);
        QTest::keyClick(f.ClientWidget(), c.key, c.modifiers);
        Settle();
        EXPECT_TRUE(c.happened());
    }
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// ---------------------------------------------------------------------------
// The error box's text.

TEST(StartupErrorText, AddsAFullStopOnlyAfterCharactersAboveIt) {
    struct Case {
        std::string message, shown;
    };
    // A full stop is added when the last byte is greater than '.', which is 0x2E. '/' is 0x2F and
    // gets one, '-' is 0x2D and does not, and '.' itself is not greater. The last byte of the
    // accented case is 0xA9, which counts as above only when compared as unsigned. An empty
    // message has no last byte and stays empty.
    const Case cases[] = {
        {"File not found", "File not found."},
        {"I/O error 5", "I/O error 5."},
        {"Invalid offset.", "Invalid offset."},
        {"Stop!", "Stop!"},  // '!' comes before '.'
        {"a-b-", "a-b-"},    // so does '-'
        {"ends in space ", "ends in space "},
        {"path/", "path/."},  // '/' comes after '.'
        {"digit 0", "digit 0."},
        {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes above 0x7F count as above '.'
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    }
}

// ---------------------------------------------------------------------------
// An error escaping a handler is shown and the program goes on.

// Makes a file immutable for as long as it lives, as chattr +i does.
class ImmutableFile {
public:
    // Failure is kept in ok_ and not thrown, so the caller can fall back on file permissions when
    // the flag cannot be set.
    explicit ImmutableFile(std::string path) : path_(std::move(path)) { ok_ = Set(true); }
    ~ImmutableFile() {
        // Clears the flag only if this object set it. It has to go before the file can be changed
        // or deleted again.
        if (ok_) Set(false);
    }
    // A copy would clear the flag in its own destructor while the first object still counted on
    // it.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Ok() const { return ok_; }

private:
    bool Set(bool on) {
        // Opened for reading in both directions, because an immutable file cannot be opened for
        // writing, not even to remove the flag.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        // Reads the current flags first so that the write below changes one bit and keeps the
        // others. File systems without such flags fail here, and the result is false.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    std::string path_;
    bool ok_ = false;
};

// A save that is refused must show one box, leave the file on disk as it was and keep the edit in
// memory, so that the user can save again once the file is writable.
TEST_F(Startup, FailingSaveShowsTheErrorAndTheWindowGoesOn) {
    auto bytes = Pattern(1000, 11);
    bytes[0] = 0x00;  // a left click on its first cell sets a bit
    const std::string path = dir.Write("locked.bin", bytes);
    // Declared outside the block because the window outlives the lock, while the reference f does
    // not.
    TForm1* window = nullptr;
    uint8_t edited = 0;
    {
        // Locked before it is loaded: a flag or mode changed after loading is a change on
        // disk, which would be asked about first.
        ImmutableFile lock(path);
        // Setting the flag needs root. Without it, a file without any write permission
        // bit is refused the same way.
        namespace fs = std::filesystem;
        // Kept so that the mode can be put back if the fallback below removes the write bits.
        const fs::perms mode = fs::status(path).permissions();
        if (!lock.Ok()) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        auto& f = Start({path});
        window = &f;
        Click(Qt::LeftButton, f.State.OffsetWidth + 1 + 6, 6);
        ASSERT_TRUE(f.Modified());
        edited = f.State.Bytes[0];
        ASSERT_NE(edited, bytes[0]);
        PressKey(Qt::Key_S, Qt::ControlModifier);
        // Restored before the assertions that follow, since a failing ASSERT leaves the test at
        // once. The immutable flag needs no such step, as the destructor of lock clears it at the
        // end of the block.
        if (!lock.Ok()) fs::permissions(path, mode);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, "File access denied.");
        EXPECT_EQ(dialogs.Messages[0].Caption, "Tessarin");
        EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Stop);
        EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::Ok);
        // The file must still hold the old bytes in full, so a refused save may not have truncated
        // or partly written it.
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_TRUE(f.Modified());

        // Still responding: keys scroll, the shortcut hook selects, menus work.
        PressKey(Qt::Key_Down);
        EXPECT_EQ(f.ScrollBar().Position(), 1);
        PressKey(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(f.State.ByteWidth, 2);
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(f.State.CurrentColumn, 1);
        EXPECT_EQ(f.Caption(), "Tessarin - locked.bin");
        // The grid has to show the edited first byte, not the one on disk, so the expected bytes
        // are a copy with that byte replaced.
        EXPECT_TRUE(GridShowsBytes(f, [&] {
            auto shown = bytes;
            shown[0] = edited;
            return shown;
        }()));
    }
    // Unlocking moved the file's change time: the save asks first, then works.
    dialogs.MessageAnswers.push_back(TMsgResult::Yes);
    PressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[1].Text, path + " has changed on disk since it was opened. Save anyway?");
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(ReadBytes(path)[0], edited);
}

// Every kind of handler runs under the error handler: an error escaping it shows one
// box, and the window goes on with the next event.
TEST_F(Startup, ErrorsEscapingAnyHandlerAreShownAndTheWindowGoesOn) {
    const auto bytes = Pattern(1000, 12);
    auto& f = StartWith(bytes);
    Trigger(f.N2);
    // Takes arguments of any kind and number, so the one lambda fits every handler type below. Its
    // text has no full stop; the box shows "Boom." because 'm' comes after '.'.
    const auto boom = [](auto&&...) -> void { throw std::runtime_error("Boom"); };
    QWidget* client = f.ClientWidget();
    struct Case {
        const char* name;
        // install swaps one handler for boom and act causes the event that calls it. They are
        // separate so that the loop can save the handlers before and restore them after.
        std::function<void()> install, act;
    };
    const Case cases[] = {
        {"key press", [&] { f.Events.OnKeyDown = boom; }, [&] { PressKey(Qt::Key_Down); }},
        {"shortcut hook", [&] { f.Events.OnShortCut = boom; }, [&] { PressKey(Qt::Key_Tab); }},
        {"mouse press", [&] { f.Events.OnMouseDown = boom; }, [&] { Click(Qt::LeftButton, 60, 20); }},
        {"mouse move", [&] { f.Events.OnMouseMove = boom; },
         [&] {
             // A move has no button of its own, so the first button is NoButton and the second
             // argument says that the left one is held. The release below is the reverse: left is
             // the cause and nothing remains held.
             SendMouse(client, QEvent::MouseMove, {60, 20}, Qt::NoButton, Qt::LeftButton);
         }},
        {"mouse release", [&] { f.Events.OnMouseUp = boom; },
         [&] {
             SendMouse(client, QEvent::MouseButtonRelease, {60, 20}, Qt::LeftButton, Qt::NoButton);
         }},
        {"wheel down", [&] { f.Events.OnMouseWheelDown = boom; },
         [&] {
             // Qt reports wheel turns in eighths of a degree and a usual notch is 15 degrees, so
             // 120 is one notch. A negative value turns towards the user, which scrolls down.
             SendWheel(f, {0, -120});
         }},
        {"wheel up", [&] { f.Events.OnMouseWheelUp = boom; },
         [&] {
             SendWheel(f, {0, 120});
         }},
        {"resize", [&] { f.Events.OnResize = boom; }, [&] { SetClientHeight(f.ClientHeight() + 13); }},
        {"paint", [&] { f.Events.OnPaint = boom; }, [&] { PressKey(Qt::Key_Down); }},
        {"scroll change from a key", [&] { f.ScrollBar().OnChange = boom; }, [&] { PressKey(Qt::Key_Down); }},
        {"scroll change from the bar", [&] { f.ScrollBar().OnChange = boom; },
         [&] {
             // Steps the Qt scroll bar itself, so the change starts at the widget and not at a key
             // handler.
             f.ScrollBarWidget()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             Settle();
         }},
        {"menu click", [&] { f.Stretch1->OnClick = boom; }, [&] { Trigger(f.Stretch1); }},
        {"menu shortcut", [&] { f.Stretch1->OnClick = boom; }, [&] { PressKey(Qt::Key_T, Qt::ControlModifier); }},
        {"close", [&] { f.Events.OnClose = boom; },
         [&] {
             // The error leaves the close refused, so close() returns false and the window is
             // still there for the checks below.
             EXPECT_FALSE(f.close());
             Settle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved by value for every case, whichever handler it replaces, so the loop needs no
        // knowledge of what install touched.
        const TFormEvents events = f.Events;
        const auto change = f.ScrollBar().OnChange;
        const auto stretch = f.Stretch1->OnClick;
        const size_t boxes = dialogs.Messages.size();
        c.install();
        c.act();
        // Put back before the checks, because the Down key below needs the real key, scroll and
        // paint handlers.
        f.Events = events;
        f.ScrollBar().OnChange = change;
        f.Stretch1->OnClick = stretch;
        ASSERT_EQ(dialogs.Messages.size(), boxes + 1);
        EXPECT_EQ(dialogs.Messages.back().Text, "Boom.");
        EXPECT_EQ(dialogs.Messages.back().Caption, "Tessarin");
        EXPECT_EQ(dialogs.Messages.back().Icon, TMsgIcon::Stop);
        EXPECT_EQ(dialogs.Messages.back().Buttons, TMsgButtons::Ok);

        // The window goes on.
        EXPECT_TRUE(f.isVisible());
        // Read after the failed event, since some cases may have moved the position. The check is
        // therefore relative: one more Down must move it by exactly one.
        const int position = f.ScrollBar().Position();
        PressKey(Qt::Key_Down);
        EXPECT_EQ(f.ScrollBar().Position(), position + 1);
        // In the scroll change cases the real OnChange did not run for the failed event. The
        // offset has to match the position again after the next key.
        EXPECT_EQ(f.State.ColumnOffsets[0], position + 1);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        EXPECT_EQ(dialogs.Messages.size(), boxes + 1);
    }
    // The mouse cases replaced the handlers by boom, so no click or drag may have changed a byte.
    EXPECT_FALSE(f.Modified());
}

}  // namespace
}  // namespace tessarin::test
