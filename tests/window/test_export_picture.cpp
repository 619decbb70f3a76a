// Export picture: the PNG read back against the grid, the two sizes, and the refusals.
#include <QImageReader>
#include <QMenu>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class ExportPicture : public WindowFixture {
protected:
    // Chooses the size (0: one pixel per bit, 1: cells as shown) and the file, and exports.
    void Export(std::optional<int> size, std::optional<std::string> file) {
        dialogs.ChoiceAnswers.push_back(size);
        if (size) dialogs.SaveAnswers.push_back(file);
        Trigger(form->Exportpicture1);
    }
    static QImage Read(const std::string& path) {
        QImageReader reader(QString::fromStdString(path), "png");
        return reader.read().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ExportPicture, OnePixelPerBitShowsTheBitsOfEveryColumn) {
    auto& f = StartWith(Pattern(700, 21));
    SetByteWidth(3);
    SetClientHeight(300);
    Trigger(f.Mirror1);
    Trigger(f.Invert1);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Down);
    const std::string out = (dir.Path() / "bits.png").string();
    Export(0, out);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
    ASSERT_EQ(dialogs.ChoicesAsked.size(), 1u);
    EXPECT_EQ(dialogs.ChoicesAsked[0].Choices, (std::vector<std::string>{"One pixel per bit", "Cells at the size shown"}));
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].FileName, (dir.Path() / "file.png").string());
    const QImage picture = Read(out);
    ASSERT_EQ(picture.size(), QSize(24, 25));
    for (int r = 0; r < 25; ++r)
        for (int k = 0; k < 24; ++k) ASSERT_EQ(picture.pixel(k, r), CellColour(k, r)) << "cell " << k << ", row " << r;
}

TEST_F(ExportPicture, CellSizeIsTheGridAsShownWithoutLabelsAndFrame) {
    auto& f = StartWith(Pattern(700, 22));
    SetByteWidth(2);
    Trigger(f.Stretch1);
    SetClientHeight(300);
    PressKey(Qt::Key_Down);
    const std::string out = (dir.Path() / "cells.png").string();
    Export(1, out);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
    // With the lead column current no frame is drawn: the picture is the canvas from
    // the line right of the labels to the line right of the last cell, over the whole
    // rows, closed by a line below the last row.
    const int left = f.State.OffsetWidth;
    const int width = 2 * 8 * 25 + 1;
    const QImage shown = f.Canvas().Image().copy(left, 0, width, 25 * 12).convertToFormat(QImage::Format_RGB32);
    auto expectGrid = [&](const QImage& picture) {
        ASSERT_EQ(picture.size(), QSize(width, 25 * 12 + 1));
        EXPECT_EQ(picture.copy(0, 0, width, 25 * 12), shown);
        for (int x = 0; x < width; ++x) ASSERT_EQ(picture.pixel(x, 25 * 12), Colour(TColor::clBtnFace)) << x;
    };
    expectGrid(Read(out));

    // With another column current its red frame is left out: the cells stay as they are.
    PressKey(Qt::Key_Tab);
    Export(1, out);
    expectGrid(Read(out));
}

TEST_F(ExportPicture, NeverWritesOverTheDocument) {
    const auto bytes = Pattern(300, 23);
    auto& f = StartWith(bytes, "game.png");
    const std::string link = (dir.Path() / "link.png").string();
    std::filesystem::create_symlink(f.DocumentFileName, link);
    for (const std::string& target : {f.DocumentFileName, link, dir.Path().string() + "/./game.png"}) {
        SCOPED_TRACE(target);
        dialogs.Messages.clear();
        Export(0, target);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_NE(dialogs.Messages[0].Text.find("is the document itself"), std::string::npos);
        EXPECT_EQ(ReadBytes(f.DocumentFileName), bytes);
    }
}

TEST_F(ExportPicture, CancelWritesNothingAndErrorsAreShown) {
    StartWith(Pattern(300, 24));
    Export(std::nullopt, std::nullopt);
    Export(0, std::nullopt);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    const std::string missing = (dir.Path() / "no-such-folder" / "x.png").string();
    Export(0, missing);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text.rfind("The picture was not written to " + missing + ": ", 0), 0u)
        << dialogs.Messages[0].Text;
    EXPECT_EQ(dialogs.Messages[0].Caption, "Tessarin");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ExportPicture, TheMenusKeepTheirItemsAroundTheNewOnes) {
    auto& f = Start();
    auto captionsOf = [](QMenu* menu) {
        std::vector<std::string> captions;
        for (auto* a : menu->actions())
            if (!a->isSeparator()) captions.push_back(a->text().toStdString());
        return captions;
    };
    const auto& titles = f.MenuBar().Titles();
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), "&File");
    EXPECT_EQ(captionsOf(titles[0]->menu()),
              (std::vector<std::string>{"&Open", "&Save", "Save &as...", "Export picture...", "E&xit"}));
    EXPECT_EQ(titles[1]->text(), "&Edit");
    EXPECT_EQ(captionsOf(titles[1]->menu()), (std::vector<std::string>{"Undo", "Redo", "&Copy", "Copy &format",
                                                                       "Copy &range...", "&Paste", "&Find bytes...",
                                                                       "Find &next"}));
    EXPECT_EQ(titles[2]->text(), "&View");
    EXPECT_EQ(f.Copy1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(f.Paste1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(f.Findbytes1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(f.Findnext1->Action()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_TRUE(f.Copyformat1Hex->Checked());
    EXPECT_FALSE(f.Copyformat1CArray->Checked());
}

}  // namespace
}  // namespace tessarin::test
