// Goto address: the input box, the typed hexadecimal offset, and what it scrolls.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

using Offsets = std::array<int64_t, kMaxColumns>;

// Tests here queue an answer in `dialogs`, start Goto by key or menu item, then compare what the
// box offered, where the scroll bar went and which column offsets followed. The answer has to be
// queued first, because the box takes it while the command runs. Offsets typed and offered are
// hexadecimal, while most expected positions are written in decimal. Ascending, a position is the
// top row's address; under Descend it is the distance back from the file's last byte.
class Goto : public WindowFixture {
protected:
    // A 4096-byte file with 25 whole rows: the scroll range ends at 4096 - 1 - 25.
    TForm1& StartLarge() {
        auto& f = StartWith(Pattern(4096, 31));
        SetClientHeight(300);
        // The clamping numbers below rest on this maximum, 0xFE6. It is an EXPECT because a fatal
        // assertion cannot stand in a function that returns a value.
        EXPECT_EQ(f.ScrollBar().Max(), 4070);
        return f;
    }


    // Types `text` into the Goto box (nullopt: cancels it).
    void GotoText(const std::optional<std::string>& text) {
        // An answer of nullopt takes a place in the queue like typed text does, so each call here
        // accounts for exactly one box.
        dialogs.InputAnswers.push_back(text);
        PressKey(Qt::Key_G, Qt::ControlModifier);
    }

    void ExpectGotoBox(size_t index, const std::string& defaultText) {
        // Stops this helper before `Inputs[index]` is read out of range; the calling test still
        // goes on after the failure.
        ASSERT_GT(dialogs.Inputs.size(), index);
        EXPECT_EQ(dialogs.Inputs[index].Caption, "Goto");
        EXPECT_EQ(dialogs.Inputs[index].Prompt, "Goto offset (Hex):");
        EXPECT_EQ(dialogs.Inputs[index].Default, defaultText);
    }
};

