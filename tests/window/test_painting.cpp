// What the window paints: cells, lines, labels and the frame of the current column.
#include <QMenuBar>
#include <set>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Reads the painted canvas pixel by pixel and compares it with the expected picture for many
// widths, heights, file sizes and options. A test loads bytes through StartWith, then sets width,
// stretch and height, presses keys or triggers menu items, and finally samples pixels. Expected
// positions come from OracleOf or, in several tests, from literal pixel sums, so that the two can
// be held against each other. The running window in form is shared by the helpers, which therefore
// need a started window before they are called.
const QRgb kRed = qRgb(255, 0, 0);

class Painting : public WindowFixture {
protected:
    // Starts a window just to read its palette and drops it again, so that the test body begins
    // without one and starts its own. A fatal failure here keeps googletest from running the body,
    // whose colour comparisons would prove nothing if two parts looked alike.
    void SetUp() override {
        // The colours must tell the parts of the picture apart.
        Start();
        // A set drops duplicates, so two equal colours leave fewer than five entries and the size
        // check below fails.
        const std::set<QRgb> colours{Colour(TColor::clBtnFace), Colour(TColor::clWindow), Colour(TColor::clWindowText),
                                     Colour(TColor::clInfoBk), kRed};
        ASSERT_EQ(colours.size(), 5u) << "the palette gives two parts of the grid the same colour";
        form.reset();
    }

