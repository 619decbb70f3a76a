// The About box: what the menu item shows, the box's contents and layout, its icon.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "app/AboutBox.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Checks the About box in two ways: through the menu item, where the fixture's scripted dialogs
// record the modal form, and as a box built directly on the main window so that its widgets, keys
// and pixels can be examined. The menu test takes a snapshot of the window's state, triggers the
// item and compares everything afterwards. The other tests start a window first because the box
// takes it as owner and is placed relative to it. Positions are compared by centre within a few
// pixels, while sizes and icon pixels must match exactly.
class About : public WindowFixture {
protected:
    // Each axis is checked on its own, so with tolerance 3 the points (100, 100) and (103, 97)
    // pass and (104, 100) fails. The slack is needed because QRect::center() rounds to whole
    // pixels.
    static void ExpectNear(QPoint a, QPoint b, int tolerance) {
        EXPECT_LE(std::abs(a.x() - b.x()), tolerance) << a.x() << " vs " << b.x();
        EXPECT_LE(std::abs(a.y() - b.y()), tolerance) << a.y() << " vs " << b.y();
    }
};

TEST_F(About, TheMenuItemShowsTheBoxModallyAndChangesNothing) {
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "file loaded" : "no file");
        // Drops the previous round's window before the records are cleared, so the counts below
        // belong to this round alone.
        form.reset();
        dialogs.ModalShown = 0;
        dialogs.Modals.clear();
        auto& f = loaded ? Start({dir.Write("about.bin", Pattern(700, 71))}) : Start();
        ASSERT_EQ(f.State.FileSize, loaded ? 700 : 0);
        if (loaded) {
            // Leave the state somewhere other than where it started.
            QTest::keyClick(f.ClientWidget(), Qt::Key_W, Qt::ControlModifier);
            QTest::keyClick(f.ClientWidget(), Qt::Key_Tab);
            QTest::keyClick(f.ClientWidget(), Qt::Key_PageDown);
            EditByte(f, 0, uint8_t(~f.State.Bytes[0]));
        }
        const auto s = &f.State;
        // Copies only the first FileSize bytes; with no file loaded the range is empty and so is
        // the vector.
        const std::vector<uint8_t> bytes(s->Bytes.Data(), s->Bytes.Data() + s->FileSize);
        const auto offsets = s->ColumnOffsets;
        const int current = s->CurrentColumn, width = s->ByteWidth, position = f.ScrollBar().Position();
        const bool modified = f.Modified();
        const std::string name = f.DocumentFileName, caption = f.Caption();
        // A deep copy, so the comparison at the end has pixels of its own to go by.
        const QImage canvas = f.Canvas().Image().copy();

        f.About1->Action()->trigger();
        QCoreApplication::processEvents();

        EXPECT_EQ(dialogs.ModalShown, 1);
        // Fatal on failure, because back() on an empty vector is undefined.
        ASSERT_EQ(dialogs.Modals.size(), 1u);
        const auto& shown = dialogs.Modals.back();
        // Compares the type_info objects, not their addresses, which need not be unique for a
        // type.
        EXPECT_TRUE(*shown.Type == typeid(TAboutBox));
        EXPECT_EQ(shown.Title, "About");
        EXPECT_EQ(shown.Owner, &f);
        ExpectNear(shown.Geometry.center(), f.geometry().center(), 3);
        EXPECT_TRUE(f.About1->Enabled());

        EXPECT_EQ(std::vector<uint8_t>(s->Bytes.Data(), s->Bytes.Data() + s->FileSize), bytes);
        EXPECT_EQ(s->ColumnOffsets, offsets);
        EXPECT_EQ(s->CurrentColumn, current);
        EXPECT_EQ(s->ByteWidth, width);
        EXPECT_EQ(f.ScrollBar().Position(), position);
        EXPECT_EQ(f.Modified(), modified);
        EXPECT_EQ(f.DocumentFileName, name);
        EXPECT_EQ(f.Caption(), caption);
        EXPECT_EQ(f.Canvas().Image(), canvas);
        EXPECT_TRUE(dialogs.Messages.empty());
        EXPECT_TRUE(f.isVisible());
    }
}

