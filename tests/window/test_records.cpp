// Records: a header and records of one size, as a PSF2 font lays out its glyphs. The
// status bar names the record and row under the pointer, Go to record jumps to one,
// and a thin line marks each record's first row; with no records nothing changes.
#include <functional>

#include "document/ByteText.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class Records : public WindowFixture {
protected:
    void SetRecords(const std::string& header, const std::string& size) {
        dialogs.FieldsAnswers.push_back(std::vector<std::string>{header, size});
        Trigger(form->Records1);
    }
    void GoToRecord(const std::string& number) {
        dialogs.InputAnswers.push_back(number);
        PressKey(Qt::Key_J, Qt::ControlModifier);
    }
    void Hover(QPoint at) {
        SendMouse(form->ClientWidget(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Settle();
    }
    int32_t Top() const { return form->Geometry().Address(form->State.CurrentColumn, 0); }
    // Whether the line above (Ascend) or below (Descend) screen row `row` of position p
    // has the record line's colour across the column's cells.
    bool LineAt(int p, int row, bool above) const {
        const GridOracle g = OracleOf(*form);
        const TRect first = g.CellRect(8 * p, row), last = g.CellRect(8 * p + 7, row);
        const int y = above ? first.Top - 1 : first.Bottom;
        for (int x = first.Left; x < last.Right; ++x)
            if (Pixel(x, y) != Colour(TColor::clHighlight)) return false;
        return true;
    }
};

// A font of 32-byte header and 16-byte glyphs (a 16-pixel-high, 8-pixel-wide PSF2).
TEST_F(Records, AFontsGlyphsAreCountedFoundAndMarked) {
    const auto bytes = Pattern(32 + 16 * 40, 51);
    auto& f = StartWith(bytes);
    SetClientHeight(40 * 12);  // 40 whole rows
    const QImage plain = f.Canvas().Image();
    SetRecords("32", "0x10");
    EXPECT_EQ(f.State.RecordHeader, 32);
    EXPECT_EQ(f.State.RecordSize, 16);

    // The first rows of records 0 and 1 are rows 32 and 48: lines above them only.
    for (int r = 0; r < 40; ++r) EXPECT_EQ(LineAt(0, r, true), r == 32) << r;
    EXPECT_TRUE(GridShowsBytes(f, bytes)) << "the cells are as they were";

    GoToRecord("65");
    EXPECT_TRUE(dialogs.Messages.back().Text.find("Invalid record number") != std::string::npos);
    GoToRecord("3");
    EXPECT_EQ(Top(), 32 + 3 * 16);
    EXPECT_TRUE(LineAt(0, 0, true));
    EXPECT_TRUE(LineAt(0, 16, true));

    Trigger(f.StatusBar1);
    const GridOracle g = OracleOf(f);
    const TRect cell = g.CellRect(3, 5);
    Hover({(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
    EXPECT_NE(f.StatusBarText().find("record 3, row 5"), std::string::npos) << f.StatusBarText();
    PressKey(Qt::Key_Home);
    Hover({(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
    EXPECT_NE(f.StatusBarText().find("\u00B7 header |"), std::string::npos) << f.StatusBarText();

    // With Descend the line is on the row's lower edge, towards the record before.
    PressKey(Qt::Key_D, Qt::ControlModifier);
    GoToRecord("2");
    EXPECT_EQ(Top(), 32 + 2 * 16);
    EXPECT_TRUE(LineAt(0, 0, false));
    EXPECT_TRUE(LineAt(0, 16, false));
    EXPECT_FALSE(LineAt(0, 1, false));

    // An empty record size turns records off: the picture is the plain one again.
    PressKey(Qt::Key_A, Qt::ControlModifier);
    PressKey(Qt::Key_Home);
    Trigger(f.StatusBar1);
    SetRecords("32", "");
    EXPECT_EQ(f.State.RecordSize, 0);
    EXPECT_EQ(f.Canvas().Image(), plain);
}

// A repaint does not erase, yet after every change the canvas is exactly what a full
// repaint (erase, then paint) gives: no record line of an earlier picture stays.
TEST_F(Records, EveryRepaintEqualsAFullRepaint) {
    const auto bytes = Pattern(4 + 16 * 64, 53);  // a PSF1 font: header 4, glyphs of 16
    const struct {
        const char* name;
        bool records;  // the action needs records
        std::function<void()> run;
    } actions[] = {
        {"16 Downs", false, [&] { for (int i = 0; i < 16; ++i) PressKey(Qt::Key_Down); }},
        {"the wheel", false, [&] { SendWheel(*form, {0, -120}); Settle(); }},
        {"Go to record", true, [&] { GoToRecord("9"); }},
        {"Goto", false, [&] {
             dialogs.InputAnswers.push_back("3");
             PressKey(Qt::Key_G, Qt::ControlModifier);
         }},
        {"an edit", false, [&] {
             const TRect cell = OracleOf(*form).CellRect(3, 7);
             Click(Qt::LeftButton, cell.Left + 2, cell.Top + 2);
         }},
        {"a find", false, [&] {
             // F3 with nothing sought yet opens the box: bytes from the middle of a glyph.
             dialogs.FieldsAnswers.push_back(std::vector<std::string>{FormatHex(Slice(bytes, 0x157, 4))});
             PressKey(Qt::Key_F3);
         }},
        {"a column selected and left", false, [&] {
             PressKey(Qt::Key_Tab);
             PressKey(Qt::Key_Down);
             PressKey(Qt::Key_Tab);
         }},
    };
    for (const bool records : {false, true})
        for (const bool descend : {false, true}) {
            form.reset();
            auto& f = StartWith(bytes);
            SetByteWidth(2);
            SetClientHeight(20 * 12 + 5);  // the row below the page partly shown
            if (records) SetRecords("4", "16");
            if (descend) PressKey(Qt::Key_D, Qt::ControlModifier);
            for (const auto& a : actions) {
                if (a.records && !records) continue;
                SCOPED_TRACE(std::string(a.name) + (records ? ", records" : ", no records") +
                             (descend ? ", descend" : ", ascend"));
                a.run();
                const QImage repainted = f.Canvas().Image();
                f.Refresh();
                EXPECT_EQ(repainted, f.Canvas().Image());
            }
            EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
        }
}

// The command line's records and offset, as the window takes them once the file is open.
TEST_F(Records, TheCommandLinesRecordsAndOffsetAreTaken) {
    const auto bytes = Pattern(4 + 16 * 40, 54);
    const std::string file = dir.Write("font.psf", bytes);
    auto& f = Start({file});
    const TCommandLine line = ParseCommandLine({"--records", "4,0x10", "--offset", "24", file});
    ASSERT_EQ(line.Error, "");
    EXPECT_EQ(f.ApplyStartOptions(line.Options), "");
    EXPECT_EQ(f.State.RecordHeader, 4);
    EXPECT_EQ(f.State.RecordSize, 16);
    EXPECT_EQ(Top(), 0x24);  // record 2's first row, and every column with it
    EXPECT_TRUE(LineAt(0, 0, true));
    EXPECT_TRUE(LineAt(0, 16, true));
    EXPECT_TRUE(GridShowsBytes(f, bytes));

    const std::string past = f.ApplyStartOptions(ParseCommandLine({"--offset", "284", file}).Options);
    EXPECT_EQ(past.rfind("tessarin: --offset 284 lies past the end of the file", 0), 0u) << past;
    EXPECT_EQ(Top(), 0x24);
}

TEST_F(Records, BadSizesAreRefusedAndGoToRecordAsksForRecordsFirst) {
    auto& f = StartWith(Pattern(500, 52));
    for (const auto& [header, size] : {std::pair{"x", "16"}, {"32", "-4"}, {"32", "16 bytes"}, {"9999999999999999999", "1"}}) {
        SCOPED_TRACE(std::string(header) + " / " + size);
        dialogs.Messages.clear();
        SetRecords(header, size);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text.rfind("Invalid records", 0), 0u);
        EXPECT_EQ(f.State.RecordSize, 0);
    }
    // No records yet: Go to record asks for them, then for the number.
    dialogs.Messages.clear();
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"4", "8"});
    GoToRecord("10");
    EXPECT_EQ(f.State.RecordSize, 8);
    EXPECT_EQ(Top(), 4 + 10 * 8);
    EXPECT_TRUE(dialogs.Messages.empty());
}

}  // namespace
}  // namespace tessarin::test
