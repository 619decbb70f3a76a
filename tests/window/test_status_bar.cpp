// The status bar: hidden at start and leaving the client area alone when shown or
// hidden, and its text for the pointer on cells, lines, labels and off the grid,
// under the options that move bits around.
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <bit>
#include <functional>

#include "support/TestSupport.h"
#include "view/StatusText.h"

namespace tessarin::test {
namespace {

class StatusBar : public WindowFixture {
protected:
    void Hover(QPoint at) {
        SendMouse(form->ClientWidget(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Settle();
    }
    // The text the bar should show, worked out from the tests' own grid model.
    std::string Expected(std::optional<std::pair<int, int>> cell) const {
        const GridOracle g = OracleOf(*form);
        const auto& s = form->State;
        TStatusValues v;
        v.FileSize = s.FileSize;
        v.Modified = form->Modified();
        v.CurrentColumn = s.CurrentColumn;
        // Under Descend each column is shown by its top row's address, as its label reads.
        for (int c = 0; c < s.ByteWidth; ++c) {
            int p = 0;
            while (g.Column(p) != c) ++p;
            v.ColumnOffsets.push_back(form->Desend1->Checked() ? g.Address(p, 0) : s.ColumnOffsets[size_t(c)]);
        }
        v.RowStride = s.RowStride;
        v.ZoomPercent = g.rowHeight * 100 / 12;
        if (cell) {
            const auto [k, row] = *cell;
            const int64_t address = g.Address(k / 8, row);
            v.Pointer = TStatusCell{address, std::countr_zero(unsigned(g.Mask(k / 8, k % 8))),
                                    s.Bytes[size_t(address)], g.Column(k / 8)};
        }
        return StatusText(v);
    }
    // The bar's label holds one line of whole parts of the whole text, within its width.
    static ::testing::AssertionResult ShowsOneLineThatFits(TForm1& f) {
        const auto* label = f.findChild<QLabel*>("StatusText");
        if (!label || !label->isVisible()) return ::testing::AssertionFailure() << "no status text shown";
        const QFontMetrics metrics(label->font());
        const QString shown = label->text();
        if (label->height() != metrics.height())
            return ::testing::AssertionFailure() << "the label is " << label->height() << " high, a line "
                                                 << metrics.height();
        if (label->wordWrap() || shown.contains('\n')) return ::testing::AssertionFailure() << "more than a line";
        if (metrics.horizontalAdvance(shown) > label->contentsRect().width())
            return ::testing::AssertionFailure() << "'" << shown.toStdString() << "' is wider than the label's "
                                                 << label->contentsRect().width() << " pixels";
        // Whole parts: each piece between separators is a piece of the whole text.
        const QRegularExpression separator(" \u00B7 | \\| ");
        const QStringList whole = QString::fromStdString(f.StatusBarText()).split(separator);
        for (const QString& piece : shown.split(separator, Qt::SkipEmptyParts))
            if (!whole.contains(piece))
                return ::testing::AssertionFailure() << "'" << piece.toStdString() << "' is no whole part of '"
                                                     << f.StatusBarText() << "'";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(StatusBar, HiddenAtStartAndTheClientAreaKeepsItsSizeWhenShownOrHidden) {
    auto& f = StartWith(Pattern(500, 3));
    SetByteWidth(3);
    EXPECT_FALSE(f.StatusBar1->Checked());
    EXPECT_EQ(f.StatusBarText(), "");
    for (auto* bar : f.findChildren<QStatusBar*>()) EXPECT_FALSE(bar->isVisible());
    PressKey(Qt::Key_Down);
    const QSize window = f.size();
    const int client = f.ClientHeight(), width = f.ClientWidth(), position = f.ScrollBar().Position();
    const QImage canvas = f.Canvas().Image();

    Trigger(f.StatusBar1);
    EXPECT_TRUE(f.StatusBar1->Checked());
    auto* bar = f.findChild<QStatusBar*>("StatusBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(f.ClientHeight(), client);
    EXPECT_EQ(f.ClientWidth(), width);
    EXPECT_EQ(f.height(), window.height() + bar->height());
    EXPECT_GE(bar->geometry().top(), f.ClientWidget()->geometry().bottom()) << "below the grid";
    EXPECT_EQ(f.ScrollBar().Position(), position);
    EXPECT_EQ(f.Canvas().Image(), canvas);
    EXPECT_NE(f.StatusBarText(), "");

    // The bar is one line at any width: a narrower grid leaves the bar and the client
    // area as they were.
    const int barHeight = bar->height();
    const int windowHeight = f.height();
    SetByteWidth(1);
    Settle();
    EXPECT_EQ(bar->height(), barHeight);
    EXPECT_EQ(f.height(), windowHeight);
    EXPECT_TRUE(ShowsOneLineThatFits(f));
    SetByteWidth(3);
    Settle();
    EXPECT_EQ(bar->height(), barHeight);
    EXPECT_EQ(f.ClientHeight(), client);

    Trigger(f.StatusBar1);
    EXPECT_FALSE(f.StatusBar1->Checked());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(f.size(), window);
    EXPECT_EQ(f.ClientHeight(), client);
    EXPECT_EQ(f.ScrollBar().Position(), position);
    EXPECT_EQ(f.Canvas().Image(), canvas);
}

TEST_F(StatusBar, TextForThePointerUnderTheOptions) {
    const struct {
        const char* name;
        bool mirror, descend, playfield;
    } options[] = {
        {"none", false, false, false},
        {"Mirror", true, false, false},
        {"Descend", false, true, false},
        {"Playfield", false, false, true},
        {"all three", true, true, true},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.name);
        auto& f = StartWith(Pattern(300, 7));
        SetByteWidth(3);
        f.State.ColumnOffsets = {5, 40, -7, 0, 0, 0};
        f.Refresh();
        if (o.mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
        if (o.descend) PressKey(Qt::Key_D, Qt::ControlModifier);
        if (o.playfield) PressKey(Qt::Key_P, Qt::ControlModifier);
        PressKey(Qt::Key_Tab);
        Trigger(f.StatusBar1);
        const GridOracle g = OracleOf(f);
        // On cells.
        for (const auto& [k, row] : {std::pair{0, 0}, {9, 2}, {23, 7}, {12, 19}}) {
            SCOPED_TRACE(testing::Message() << "cell " << k << " row " << row);
            const TRect r = g.CellRect(k, row);
            Hover({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
            EXPECT_EQ(f.StatusBarText(), Expected(std::pair{k, row}));
            // The line left of a cell and the line above it belong to the cell.
            Hover({g.offsetWidth + k * g.Pitch(), row * g.rowHeight});
            EXPECT_EQ(f.StatusBarText(), Expected(std::pair{k, row}));
        }
        // On a label, right of the grid and after leaving the window: no cell.
        for (const QPoint at : {QPoint(2, 30), QPoint(g.offsetWidth - 1, 30), QPoint(g.GridRight() + 1, 30)}) {
            Hover(at);
            EXPECT_EQ(f.StatusBarText(), Expected(std::nullopt)) << at.x();
        }
        QEvent leave(QEvent::Leave);
        Hover({30 + 5, 5});
        QApplication::sendEvent(f.ClientWidget(), &leave);
        EXPECT_EQ(f.StatusBarText(), Expected(std::nullopt));
        form.reset();
    }
}

// One column zoomed all the way out, the narrowest window there is: the bar keeps one
// line, leaves the client area's height alone, and shows the parts that fit; a wide
// window shows the whole text.
TEST_F(StatusBar, OneLineInTheNarrowestWindow) {
    auto& f = StartWith(Pattern(4000, 9));
    for (int level = -1; level != f.State.ZoomLevel;) {
        level = f.State.ZoomLevel;
        Trigger(f.ZoomOut1);
    }
    Settle();
    ASSERT_EQ(f.State.RowHeight, 1);
    ASSERT_EQ(f.ClientWidth(), f.MinimumClientWidth());
    const int client = f.ClientHeight(), window = f.height();
    Trigger(f.StatusBar1);
    auto* bar = f.findChild<QStatusBar*>("StatusBar");
    auto* label = f.findChild<QLabel*>("StatusText");
    ASSERT_NE(label, nullptr);
    const int barHeight = bar->height();
    EXPECT_EQ(f.ClientHeight(), client);
    EXPECT_EQ(f.height(), window + barHeight);
    for (const QPoint at : {QPoint(f.State.OffsetWidth + 3, 40), QPoint(2, 40)}) {
        Hover(at);
        EXPECT_TRUE(ShowsOneLineThatFits(f)) << at.x();
        EXPECT_LT(label->text().size(), QString::fromStdString(f.StatusBarText()).size()) << "parts left out";
    }
    // Modified is more important than the current column, the offsets and the size.
    EditByte(f, 5, 0xFF);
    f.RepaintNow();
    Settle();
    EXPECT_TRUE(ShowsOneLineThatFits(f));
    EXPECT_TRUE(label->text().contains("Modified")) << label->text().toStdString();
    EXPECT_FALSE(label->text().contains("bytes")) << label->text().toStdString();

    Trigger(f.ActualSize1);
    SetByteWidth(6);
    Settle();
    EXPECT_EQ(bar->height(), barHeight);
    ASSERT_LE(QFontMetrics(label->font()).horizontalAdvance(QString::fromStdString(f.StatusBarText())),
              label->contentsRect().width());
    EXPECT_EQ(label->text().toStdString(), f.StatusBarText()) << "room for it all";
}

// No file, an empty one, and an empty one opened over a loaded one: no image is
// shown, and the bar says so wherever the pointer is.
TEST_F(StatusBar, SaysNoFileLoadedWhileNoImageIsShown) {
    const std::string empty = dir.Write("empty.bin", std::vector<uint8_t>{});
    const struct {
        const char* name;
        std::function<TForm1&()> start;
    } cases[] = {
        {"no file", [&]() -> TForm1& { return Start(); }},
        {"an empty file", [&]() -> TForm1& { return Start({empty}); }},
        {"an empty file opened over a loaded one",
         [&]() -> TForm1& {
             auto& f = StartWith(Pattern(100, 1));
             dialogs.OpenAnswers.push_back(empty);
             Trigger(f.Open2);
             return f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& f = c.start();
        ASSERT_EQ(f.State.FileSize, 0);
        Trigger(f.StatusBar1);
        for (const QPoint at : {QPoint(5, 5), QPoint(f.State.OffsetWidth + 20, 20)}) {
            Hover(at);
            EXPECT_EQ(f.StatusBarText(), "No file loaded") << at.x();
        }
        form.reset();
    }
}

TEST_F(StatusBar, TheTextFollowsEditsScrollingAndSaving) {
    auto& f = StartWith(std::vector<uint8_t>(200, 0x00));
    Trigger(f.StatusBar1);
    const TRect r = OracleOf(f).CellRect(1, 3);
    const QPoint at{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    Hover(at);
    EXPECT_EQ(f.StatusBarText(), Expected(std::pair{1, 3}));
    Click(Qt::LeftButton, at.x(), at.y());
    EXPECT_EQ(f.State.Bytes[3], 0x40);
    EXPECT_EQ(f.StatusBarText(), Expected(std::pair{1, 3})) << "the new value and Modified";
    EXPECT_NE(f.StatusBarText().find("Modified"), std::string::npos);
    EXPECT_NE(f.StatusBarText().find("stride 1"), std::string::npos);
    EXPECT_NE(f.StatusBarText().find("zoom 100%"), std::string::npos);
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.StatusBarText(), Expected(std::pair{1, 3})) << "a still pointer over a scrolled grid";
    Trigger(f.Save1);
    EXPECT_EQ(f.StatusBarText().find("Modified"), std::string::npos);
    EXPECT_EQ(f.StatusBarText(), Expected(std::pair{1, 3}));
}

}  // namespace
}  // namespace tessarin::test
