// The menu bar wraps its titles onto further lines at narrow widths, and a window that
// grows past the screen's right edge moves back onto the screen, no wider than it.
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class MenuBar : public WindowFixture {
protected:
    TMenuItem* WidthItem(int byteWidth) const {
        TMenuItem* items[] = {form->N1, form->N2, form->N3, form->N4, form->N5, form->N6};
        return items[byteWidth - 1];
    }

    // Every title shows whole on its line, no line hides titles behind its "»" button,
    // and the client area starts below the last line.
    ::testing::AssertionResult EveryTitleShows() const {
        const TMenuBar& bar = form->MenuBar();
        for (QAction* title : bar.Titles()) {
            QMenuBar* line = bar.LineOf(title);
            const QRect r = line->actionGeometry(title);
            if (r.isEmpty() || !line->rect().contains(r))
                return ::testing::AssertionFailure() << title->text().toStdString() << " at " << r.x() << "," << r.y()
                                                     << " " << r.width() << "x" << r.height() << " on a line of "
                                                     << line->width() << "x" << line->height();
            if (!line->isVisible()) return ::testing::AssertionFailure() << title->text().toStdString() << "'s line is hidden";
            const QRect onBar(line->mapTo(form.get(), r.topLeft()), r.size());
            if (!form->MenuBar().geometry().contains(onBar))
                return ::testing::AssertionFailure() << title->text().toStdString() << " lies outside the menu bar";
        }
        for (QToolButton* button : form->MenuBar().findChildren<QToolButton*>("qt_menubar_ext_button"))
            if (button->isVisible()) return ::testing::AssertionFailure() << "a line shows its \u00bb button";
        const int barBottom = form->MenuBar().geometry().bottom();
        if (form->ClientWidget()->geometry().top() != barBottom + 1)
            return ::testing::AssertionFailure() << "client area starts at " << form->ClientWidget()->geometry().top()
                                                 << ", the menu bar ends at " << barBottom;
        return ::testing::AssertionSuccess();
    }

    // Titles from the left of the first line to the right of the last.
    QStringList TitlesInReadingOrder() const {
        const TMenuBar& bar = form->MenuBar();
        std::vector<std::pair<QPoint, QString>> placed;
        for (QAction* title : bar.Titles()) {
            QMenuBar* line = bar.LineOf(title);
            placed.push_back({line->mapTo(form.get(), line->actionGeometry(title).topLeft()), title->text()});
        }
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        QStringList titles;
        for (const auto& p : placed) titles << p.second;
        return titles;
    }
};