// The default has four digits up to 65535 bytes and eight from 65536 on. Under Descend it is size
// - 1 - position: 4096 - 1 - 15 = 4080, offered as 0FF0, and 0x12345 - 1 - 0x345 = 0x11FFF.
TEST_F(Goto, TheBoxOffersTheCurrentAddress) {
    const struct {
        const char* name;
        int size;
        bool descend;
        int position;
        std::string defaultText;
    } cases[] = {
        {"small file at the top", 4096, false, 0, "0000"},
        {"small file scrolled", 4096, false, 26, "001A"},
        {"small file, hex digits in capitals", 4096, false, 0xABC, "0ABC"},
        {"small file, Descend", 4096, true, 15, "0FF0"},
        {"small file, Descend at the top", 4096, true, 0, "0FFF"},
        {"tiny file", 3, false, 0, "0000"},
        {"largest small file", 65535, false, 0xFFF0, "FFF0"},
        {"large file", 65536, false, 0, "00000000"},
        {"large file scrolled", 70000, false, 0x1234, "00001234"},
        {"large file, Descend", 65536, true, 0, "0000FFFF"},
        {"large file, Descend scrolled", 0x12345, true, 0x345, "00011FFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window, but `dialogs` outlives it, so the recorded boxes are
        // cleared too; otherwise index 0 below would be an earlier case's box.
        form.reset();
        dialogs.Inputs.clear();
        auto& f = StartWith(Pattern(size_t(c.size), 32), "goto.bin");
        // Ten rows keep the larger positions within the range: for 65535 bytes it ends at 65524,
        // just above the 0xFFF0 asked for.
        SetClientHeight(120);
        if (c.descend) PressKey(Qt::Key_D, Qt::ControlModifier);
        f.ScrollBar().SetPosition(c.position);
        // A position outside the range would be clamped, and the expected default would then
        // belong to another address.
        ASSERT_EQ(f.ScrollBar().Position(), c.position);
        // A copy, not a reference, so that it still holds the old offsets after the box closes.
        const auto offsets = f.State.ColumnOffsets;

        GotoText(std::nullopt);  // cancelled: the box gives back its default

        ExpectGotoBox(0, c.defaultText);
        EXPECT_EQ(dialogs.Inputs.size(), 1u);
        EXPECT_EQ(f.ScrollBar().Position(), c.position) << "cancel moves nothing";
        EXPECT_EQ(f.State.ColumnOffsets, offsets);
        EXPECT_TRUE(dialogs.Messages.empty());
    }
}

TEST_F(Goto, TheMenuItemOpensTheSameBox) {
    auto& f = StartLarge();
    f.ScrollBar().SetPosition(0x123);
    dialogs.InputAnswers.push_back("200");
    Trigger(f.Goto1);
    ExpectGotoBox(0, "0123");
    EXPECT_EQ(f.ScrollBar().Position(), 0x200);
}

// Text is read as hexadecimal in either case, and an offset inside the file but beyond 4070 stops
// there. FE5 is 4069 and is reached exactly, FE6 is 4070, the last position, and FFE (4094) is
// clamped to it.
TEST_F(Goto, ValidOffsetsScrollTheCurrentColumnThereClamped) {
    const struct {
        std::string text;
        int position;
    } cases[] = {
        {"FFF", 4070},           // past the end of the range: clamped
        {"0", 0},
        {"000000000ff0", 4070},  // leading zeros are fine
        {"10", 16},
        {"abc", 2748},
        {"ABC", 2748},
        {"aBc", 2748},
        {"fe6", 4070},
        {"fe5", 4069},
        {"00000001", 1},
        {"FFE", 4070},
        {"7", 7},
    };
    auto& f = StartLarge();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Position 100 is not the expected result of a case, so a Goto that did nothing would fail
        // in each of them.
        f.ScrollBar().SetPosition(100);
        ASSERT_EQ(f.State.ColumnOffsets[0], 100);
        GotoText(c.text);
        EXPECT_EQ(f.ScrollBar().Position(), c.position);
        // The lead column is current: every byte column moves along.
        Offsets all{};
        // Entries past kMaxByteWidth, if the array has them, keep the zero from `all{}`.
        std::fill_n(all.begin(), kMaxByteWidth, c.position);
        EXPECT_EQ(f.State.ColumnOffsets, all);
        EXPECT_EQ(RowAddress(f.State.ColumnOffsets[0], 0, 4096, true), c.position);
    }
    EXPECT_TRUE(dialogs.Messages.empty());
    // Together with the empty message list, this shows that each text was taken by a box and
    // accepted.
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(Goto, InvalidOffsetsAreRefusedAndChangeNothing) {
    const std::string texts[] = {
        "1000",       // the file size itself
        "1001",       // past the file
        "FFFFFFFF",   // the largest number accepted, far past the file
        "100000000",  // more than 32 bits
        "xyz", "", "-5", "+5", "0x10", "10h", " FF0", "FF0 ", "F F0", "\tFF0", "FF0\n", "g",
    };
    // Three columns get the offsets 0, 123 and 45. Neither column 1 nor column 2 leads, so
    // scrolling one leaves the others alone, and a refused Goto that moved any column would show.
    auto& f = StartLarge();
    SetByteWidth(3);
    PressKey(Qt::Key_Tab);
    f.ScrollBar().SetPosition(123);
    PressKey(Qt::Key_Tab);
    f.ScrollBar().SetPosition(45);
    const Offsets offsets = f.State.ColumnOffsets;
    ASSERT_EQ(offsets[1], 123);
    ASSERT_EQ(offsets[2], 45);
    for (const auto& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        // Cleared for each text so that the count of one and index 0 refer to this refusal.
        dialogs.Messages.clear();
        GotoText(text);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        const auto& box = dialogs.Messages[0];
        EXPECT_EQ(box.Text, "Invalid offset.");
        EXPECT_EQ(box.Caption, "Error");
        EXPECT_EQ(box.Icon, TMsgIcon::Stop);
        EXPECT_EQ(box.Buttons, TMsgButtons::Ok);
        EXPECT_EQ(f.ScrollBar().Position(), 45);
        EXPECT_EQ(f.State.ColumnOffsets, offsets);
        EXPECT_EQ(f.State.CurrentColumn, 2);
    }
    EXPECT_FALSE(f.Modified());
}

// The position is 4095 minus the address typed: FF0 is 4080 and gives 15, 1A is 26 and gives 4069.
// Addresses below 25 would need a position above 4070, so "10" (16, wanting 4079) ends with
// address 25 on top.
TEST_F(Goto, UnderDescendTheTopRowShowsTheOffsetTyped) {
    const struct {
        std::string text;
        int position;
        int topAddress;
    } cases[] = {
        {"FF0", 15, 0xFF0},
        {"FFF", 0, 0xFFF},
        {"fe0", 31, 0xFE0},
        {"19", 4070, 25},  // the lowest address the range reaches
        {"0", 4070, 25},   // below it: clamped
        {"10", 4070, 25},
        {"1A", 4069, 26},
    };
    auto& f = StartLarge();
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_FALSE(f.Options().Ascend);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        f.ScrollBar().SetPosition(2000);
        GotoText(c.text);
        EXPECT_EQ(f.ScrollBar().Position(), c.position);
        EXPECT_EQ(RowAddress(f.State.ColumnOffsets[size_t(f.State.CurrentColumn)], 0, 4096, false), c.topAddress);
        // Repeats the check without RowAddress, so an error in that function cannot hide one in
        // Goto.
        EXPECT_EQ(4096 - 1 - f.State.ColumnOffsets[0], c.topAddress) << "worked out by hand";
    }
    // And the box offers the address the top row shows.
    f.ScrollBar().SetPosition(15);
    // The loop has already left its boxes in `Inputs`, so the newest one is read with back().
    GotoText(std::nullopt);
    EXPECT_EQ(dialogs.Inputs.back().Default, "0FF0");
    EXPECT_TRUE(dialogs.Messages.empty());
}

