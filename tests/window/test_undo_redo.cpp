// Undo and redo in the real window: strokes and Sync offsets as steps, the clean
// point that saves and loads set, the captions and enabled states of the Edit menu,
// the keys, the changed blocks a save writes, and what the steps cost in memory.
#include <filesystem>
#include <functional>

#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define TESSARIN_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARIN_ASAN_HEAP 1
#endif
#endif
#ifdef TESSARIN_ASAN_HEAP
// From AddressSanitizer's runtime (GCC ships no header for it): the bytes allocated
// and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class UndoRedo : public WindowFixture {
protected:
    QPoint Centre(int k, int row) const {
        const TRect r = OracleOf(*form).CellRect(k, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // One stroke from cell to cell, the pointer stopping on each cell of the row.
    void Stroke(Qt::MouseButton button, int row, int fromK, int toK) {
        QWidget* w = form->ClientWidget();
        SendMouse(w, QEvent::MouseButtonPress, Centre(fromK, row), button, button);
        for (int k = fromK; k <= toK; ++k) SendMouse(w, QEvent::MouseMove, Centre(k, row), Qt::NoButton, button);
        SendMouse(w, QEvent::MouseButtonRelease, Centre(toK, row), button, Qt::NoButton);
        Settle();
    }
    std::vector<uint8_t> Image() const {
        const auto& s = form->State;
        return {s.Bytes.Data(), s.Bytes.Data() + s.FileSize};
    }
};

TEST_F(UndoRedo, SequencesOfStepsTableOfStates) {
    auto& f = StartWith(std::vector<uint8_t>(64, 0x00));
    SetClientHeight(240);
    SetByteWidth(2);
    const std::string other = dir.Write("other.bin", std::vector<uint8_t>(32, 0x55));
    std::vector<uint8_t> stroked(64, 0x00);
    stroked[0] = 0xF0;
    std::vector<uint8_t> cleared = stroked;
    cleared[0] = 0x70;
    using Offsets = std::array<int64_t, kMaxColumns>;

    struct Row {
        const char* what;
        std::function<void()> act;
        std::vector<uint8_t> image;
        Offsets offsets;
        bool modified;
        const char* undo;  // caption; "Undo" means disabled
        const char* redo;
    } rows[] = {
        {"a stroke across four cells", [&] { Stroke(Qt::LeftButton, 0, 0, 3); }, stroked, {}, true, "Undo stroke",
         "Redo"},
        {"undo takes the stroke back and clears Modified", [&] { Trigger(f.Undo1); }, std::vector<uint8_t>(64, 0), {},
         false, "Undo", "Redo stroke"},
        {"redo", [&] { Trigger(f.Redo1); }, stroked, {}, true, "Undo stroke", "Redo"},
        {"save marks the clean point", [&] { Trigger(f.Save1); }, stroked, {}, false, "Undo stroke", "Redo"},
        {"undo past the save modifies", [&] { PressKey(Qt::Key_Backspace, Qt::AltModifier); },
         std::vector<uint8_t>(64, 0), {}, true, "Undo", "Redo stroke"},
        {"redo back to the save is clean", [&] { PressKey(Qt::Key_Y, Qt::ControlModifier); }, stroked, {}, false,
         "Undo stroke", "Redo"},
        {"column 1 scrolled on its own",
         [&] {
             PressKey(Qt::Key_Tab);
             for (int i = 0; i < 3; ++i) PressKey(Qt::Key_Down);
         },
         stroked, {0, 3, 0, 0, 0, 0}, false, "Undo stroke", "Redo"},
        {"Sync offsets is a step that never modifies", [&] { PressKey(Qt::Key_Z, Qt::ControlModifier); }, stroked,
         {3, 3, 0, 0, 0, 0}, false, "Undo Sync offsets", "Redo"},
        {"undo Sync offsets puts every offset back", [&] { PressKey(Qt::Key_Backspace, Qt::AltModifier); }, stroked,
         {0, 3, 0, 0, 0, 0}, false, "Undo stroke", "Redo Sync offsets"},
        {"redo it by Shift+Alt+Backspace",
         [&] { PressKey(Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier); }, stroked, {3, 3, 0, 0, 0, 0}, false,
         "Undo Sync offsets", "Redo"},
        {"undo again", [&] { Trigger(f.Undo1); }, stroked, {0, 3, 0, 0, 0, 0}, false, "Undo stroke",
         "Redo Sync offsets"},
        {"a new stroke cuts the redo branch off", [&] { Stroke(Qt::RightButton, 0, 0, 0); }, cleared,
         {0, 3, 0, 0, 0, 0}, true, "Undo stroke", "Redo"},
        {"undo it: back at the saved bytes", [&] { Trigger(f.Undo1); }, stroked, {0, 3, 0, 0, 0, 0}, false,
         "Undo stroke", "Redo stroke"},
        {"a stroke that changes no byte is no step", [&] { Stroke(Qt::LeftButton, 0, 0, 0); }, stroked,
         {0, 3, 0, 0, 0, 0}, true, "Undo stroke", "Redo stroke"},
        {"loading another file empties the history",
         [&] {
             dialogs.MessageAnswers.push_back(TMsgResult::No);
             dialogs.OpenAnswers.push_back(other);
             Trigger(f.Open2);
         },
         std::vector<uint8_t>(32, 0x55), {}, false, "Undo", "Redo"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.act();
        EXPECT_EQ(Image(), r.image);
        EXPECT_EQ(f.State.ColumnOffsets, r.offsets);
        EXPECT_EQ(f.Modified(), r.modified);
        EXPECT_EQ(f.Undo1->Caption(), r.undo);
        EXPECT_EQ(f.Redo1->Caption(), r.redo);
        EXPECT_EQ(f.Undo1->Enabled(), std::string(r.undo) != "Undo");
        EXPECT_EQ(f.Redo1->Enabled(), std::string(r.redo) != "Redo");
        EXPECT_TRUE(CanvasShowsGrid(f, Image()));
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "file.bin"), stroked) << "the save wrote the stroke";
    EXPECT_TRUE(dialogs.AllAnswersUsed()) << dialogs.UnusedAnswers();
}

TEST_F(UndoRedo, TheEditMenuFollowsFileWithUndoAndRedo) {
    auto& f = Start();
    const auto titles = f.MenuBar().actions();
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), "&File");
    EXPECT_EQ(titles[1]->text(), "&Edit");
    ASSERT_NE(f.EditMenu, nullptr);
    const auto items = f.EditMenu->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0], f.Undo1->Action());
    EXPECT_EQ(items[1], f.Redo1->Action());
    EXPECT_FALSE(f.Undo1->Enabled()) << "nothing to undo in the empty window";
    EXPECT_FALSE(f.Redo1->Enabled());
    EXPECT_EQ(f.Undo1->Action()->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    EXPECT_EQ(f.Redo1->Action()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace)}));
    EXPECT_EQ(f.Syncoffsets1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST_F(UndoRedo, UndoScrollsToTheChangedBytesOnlyWhenNoneIsInView) {
    for (const bool ascend : {true, false}) {
        SCOPED_TRACE(ascend ? "ascend" : "descend");
        auto& f = StartWith(std::vector<uint8_t>(1000, 0x00));
        SetClientHeight(240);
        if (!ascend) PressKey(Qt::Key_D, Qt::ControlModifier);
        const auto address = size_t(OracleOf(f).Address(0, 5));
        Stroke(Qt::LeftButton, 5, 2, 2);
        ASSERT_EQ(f.State.Bytes[address], 0x20);
        // Still in view after three rows: undo leaves the position alone.
        for (int i = 0; i < 3; ++i) PressKey(Qt::Key_Down);
        const int position = f.ScrollBar().Position();
        Trigger(f.Undo1);
        EXPECT_EQ(f.ScrollBar().Position(), position);
        EXPECT_EQ(f.State.Bytes[address], 0x00);
        // Far away: redo brings the byte into view.
        PressKey(Qt::Key_PageDown);
        PressKey(Qt::Key_PageDown);
        Trigger(f.Redo1);
        EXPECT_EQ(f.State.Bytes[address], 0x20);
        const GridOracle oracle = OracleOf(f);
        bool shown = false;
        for (int row = 0; row < oracle.PageRows(); ++row) shown |= size_t(oracle.Address(0, row)) == address;
        EXPECT_TRUE(shown);
        EXPECT_TRUE(CanvasShowsGrid(f, Image()));
        form.reset();
    }
}

TEST_F(UndoRedo, UndoAndRedoMarkTheBlocksTheNextSaveWrites) {
    constexpr size_t kBlock = TChangedBlocks::kBlockSize;
    auto& f = StartWith(std::vector<uint8_t>(3 * kBlock, 0x00));
    SetClientHeight(240);
    PressKey(Qt::Key_End);
    const auto address = size_t(OracleOf(f).Address(0, 0));
    ASSERT_EQ(address / kBlock, 2u);
    Stroke(Qt::LeftButton, 0, 0, 0);
    Trigger(f.Save1);
    ASSERT_FALSE(f.State.ChangedBlocks.Changed(2));
    ASSERT_EQ(ReadBytes(dir.Path() / "file.bin")[address], 0x80);

    Trigger(f.Undo1);
    EXPECT_TRUE(f.State.ChangedBlocks.Changed(2));
    EXPECT_FALSE(f.State.ChangedBlocks.Changed(0));
    EXPECT_TRUE(f.Modified());
    Trigger(f.Save1);
    EXPECT_EQ(ReadBytes(dir.Path() / "file.bin"), std::vector<uint8_t>(3 * kBlock, 0x00)) << "the undo reached the file";

    Trigger(f.Redo1);
    EXPECT_TRUE(f.State.ChangedBlocks.Changed(2));
    Trigger(f.Save1);
    EXPECT_EQ(ReadBytes(dir.Path() / "file.bin")[address], 0x80) << "the redo reached the file";
    EXPECT_TRUE(dialogs.AllAnswersUsed()) << dialogs.UnusedAnswers();
}

// Bytes the process holds on the heap now: whatever the history keeps, counted or not
// by its own MemoryUsed.
size_t HeapInUse() {
#ifdef TESSARIN_ASAN_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// On a large file, each step costs what its changed bytes cost, a few hundred bytes
// at most for a one-cell stroke, and an offsets step keeps no bytes at all: nothing
// grows with the file's size, through strokes, undo, redo and Sync offsets.
TEST_F(UndoRedo, StepsCostMemoryByTheBytesChangedNotByTheFileSize) {
    constexpr size_t kFileSize = size_t(64) << 20;
    // Bounds: a step that changes a byte or two (or none) with its share of the list
    // of steps, and what the list holds before it grows.
    constexpr size_t kPerStep = 512, kBase = 4096;
    constexpr size_t kHeapSlack = 4 << 20;  // what painting and Qt may allocate meanwhile
    const auto path = dir.Path() / "large.bin";
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, kFileSize);  // sparse: zeros, written in no time
    auto& f = Start({path.string()});
    ASSERT_EQ(size_t(f.State.FileSize), kFileSize);
    const size_t emptyCost = f.History.MemoryUsed();
    const size_t heapAtLoad = HeapInUse();
    auto cost = [&] { return f.History.MemoryUsed() - emptyCost; };
    auto bound = [&](size_t steps) { return kBase + kPerStep * steps; };

    // One-cell strokes, by turns at the start and at the end of the file.
    struct Edit {
        size_t address;
        uint8_t mask;
    };
    std::vector<Edit> edits;
    for (int i = 0; i < 12; ++i) {
        PressKey(i % 2 ? Qt::Key_End : Qt::Key_Home);
        const int row = i, k = i % 8;
        edits.push_back({size_t(OracleOf(f).Address(0, row)), uint8_t(0x80 >> k)});
        Stroke(Qt::LeftButton, row, k, k);
        ASSERT_EQ(f.State.Bytes[edits.back().address], edits.back().mask) << "stroke " << i;
        EXPECT_LE(cost(), bound(edits.size())) << "after stroke " << i;
    }
    EXPECT_GT(edits.back().address, kFileSize - 100);

    // One stroke across two columns, one at the start of the file and one at its end:
    // two bytes 64 MiB apart are two bytes to keep, not the stretch between them.
    SetByteWidth(2);
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_Tab);
    const GridOracle oracle = OracleOf(f);
    const size_t first = size_t(oracle.Address(0, 24)), second = size_t(oracle.Address(1, 24));
    ASSERT_GT(second - first, kFileSize / 2);
    Stroke(Qt::LeftButton, 24, 0, 15);
    ASSERT_EQ(f.State.Bytes[first], 0xFF);
    ASSERT_EQ(f.State.Bytes[second], 0xFF);
    const size_t steps = edits.size() + 1;
    const size_t strokesCost = cost();
    EXPECT_LE(strokesCost, bound(steps));

    // Undo and redo move through the steps; they add nothing.
    for (size_t i = 0; i < steps; ++i) Trigger(f.Undo1);
    EXPECT_FALSE(f.Undo1->Enabled());
    EXPECT_FALSE(f.Modified());
    for (const Edit& e : edits) EXPECT_EQ(f.State.Bytes[e.address], 0x00) << "address " << e.address;
    EXPECT_EQ(f.State.Bytes[first] | f.State.Bytes[second], 0x00);
    EXPECT_EQ(cost(), strokesCost);
    for (size_t i = 0; i < steps; ++i) Trigger(f.Redo1);
    EXPECT_FALSE(f.Redo1->Enabled());
    for (const Edit& e : edits) EXPECT_EQ(f.State.Bytes[e.address], e.mask) << "address " << e.address;
    EXPECT_EQ(f.State.Bytes[first] & f.State.Bytes[second], 0xFF);
    EXPECT_EQ(cost(), strokesCost);

    // Sync offsets steps keep six offsets and a position, no bytes.
    constexpr int kSyncs = 8;
    for (int i = 0; i < kSyncs; ++i) {
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Down);
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(f.Undo1->Caption(), "Undo Sync offsets") << "sync " << i;
        EXPECT_LE(cost(), bound(steps + size_t(i) + 1)) << "after sync " << i;
    }
    for (int i = 0; i < kSyncs; ++i) Trigger(f.Undo1);
    EXPECT_EQ(f.Undo1->Caption(), "Undo stroke");

    EXPECT_LE(cost(), bound(steps + kSyncs));
    const size_t heapGrowth = HeapInUse() > heapAtLoad ? HeapInUse() - heapAtLoad : 0;
    EXPECT_LT(heapGrowth, kHeapSlack) << "the heap grew by " << heapGrowth << " bytes over " << steps + kSyncs
                                      << " steps on a file of " << kFileSize;
}

}  // namespace
}  // namespace tessarin::test