    // Loads `bytes` through the open dialog into the running window.
    void Open(const std::vector<uint8_t>& bytes, const std::string& name = "next.bin") {
        // The answer is queued before the trigger, because the open dialog takes it while the menu
        // item is being handled.
        dialogs.OpenAnswers.push_back(dir.Write(name, bytes));
        Trigger(form->Open2);
    }
    // Every pixel of the cell's rectangle has this colour.
    ::testing::AssertionResult CellIs(int k, int row, QRgb colour) const {
        // Right and Bottom are exclusive. The scan stops at the client height, so a row cut by the
        // lower edge is checked for the part that shows, and a row starting below that edge has no
        // pixels to check and passes.
        const TRect r = OracleOf(*form).CellRect(k, row);
        for (int y = r.Top; y < std::min(r.Bottom, form->ClientHeight()); ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (Pixel(x, y) != colour)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") of cell " << k << " row " << row
                           << QString::asprintf(" is #%08x", Pixel(x, y)).toStdString();
        return ::testing::AssertionSuccess();
    }
    // The red rectangle with these edges (right and bottom exclusive) is there, one pixel
    // wide, and no other pixel of the canvas is red.
    void ExpectOnlyFrame(int left, int right) {
        // The canvas height is the frame's height: the frame runs from y 0 to the last pixel line,
        // whatever rows are showing.
        const int height = form->ClientHeight();
        for (int x = left; x < right; ++x) {
            EXPECT_EQ(Pixel(x, 0), kRed) << "top side at x " << x;
            EXPECT_EQ(Pixel(x, height - 1), kRed) << "bottom side at x " << x;
        }
        for (int y = 0; y < height; ++y) {
            EXPECT_EQ(Pixel(left, y), kRed) << "left side at y " << y;
            EXPECT_EQ(Pixel(right - 1, y), kRed) << "right side at y " << y;
            // Looking one pixel to either side of each edge proves that the sides are one pixel
            // thick. This needs a left edge greater than 0, which holds because the label column
            // lies to the left of the grid.
            EXPECT_NE(Pixel(left - 1, y), kRed) << "left of the frame at y " << y;
            EXPECT_NE(Pixel(right, y), kRed) << "right of the frame at y " << y;
            // The first and last pixel lines are left out, since there the top and bottom sides
            // run red through these same x positions.
            if (y > 0 && y < height - 1) {
                EXPECT_NE(Pixel(left + 1, y), kRed) << "inside the frame at y " << y;
                EXPECT_NE(Pixel(right - 2, y), kRed) << "inside the frame at y " << y;
            }
        }
        // The two horizontal sides count in full and the vertical ones without their corners, so
        // no corner counts twice. A frame 105 wide on a canvas 240 high has 2 * 105 + 2 * 238 =
        // 686 red pixels; one more anywhere fails the test.
        EXPECT_EQ(CountPixels(*form, kRed), 2 * (right - left) + 2 * (height - 2));
    }
};

// ---------------------------------------------------------------------------
// Cells.

struct CellCase {
    const char* name;
    uint8_t byte;
    int byteWidth;
    bool invert, mirror, playfield;
    std::vector<int> lit;  // screen cells 0..8*byteWidth-1 of the byte's row that show a set bit
};

// googletest finds this function by argument-dependent lookup and prints the case's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class PaintingCells : public Painting, public ::testing::WithParamInterface<CellCase> {};

// Rows of a two-byte file alternate between the byte and its complement, so every
// cell of a row shows the opposite of the cell below it.
TEST_P(PaintingCells, ShowSetAndClearBitsWhereTheyBelong) {
    const auto& param = GetParam();
    // With two bytes in the file, the four rows checked below also cover the wrap: rows 2 and 3
    // show the bytes of rows 0 and 1 again. Every column starts at the same address, so in one row
    // all columns show the same byte.
    const std::vector<uint8_t> bytes{param.byte, uint8_t(~param.byte)};
    auto& f = StartWith(bytes);
    SetByteWidth(param.byteWidth);
    if (param.invert) Trigger(f.Invert1);
    if (param.mirror) Trigger(f.Mirror1);
    if (param.playfield) Trigger(f.Playfield1);

    // Invert swaps the two colours and leaves the positions alone, which is why an inverted case
    // lists the same cells as its plain twin.
    const QRgb set = Colour(param.invert ? TColor::clWindow : TColor::clWindowText);
    const QRgb clear = Colour(param.invert ? TColor::clWindowText : TColor::clWindow);
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 8 * param.byteWidth; ++k) {
            const bool inList = std::find(param.lit.begin(), param.lit.end(), k) != param.lit.end();
            // Odd rows hold the complement, so a cell there is lit exactly when the list does not
            // name it. A painter that ignored the data could not pass both kinds of row.
            const bool lit = row % 2 == 0 ? inList : !inList;
            EXPECT_TRUE(CellIs(k, row, lit ? set : clear)) << "row " << row << " cell " << k;
        }
    }
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// 0x35 is 00110101, so it lights cells 2, 3, 5 and 7, and mirrored 0, 2, 4 and 5. Playfield
// mirrors some columns only: for 0x01 over six columns, cells 0, 16, 24 and 40 are the first cells
// of columns 0, 2, 3 and 5, which are mirrored, while 15 and 39 are the last cells of columns 1
// and 4, which are not. With Mirror on as well, each column turns the other way, giving 7, 8, 23,
// 31, 32 and 47.
INSTANTIATE_TEST_SUITE_P(
    Options, PaintingCells,
    ::testing::Values(CellCase{"HighBit", 0x80, 1, false, false, false, {0}},
                      CellCase{"LowBit", 0x01, 1, false, false, false, {7}},
                      CellCase{"A5", 0xA5, 1, false, false, false, {0, 2, 5, 7}},
                      CellCase{"HighBitInverted", 0x80, 1, true, false, false, {0}},
                      CellCase{"A5Inverted", 0xA5, 2, true, false, false, {0, 2, 5, 7, 8, 10, 13, 15}},
                      CellCase{"HighBitMirrored", 0x80, 1, false, true, false, {7}},
                      CellCase{"LowBitMirrored", 0x01, 1, false, true, false, {0}},
                      CellCase{"Byte35Mirrored", 0x35, 1, false, true, false, {0, 2, 4, 5}},
                      CellCase{"Byte35", 0x35, 1, false, false, false, {2, 3, 5, 7}},
                      CellCase{"LowBitThreeMirrored", 0x01, 3, false, true, false, {0, 8, 16}},
                      CellCase{"LowBitPlayfield", 0x01, 6, false, false, true, {0, 15, 16, 24, 39, 40}},
                      CellCase{"LowBitPlayfieldMirrored", 0x01, 6, false, true, true, {7, 8, 23, 31, 32, 47}},
                      CellCase{"HighBitPlayfieldInverted", 0x80, 2, true, false, true, {7, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Lines, labels and the margin.

struct LineCase {
    const char* name;
    // The size also decides how wide the labels are: files of 1000 bytes get four digits and files
    // of 65536 bytes eight, so small and large cases place the grid differently.
    int32_t size;
    int byteWidth;
    bool stretch;
    int height;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PaintingLines : public Painting, public ::testing::WithParamInterface<LineCase> {};

TEST_P(PaintingLines, LinesAreWindowColouredAndLabelsHaveTheirBackground) {
    const auto& param = GetParam();
    const auto bytes = Pattern(size_t(param.size), 21);
    auto& f = StartWith(bytes);
    SetByteWidth(param.byteWidth);
    if (param.stretch) Trigger(f.Stretch1);
    SetClientHeight(param.height);
    const auto& s = f.State;
    const QRgb face = Colour(TColor::clBtnFace), label = Colour(TColor::clInfoBk);
    // Taken after width, stretch and height are set, since it describes the geometry both passes
    // rely on. The keys pressed later scroll the data and do not move any line.
    const GridOracle o = OracleOf(f);
    const int gridRight = o.GridRight();

    // The keys at the end of the first pass scroll the view, and the second pass then looks for
    // the same lines, margin and label backgrounds in the scrolled picture.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after the refresh" : "after scrolling");
        // A grid wider than the screen shows as much as the window holds.
        for (int k = 0; k <= 8 * s.ByteWidth && o.CellLeft(k) - 1 < f.ClientWidth(); ++k)
            for (int y = 0; y < f.ClientHeight(); ++y)
                ASSERT_EQ(Pixel(o.CellLeft(k) - 1, y), face) << "vertical line " << k << " at y " << y;
        // The first row line lies at y 0, above the first row. With 12-pixel rows a height of 245
        // gives lines at 0, 12 and so on up to 240.
        for (int y = 0; y < f.ClientHeight(); y += o.rowHeight)
            for (int x = 0; x <= gridRight && x < f.ClientWidth(); ++x)
                ASSERT_EQ(Pixel(x, y), face) << "row line at (" << x << ", " << y << ")";
        // gridRight is the last pixel column of the grid itself, so the margin starts one to the
        // right. The loop does nothing when the grid fills the window.
        for (int y = 0; y < f.ClientHeight(); ++y)
            for (int x = gridRight + 1; x < f.ClientWidth(); ++x)
                ASSERT_EQ(Pixel(x, y), face) << "margin at (" << x << ", " << y << ")";
        for (int r = 0; o.RowTop(r) < f.ClientHeight(); ++r) {
            // A label is 11 pixels high unless the lower edge cuts it. At height 251, row 20
            // starts at y 241 and its bottom is limited to 250, so ten pixel lines of it are
            // checked.
            const int top = o.RowTop(r), bottom = std::min(top + 10, f.ClientHeight() - 1);
            // The samples keep to the left edge and the two right corners, because the digits
            // drawn between them have another colour.
            for (int y = top; y <= bottom; ++y) EXPECT_EQ(Pixel(0, y), label) << "label " << r << " at y " << y;
            EXPECT_EQ(Pixel(s.OffsetWidth - 1, top), label) << "label " << r;
            EXPECT_EQ(Pixel(s.OffsetWidth - 1, bottom), label) << "label " << r;
        }
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        for (int i = 0; i < 3; ++i) PressKey(Qt::Key_Down);
        PressKey(Qt::Key_PageDown);
    }
}

// At 12 pixels a row, 240 holds exactly 20 rows, 245 leaves five pixel lines of the next one and
// 251 leaves eleven, so the cut row is met at different depths.
INSTANTIATE_TEST_SUITE_P(Geometry, PaintingLines,
                         ::testing::Values(LineCase{"OneByteSmall", 1000, 1, false, 240},
                                           LineCase{"ThreeBytesSmall", 1000, 3, false, 245},
                                           LineCase{"SixBytesLarge", 70000, 6, false, 251},
                                           LineCase{"TwoBytesStretchedLarge", 70000, 2, true, 300},
                                           LineCase{"FourBytesStretchedSmall", 3000, 4, true, 133}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The row below the last whole row.

TEST_F(Painting, DrawsTheRowBelowThePage) {
    const std::vector<uint8_t> bytes{0xF0, 0x0F, 0xA5, 0x3C, 0xC3, 0x81};
    auto& f = StartWith(bytes);
    struct Case {
        int height;
        int lastPaintedRow;
    };
    // Rows are 12 pixels high and start with their line. A height of 24 ends with row 1; at 26,
    // row 2 adds its line at y 24 and a single pixel line of cells at y 25; at 30 its cells show
    // from y 25 to 29.
    const Case cases[] = {{26, 2}, {30, 2}, {24, 1}, {37, 3}, {48, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("client height " + std::to_string(c.height));
        SetClientHeight(c.height);
        // The canvas has to follow the client area before any pixel of the cut row can be judged.
        ASSERT_EQ(f.Canvas().Height(), c.height);
        for (int row = 0; row <= c.lastPaintedRow; ++row) {
            const int top = row * 12 + 1;
            const int bottom = std::min(row * 12 + 11, c.height - 1);
            for (int y = top; y <= bottom; ++y) {
                EXPECT_EQ(Pixel(0, y), Colour(TColor::clInfoBk)) << "label of row " << row << " at y " << y;
                for (int i = 0; i < 8; ++i) {
                    // Cell 0 shows the highest bit: 0xF0 in row 0 lights cells 0 to 3. The row
                    // number serves directly as the address, because nothing has scrolled and the
                    // rows stay within the six bytes.
                    const QRgb expected =
                        Colour((bytes[size_t(row)] & (0x80 >> i)) ? TColor::clWindowText : TColor::clWindow);
                    // Cells are 12 pixels wide after a 1-pixel line, hence the step of 13; the 1
                    // skips the line and the 6 goes to the middle of the cell.
                    EXPECT_EQ(Pixel(f.State.OffsetWidth + i * 13 + 1 + 6, y), expected)
                        << "row " << row << " cell " << i << " at y " << y;
                }
            }
        }
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
}

// ---------------------------------------------------------------------------
// The frame around the current column.

struct FrameCase {
    const char* name;
    bool stretch;
    int32_t size;
    int height;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class PaintingFrame : public Painting, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(PaintingFrame, SurroundsTheCurrentColumnAndMovesWithIt) {
    const auto& param = GetParam();
    const auto bytes = Pattern(size_t(param.size), 31);
    auto& f = StartWith(bytes);
    SetByteWidth(3);
    if (param.stretch) Trigger(f.Stretch1);
    SetClientHeight(param.height);
    const auto& s = f.State;
    // The oracle is asked anew on each call, so the edges fit the window as it is at that moment.
    // Mirror is off here, so a column's number is also its place on the screen.
    auto frameLeft = [&](int p) { return OracleOf(f).FrameLeft(p); };
    auto frameRight = [&](int p) { return OracleOf(f).FrameRight(p); };

    EXPECT_EQ(CountPixels(f, kRed), 0) << "the leftmost column has no frame";
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(s.CurrentColumn, 1);
    ExpectOnlyFrame(frameLeft(1), frameRight(1));
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));

    PressKey(Qt::Key_Tab);
    ASSERT_EQ(s.CurrentColumn, 2);
    ExpectOnlyFrame(frameLeft(2), frameRight(2));
    // The line between columns 1 and 2 is both the old right side and the new left side and stays
    // red. The old left side is the one that has to get its line colour back.
    for (int y = 0; y < f.ClientHeight(); ++y)
        EXPECT_EQ(Pixel(frameLeft(1), y), Colour(TColor::clBtnFace)) << "old left side at y " << y;
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));

    // Tab on the last column wraps round to column 0, which stands leftmost and so has no frame.
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(s.CurrentColumn, 0);
    EXPECT_EQ(CountPixels(f, kRed), 0);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));

    // Scrolling a framed column keeps its frame.
    PressKey(Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab wraps the other way, from column 0 to the last one.
    ASSERT_EQ(s.CurrentColumn, 2);
    PressKey(Qt::Key_PageDown);
    ExpectOnlyFrame(frameLeft(2), frameRight(2));
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

INSTANTIATE_TEST_SUITE_P(Geometry, PaintingFrame,
                         ::testing::Values(FrameCase{"Small", false, 1000, 240},
                                           FrameCase{"SmallOddHeight", false, 1000, 241},
                                           FrameCase{"Large", false, 70000, 250},
                                           FrameCase{"StretchedLarge", true, 70000, 245}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Painting, FrameExactlyAroundTheSecondOfThreeColumns) {
    const auto bytes = Pattern(1000, 32);
    auto& f = StartWith(bytes);
    SetByteWidth(3);
    SetClientHeight(240);
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(f.State.CurrentColumn, 1);
    // Label column of 30, then one column of 8 cells 12 wide on 1-pixel lines.
    ExpectOnlyFrame(30 + 104, 30 + 104 + 105);
}

TEST_F(Painting, MirrorFramesTheRightmostColumnForColumnZero) {
    const auto bytes = Pattern(1000, 33);
    auto& f = StartWith(bytes);
    SetByteWidth(3);
    Trigger(f.Mirror1);  // column 0 was current: now column 2, shown leftmost
    // Mirror keeps the place on the screen and changes the column number: leftmost was column 0
    // and is now column 2, so still no frame appears.
    EXPECT_EQ(f.State.CurrentColumn, 2);
    EXPECT_EQ(CountPixels(f, kRed), 0);
    PressKey(Qt::Key_Tab, Qt::ShiftModifier);
    // Tab keys follow the screen order. Leftwards from the leftmost place wraps to the rightmost,
    // which under Mirror is column 0.
    ASSERT_EQ(f.State.CurrentColumn, 0);
    // The third place starts two columns of 8 * 13 = 104 pixels after the labels. The frame is 105
    // wide because it takes in the closing line as well.
    const int left = f.State.OffsetWidth + 2 * 104;
    ExpectOnlyFrame(left, left + 105);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));

    // Mirror off again: column 0 current is leftmost, no frame at all.
    Trigger(f.Mirror1);
    // The place is kept again when Mirror goes off: the rightmost column is now number 2, and the
    // frame stays on the same pixels.
    EXPECT_EQ(f.State.CurrentColumn, 2);
    ExpectOnlyFrame(left, left + 105);
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(f.State.CurrentColumn, 0);
    EXPECT_EQ(CountPixels(f, kRed), 0);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

TEST_F(Painting, OneByteWidthNeverShowsAFrame) {
    const auto bytes = Pattern(1000, 34);
    auto& f = StartWith(bytes);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "Mirror off" : "Mirror on");
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Tab, Qt::ShiftModifier);
        PressKey(Qt::Key_Return);
        // With a single column, Tab and Shift+Tab have nowhere else to go, so the current column
        // stays 0, which is also the leftmost one.
        EXPECT_EQ(f.State.CurrentColumn, 0);
        EXPECT_EQ(CountPixels(f, kRed), 0);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        // Turns Mirror on for the second round, which repeats the same keys.
        Trigger(f.Mirror1);
    }
}

// ---------------------------------------------------------------------------
// Labels.

TEST_F(Painting, LabelsShowTheCurrentColumnsAddresses) {
    const auto bytes = Pattern(1000, 41);
    auto& f = StartWith(bytes);
    SetByteWidth(3);
    SetClientHeight(240);
    PressKey(Qt::Key_Tab);
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Down);
    // Down scrolls the current column alone. Columns 0 and 2 stay at address 0, so the labels have
    // to change when Tab moves to another column.
    ASSERT_EQ(f.State.ColumnOffsets[1], 5);
    ASSERT_EQ(f.State.ColumnOffsets[0], 0);
    ASSERT_EQ(f.State.ColumnOffsets[2], 0);

    struct Step {
        int column;
        int topAddress;
    };
    const Step steps[] = {{1, 5}, {2, 0}, {0, 0}, {1, 5}};
    std::vector<QImage> topLabels;
    for (size_t n = 0; n < std::size(steps); ++n) {
        const auto& step = steps[n];
        // The first step describes the column that is already current; each later one is a single
        // Tab further, wrapping from 2 to 0.
        if (n > 0) PressKey(Qt::Key_Tab);
        SCOPED_TRACE("column " + std::to_string(step.column));
        ASSERT_EQ(f.State.CurrentColumn, step.column);
        for (int row = 0; row <= 20; ++row) {
            const std::string text = FormatOffset("%4.4x", step.topAddress + row);
            EXPECT_EQ(LabelImage(f, row), ExpectedLabelImage(f, text, row)) << "row " << row << " should show " << text;
        }
        topLabels.push_back(LabelImage(f, 0));
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
    // Comparing the images with one another shows that they really differ by address; blank labels
    // would all be equal and fail here.
    EXPECT_NE(topLabels[0], topLabels[1]) << "0005 and 0000 look the same";
    EXPECT_EQ(topLabels[1], topLabels[2]);
    EXPECT_EQ(topLabels[0], topLabels[3]);
}

TEST_F(Painting, DescendingLabelsCountDownAndWrap) {
    const std::vector<uint8_t> bytes{0x80, 0x40, 0x20, 0x10, 0x08};
    auto& f = StartWith(bytes);
    SetClientHeight(132);  // 11 whole rows
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(f.Desend1->Checked());
    PressKey(Qt::Key_Home);  // the top row shows the last byte
    // From the last byte the addresses count down to 0 in row 4 and begin again at 4 in row 5, so
    // eleven rows pass the wrap twice.
    const int addresses[] = {4, 3, 2, 1, 0, 4, 3, 2, 1, 0, 4};
    for (int row = 0; row <= 10; ++row) {
        const std::string text = FormatOffset("%4.4x", addresses[row]);
        EXPECT_EQ(LabelImage(f, row), ExpectedLabelImage(f, text, row)) << "row " << row << " should show " << text;
        // Byte a lights cell a of its row.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(CellSet(i, row), i == addresses[row]) << "row " << row << " cell " << i;
    }
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

TEST_F(Painting, OffsetFormatsForSmallAndLargeFiles) {
    // The precision pads with zeros, and the digits come out in capitals although the format says
    // x, unlike with printf.
    EXPECT_EQ(FormatOffset("%4.4x", 250), "00FA");
    EXPECT_EQ(FormatOffset("%8.8x", 250), "000000FA");
    EXPECT_EQ(FormatOffset("%4.4x", 0), "0000");
    EXPECT_EQ(FormatOffset("%4.4x", 65535), "FFFF");
    EXPECT_EQ(FormatOffset("%8.8x", 0x7FFFFFFE), "7FFFFFFE");

    struct Case {
        int32_t size;
        const char* top;
        const char* next;
    };
    // The 65536-byte file already gets eight digits, although its last address, FFFF, would fit
    // into four: the format goes by the file's size.
    for (const Case& c : {Case{1000, "00FA", "00FB"}, Case{65536, "000000FA", "000000FB"}}) {
        SCOPED_TRACE(c.size);
        const auto bytes = Pattern(size_t(c.size), 42);
        auto& f = StartWith(bytes);
        ASSERT_EQ(f.ClientHeight(), 300);
        for (int i = 0; i < 10; ++i) PressKey(Qt::Key_PageDown);  // 25 rows a page
        // A client height of 300 holds 25 rows of 12 pixels, so ten pages lead to 250, which is FA
        // in hexadecimal.
        ASSERT_EQ(f.ScrollBar().Position(), 250);
        EXPECT_EQ(LabelImage(f, 0), ExpectedLabelImage(f, c.top, 0));
        EXPECT_EQ(LabelImage(f, 1), ExpectedLabelImage(f, c.next, 1));
        // Row 0 must not match the next address either, which shows that the image comparison can
        // tell neighbouring labels apart.
        EXPECT_NE(LabelImage(f, 0), ExpectedLabelImage(f, c.next, 0));
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        // Each size needs a fresh window. The handler is taken off first, so it cannot run while
        // the old window is destroyed.
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

// ---------------------------------------------------------------------------

TEST_F(Painting, ClosingTheFileClearsTheCanvas) {
    auto& f = StartWith(Pattern(1000, 51));
    SetByteWidth(3);
    PressKey(Qt::Key_Tab);
    // Makes sure there are cells and a frame to wipe; otherwise the check for an empty canvas
    // could pass without anything having been cleared.
    ASSERT_GT(CountPixels(f, Colour(TColor::clWindowText)), 0);
    ASSERT_GT(CountPixels(f, kRed), 0);
    // Opening an empty file puts the window into its state without data, yet the document name is
    // that of the empty file.
    Open(std::vector<uint8_t>{}, "empty.bin");
    EXPECT_EQ(f.Caption(), "Tessarin - No File Loaded");
    EXPECT_EQ(f.DocumentFileName, (dir.Path() / "empty.bin").string());
    // The count equals the canvas area only if every pixel has the face colour, labels and frame
    // included.
    EXPECT_EQ(CountPixels(f, Colour(TColor::clBtnFace)), f.Canvas().Width() * f.Canvas().Height());

    // Nothing draws on it any more: not a resize, not the keys.
    SetClientHeight(200);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Tab);
    Trigger(f.Invert1);
    // The area is computed again from the canvas, whose height may have changed with the resize,
    // so newly gained or lost lines are counted correctly.
    EXPECT_EQ(CountPixels(f, Colour(TColor::clBtnFace)), f.Canvas().Width() * f.Canvas().Height());
    EXPECT_TRUE(dialogs.Messages.empty());
}

}  // namespace
}  // namespace tessarin::test