// An empty file counts as no file here: its name is kept, but FileSize is 0 and Goto stays
// disabled. Both the shortcut and the menu item are tried, since either could get past the
// disabled state.
TEST_F(Goto, IsDisabledWithNoFileLoaded) {
    for (const bool hadFile : {false, true}) {
        SCOPED_TRACE(hadFile ? "after an empty file was opened" : "started empty");
        form.reset();
        auto& f = hadFile ? StartWith({}, "empty.bin") : Start();
        if (hadFile) {
            ASSERT_EQ(f.DocumentFileName, (dir.Path() / "empty.bin").string());
        }
        ASSERT_EQ(f.State.FileSize, 0);
        EXPECT_FALSE(f.Goto1->Enabled());
        PressKey(Qt::Key_G, Qt::ControlModifier);
        Trigger(f.Goto1);
        EXPECT_TRUE(dialogs.Inputs.empty());
        EXPECT_TRUE(dialogs.Messages.empty());
    }
    // Loading a file enables it.
    dialogs.OpenAnswers.push_back(dir.Write("full.bin", 100));
    PressKey(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(form->State.FileSize, 100);
    EXPECT_TRUE(form->Goto1->Enabled());
    GotoText("20");
    EXPECT_EQ(dialogs.Inputs.size(), 1u);
}

// The leading column carries the others by the distance it moves itself: from 10 to 0x40 (64) is
// 54, so 20 becomes 74, 30 becomes 84 and the hidden zeros become 54. Mirrored, column 2 leads and
// moves 34. Another column moves alone.
TEST_F(Goto, MovesOnlyTheCurrentColumnUnlessItLeads) {
    const struct {
        const char* name;
        bool mirror;
        int tabs;  // Tab presses from the first current column
        int current;
        Offsets expected;
    } cases[] = {
        // Offsets start at {10, 20, 30}; Goto 0x40.
        {"lead column moves all", false, 0, 0, {64, 74, 84, 54, 54, 54}},
        {"middle column alone", false, 1, 1, {10, 64, 30, 0, 0, 0}},
        {"right column alone", false, 2, 2, {10, 20, 64, 0, 0, 0}},
        {"mirrored: column 2 leads", true, 0, 2, {44, 54, 64, 34, 34, 34}},
        {"mirrored: column 1 alone", true, 1, 1, {10, 64, 30, 0, 0, 0}},
        {"mirrored: column 0 alone", true, 2, 0, {64, 20, 30, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        auto& f = StartLarge();
        SetByteWidth(3);
        if (c.mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
        // Written straight into the state, because scrolling the leading column would move the
        // rest along. The Tab presses come afterwards and must leave these values as they are.
        f.State.ColumnOffsets = {10, 20, 30, 0, 0, 0};
        for (int i = 0; i < c.tabs; ++i) PressKey(Qt::Key_Tab);
        ASSERT_EQ(f.State.CurrentColumn, c.current);
        // The parentheses keep the macro from splitting the braced list at its commas.
        ASSERT_EQ(f.State.ColumnOffsets, (Offsets{10, 20, 30, 0, 0, 0}));
        GotoText("40");
        EXPECT_EQ(f.ScrollBar().Position(), 64);
        EXPECT_EQ(f.State.ColumnOffsets, c.expected);
    }
}

}  // namespace
}  // namespace tessarin::test