TEST_F(About, TheBoxHoldsNameVersionCopyrightAndAnOkButton) {
    auto& f = Start();
    TAboutBox box(&f);
    EXPECT_EQ(box.size(), QSize(210, 137));
    EXPECT_EQ(box.minimumSize(), QSize(210, 137)) << "the box cannot be resized";
    EXPECT_EQ(box.maximumSize(), QSize(210, 137));
    EXPECT_EQ(box.windowTitle(), "About");

    const struct {
        const char* name;
        QString text;  // empty: any text but an empty one
    } labels[] = {{"ProductName", "Tessarin"}, {"VersionLabel", "Version 1.04"}, {"Copyright", ""}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        auto* label = box.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr);
        if (l.text.isEmpty()) {
            // Trimmed first, so a label holding only spaces fails too.
            EXPECT_FALSE(label->text().trimmed().isEmpty());
        } else {
            EXPECT_EQ(label->text(), l.text);
        }
        EXPECT_TRUE(box.rect().contains(label->geometry())) << "inside the box";
    }

    auto* ok = box.findChild<QPushButton*>("OKButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(58, 103, 90, 26));
}

TEST_F(About, OkAndEnterAcceptTheBox) {
    auto& f = Start();
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "click on OK");
        TAboutBox box(&f);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        auto* ok = box.findChild<QPushButton*>("OKButton");
        ASSERT_NE(ok, nullptr);
        // Set after show(), so an Accepted result can only come from the key or click that
        // follows.
        box.setResult(QDialog::Rejected);
        // The key goes to the box, not to the button, so this passes only if Enter reaches OK as
        // the default button.
        if (byKey) QTest::keyClick(&box, Qt::Key_Return);
        else QTest::mouseClick(ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(About, TheBoxIsCentredOverTheMainWindow) {
    auto& f = Start({dir.Write("centre.bin", Pattern(100, 72))});
    const QPoint places[] = {{0, 0}, {300, 200}, {37, 411}};
    for (const QPoint at : places) {
        SCOPED_TRACE(testing::Message() << "window at " << at.x() << "," << at.y());
        f.move(at);
        QCoreApplication::processEvents();
        TAboutBox box(&f);
        // Checked before and after show(), as showing a window can move it.
        ExpectNear(box.geometry().center(), f.geometry().center(), 3);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        ExpectNear(box.geometry().center(), f.geometry().center(), 3);
    }
}

TEST_F(About, TheIconIsDrawnAtItsPlace) {
    const QPixmap icon(":/icons/tessarin-32.png");
    ASSERT_FALSE(icon.isNull()) << "the icon resource is built in";
    ASSERT_EQ(icon.size(), QSize(32, 32));

    auto& f = Start();
    TAboutBox box(&f);
    const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shot.size(), QSize(210, 137));
    const QRgb background = box.palette().color(QPalette::Window).rgb();
    const QImage pixels = icon.toImage().convertToFormat(QImage::Format_ARGB32);

    // Every opaque pixel of the icon shows at (18, 12) + its place; some differ
    // from the box's background, so an icon left out is noticed.
    int opaque = 0, distinct = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = pixels.pixel(x, y);
            // Partly transparent pixels blend with the background and would not match the icon's
            // own colour.
            if (qAlpha(p) != 255) continue;
            ++opaque;
            // The mask drops alpha and compares colour only; icon pixel (31, 31) is looked up at
            // (49, 43).
            ASSERT_EQ(shot.pixel(18 + x, 12 + y) & 0xFFFFFF, p & 0xFFFFFF) << "icon pixel " << x << "," << y;
            if ((p & 0xFFFFFF) != (background & 0xFFFFFF)) ++distinct;
        }
    // Keeps the loop from passing on an icon with hardly any opaque pixels to compare.
    EXPECT_GT(opaque, 100);
    EXPECT_GT(distinct, 100);
    // Left of and above the icon is background.
    EXPECT_EQ(shot.pixel(17, 20) & 0xFFFFFF, background & 0xFFFFFF);
    // Row 11 is just above the icon's top row 12, as column 17 is just left of its first column
    // 18.
    EXPECT_EQ(shot.pixel(30, 11) & 0xFFFFFF, background & 0xFFFFFF);
}

}  // namespace
}  // namespace tessarin::test