TEST_F(MenuBar, EveryTitleShowsAtEveryWidth) {
    const QStringList titles{"&File", "&Edit", "&View", "Options", "&About"};
    for (const int32_t size : {1000, 65536}) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        const auto bytes = Pattern(size_t(size), 81);
        auto& f = StartWith(bytes);
        for (const bool stretch : {false, true}) {
            if (stretch != f.Stretch1->Checked()) Trigger(f.Stretch1);
            for (int byteWidth = 1; byteWidth <= 6; ++byteWidth) {
                SCOPED_TRACE(std::to_string(byteWidth) + (stretch ? " stretched" : "") + " byte(s)");
                Trigger(WidthItem(byteWidth));
                Settle();
                EXPECT_TRUE(EveryTitleShows());
                EXPECT_EQ(TitlesInReadingOrder(), titles);
                // A grid cut by the screen's width has the horizontal bar below it.
                const int bar = f.HorzScrollBarShown() ? f.HorzScrollBarWidget()->height() : 0;
                EXPECT_EQ(f.ClientHeight(), f.height() - f.MenuBar().height() - bar);
                EXPECT_TRUE(CanvasShowsGrid(f, bytes));
            }
        }
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

// One byte column is too narrow for the four titles in one line; six are not.
TEST_F(MenuBar, WrapsWhenNarrowAndUnwrapsWhenWide) {
    const auto bytes = Pattern(1000, 82);
    auto& f = StartWith(bytes);
    const int rows = OracleOf(f).PageRows();
    const int lineHeight = f.MenuBar().height() / f.MenuBar().LineCount();
    EXPECT_EQ(f.MenuBar().LineCount(), 2);
    Trigger(f.N6);
    Settle();
    EXPECT_EQ(f.MenuBar().LineCount(), 1);
    EXPECT_EQ(f.MenuBar().height(), lineHeight);
    // The window keeps its height: the client area gains the line the menu bar gave up.
    EXPECT_EQ(f.ClientHeight(), 300 + lineHeight);
    EXPECT_EQ(OracleOf(f).PageRows(), rows + 1);
    EXPECT_EQ(f.ScrollBar().PageSize(), rows + 1);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    Trigger(f.N1);
    Settle();
    EXPECT_EQ(f.MenuBar().LineCount(), 2);
    EXPECT_EQ(f.ClientHeight(), 300);
    EXPECT_EQ(f.ScrollBar().PageSize(), rows);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// Each title, on whichever line, answers a click of the mouse.
TEST_F(MenuBar, EveryTitleAnswersAClick) {
    auto& f = StartWith(Pattern(1000, 83));
    ASSERT_EQ(f.MenuBar().LineCount(), 2);
    for (QAction* title : f.MenuBar().Titles()) {
        SCOPED_TRACE(title->text().toStdString());
        QMenuBar* line = f.MenuBar().LineOf(title);
        const QPoint centre = line->actionGeometry(title).center();
        if (QMenu* menu = title->menu()) {
            QTest::mouseClick(line, Qt::LeftButton, {}, centre);
            EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
            menu->hide();
            Settle();
        } else {
            const int shown = dialogs.ModalShown;
            QTest::mouseClick(line, Qt::LeftButton, {}, centre);
            EXPECT_EQ(dialogs.ModalShown, shown + 1);
        }
    }
}

// Alt+wheel scrolls; letting Alt go afterwards leaves the keyboard with the grid.
TEST_F(MenuBar, AltWheelLeavesTheKeyboardWithTheGrid) {
    auto& f = StartWith(Pattern(1000, 85));
    f.ClientWidget()->setFocus();
    QTest::keyPress(f.ClientWidget(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(SendWheel(f, {0, -120}, Qt::AltModifier));
    QTest::keyRelease(f.ClientWidget(), Qt::Key_Alt, Qt::NoModifier);
    Settle();
    EXPECT_EQ(f.ScrollBar().Position(), 4);
    EXPECT_EQ(f.MenuBar().activeAction(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), f.ClientWidget());
}

TEST_F(MenuBar, AWindowThatGrowsPastTheScreenEdgeMovesLeft) {
    auto& f = StartWith(Pattern(65536, 84));
    const QRect free = f.screen()->availableGeometry();
    f.move(free.right() - 200, free.top() + 20);
    Settle();
    ASSERT_EQ(f.frameGeometry().left(), free.right() - 200);
    const int top = f.frameGeometry().top();
    for (int byteWidth = 2; byteWidth <= 6; ++byteWidth) {
        SCOPED_TRACE(std::to_string(byteWidth) + " bytes");
        Trigger(WidthItem(byteWidth));
        Settle();
        const QRect frame = f.frameGeometry();
        EXPECT_EQ(frame.right(), free.right()) << "moved exactly as far as needed";
        EXPECT_EQ(frame.top(), top);
    }
    // A grid wider than the screen itself: the window takes the screen's whole width.
    Trigger(f.Stretch1);
    Settle();
    ASSERT_GT(OracleOf(f).GridRight() + 18, free.width());
    EXPECT_EQ(f.frameGeometry().left(), free.left());
    EXPECT_EQ(f.frameGeometry().right(), free.right());
    // A narrower window stays where it is.
    Trigger(f.Stretch1);
    Trigger(f.N1);
    Settle();
    EXPECT_EQ(f.frameGeometry().left(), free.left());
    EXPECT_EQ(f.frameGeometry().top(), top);
}

}  // namespace
}  // namespace tessarin::test
