// Export picture: the PNG read back against the grid, the two sizes, and the refusals.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QImageReader>
#include <fstream>
#include <functional>
#include <QMenu>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Drives the export command through scripted dialog answers and checks the PNG it leaves on disk,
// or the refusal it shows. Pictures are read back and compared with the canvas or with the
// document's bytes, at one pixel per bit and at the size shown. The refusal tests lay out targets
// in a temporary folder with this helper and system calls, then check that neither the document
// nor a private file changed. Answers must be queued before the command is triggered, since the
// dialogs take them while it runs.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Export queues the answers and runs the command; Read loads the result for comparison. Both work
// on the form that StartWith opened.
class ExportPicture : public WindowFixture {
protected:
    // Chooses the size (0: one pixel per bit, 1: cells as shown) and the file, and exports.
    void Export(std::optional<int> size, std::optional<std::string> file) {
        // A cancelled size dialog is followed by no file dialog, so no save answer is queued then;
        // it would be left over for the next export.
        dialogs.ChoiceAnswers.push_back(size);
        if (size) dialogs.SaveAnswers.push_back(file);
        Trigger(form->Exportpicture1);
    }
    static QImage Read(const std::string& path) {
        // The format is fixed to PNG, so a file of another type yields a null image and fails the
        // size checks. RGB32 gives pixels that compare directly with the canvas colours.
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
    // Moves column 1 one row away from the others, so a picture that used one offset for all
    // columns would differ from the canvas.
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Down);
    const std::string out = (dir.Path() / "bits.png").string();
    Export(0, out);
    // The message text is evaluated only when the check fails, and then the list has a front
    // element.
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
    ASSERT_EQ(dialogs.ChoicesAsked.size(), 1u);
    EXPECT_EQ(dialogs.ChoicesAsked[0].Choices, (std::vector<std::string>{"One pixel per bit", "Cells at the size shown"}));
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].FileName, (dir.Path() / "file.png").string());
    const QImage picture = Read(out);
    // Three columns of 8 bits make 24 pixels; 300 pixels of client height at 12 per row make 25
    // rows.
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
    // Two columns of 8 cells, each 24 pixels stretched plus a grid line, make 400; the closing
    // line makes 401.
    const int width = 2 * 8 * 25 + 1;
    const QImage shown = f.Canvas().Image().copy(left, 0, width, 25 * 12).convertToFormat(QImage::Format_RGB32);
    auto expectGrid = [&](const QImage& picture) {
        ASSERT_EQ(picture.size(), QSize(width, 25 * 12 + 1));
        EXPECT_EQ(picture.copy(0, 0, width, 25 * 12), shown);
        // Row 300 lies just below the 25 rows of 12 pixels and must be grid line over its whole
        // width.
        for (int x = 0; x < width; ++x) ASSERT_EQ(picture.pixel(x, 25 * 12), Colour(TColor::clBtnFace)) << x;
    };
    expectGrid(Read(out));

    // With another column current its red frame is left out: the cells stay as they are.
    PressKey(Qt::Key_Tab);
    // Compared with the canvas copied before the Tab, so any trace of the frame in the picture
    // would show up as a difference.
    Export(1, out);
    expectGrid(Read(out));
}

TEST_F(ExportPicture, NeverWritesOverTheDocument) {
    const auto bytes = Pattern(300, 23);
    auto& f = StartWith(bytes, "game.png");
    const std::string link = (dir.Path() / "link.png").string();
    std::filesystem::create_symlink(f.DocumentFileName, link);
    // The document under its own name, through a symbolic link, and with a "/./" in the path.
    // Comparing names as text would catch only the first.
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
    // The first call cancels at the size, the second at the file name.
    Export(std::nullopt, std::nullopt);
    Export(0, std::nullopt);
    EXPECT_TRUE(dialogs.Messages.empty());
    // The one entry is the document itself, so a cancelled export leaves no temporary file either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    const std::string missing = (dir.Path() / "no-such-folder" / "x.png").string();
    Export(0, missing);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // rfind with position 0 tests for a prefix; the reason after the colon is left open.
    EXPECT_EQ(dialogs.Messages[0].Text.rfind("The picture was not written to " + missing + ": ", 0), 0u)
        << dialogs.Messages[0].Text;
    EXPECT_EQ(dialogs.Messages[0].Caption, "Tessarin");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Export writes only to a regular file or a new name, walked as a save walks it.
TEST_F(ExportPicture, WritesOnlyAFileOrANewNameThatNoOtherUserCanRedirect) {
    // Giving files to another user and making device nodes need root, so those cases run only
    // then.
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOther = 4242;
    const auto bytes = Pattern(300, 25);
    StartWith(bytes);
    const std::string shared = (dir.Path() / "shared").string();
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    // The mode given to mkdir is cut by the umask, so chmod sets it exactly: writable by everyone,
    // with the sticky bit, as is usual for /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string secret = (dir.Path() / "secret.bin").string();
    struct Case {
        const char* name;
        std::function<std::string()> make;  // lays the target out, returns its name
        std::vector<TMsgResult> answers;
        const char* outcome;  // "written", "refused: TEXT" (the message's end) or "asked, kept"
        bool needsRoot = false;
    };
    int n = 0;
    // The counter gives each target a fresh name, so nothing left by one case can affect the next.
    auto name = [&] { return shared + "/pic" + std::to_string(n++) + ".png"; };
    // A file that another user put there for everyone to write.
    auto plantOthersFile = [&] {
        // The contents are what the "asked, kept" outcome looks for later. Mode 0666 means the
        // permissions allow writing, which leaves the owner as the reason to ask.
        const auto p = name();
        WriteBytes(p, Pattern(10, 2));
        ::chmod(p.c_str(), 0666);
        ::chown(p.c_str(), kOther, kOther);
        return p;
    };
    const Case cases[] = {
        {"a new name", [&] { return name(); }, {}, "written"},
        {"a file of the user's own", [&] { const auto p = name(); WriteBytes(p, Pattern(10, 1)); return p; }, {},
         "written"},
        {"a FIFO", [&] { const auto p = name(); ::mkfifo(p.c_str(), 0666); return p; }, {},
         "refused: it is not a regular file."},
        {"a folder", [&] { const auto p = name(); ::mkdir(p.c_str(), 0755); return p; }, {},
         "refused: it is not a regular file."},
        {"a device",
         [&] { const auto p = name(); ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)); return p; }, {},
         "refused: it is not a regular file.", true},
        {"another user's link to a private file",
         [&] {
             // lchown changes the owner of the link itself; chown would follow it and give away
             // the private file.
             const auto p = name();
             ::symlink(secret.c_str(), p.c_str());
             ::lchown(p.c_str(), kOther, kOther);
             return p;
         },
         {}, "refused: File access denied.", true},
        {"another user's dangling link",
         [&] {
             // Nothing exists at the link's end. An export that followed the link would create
             // that file, which the loop checks for after each case.
             const auto p = name();
             ::symlink((dir.Path() / "created-by-the-link.png").c_str(), p.c_str());
             ::lchown(p.c_str(), kOther, kOther);
             return p;
         },
         {}, "refused: File access denied.", true},
        {"another user's file, not replaced",
         plantOthersFile,
         {TMsgResult::No}, "asked, kept", true},
        {"another user's file, replaced",
         plantOthersFile,
         {TMsgResult::Yes}, "written", true},
    };
    for (const Case& tc : cases) {
        if (tc.needsRoot && !root) continue;
        SCOPED_TRACE(tc.name);
        // Laid out anew for each case, so damage done in one is not reported again in the next.
        WriteBytes(secret, Pattern(50, 3));
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const std::string target = tc.make();
        // lstat looks at a link itself, not at what it points to. For a new name it fails and
        // leaves zeros, which only the refusal branch would compare.
        struct stat before{};
        ::lstat(target.c_str(), &before);
        dialogs.Messages.clear();
        // Replaces the whole queue, so an answer that an earlier case did not use cannot be taken
        // here.
        dialogs.MessageAnswers.assign(tc.answers.begin(), tc.answers.end());
        Export(0, target);
        const std::string outcome = tc.outcome;
        struct stat after{};
        ::lstat(target.c_str(), &after);
        if (outcome == "written") {
            // One message for each answer given: none for a new name or the user's own file, one
            // when a replacement was confirmed.
            ASSERT_EQ(dialogs.Messages.size(), tc.answers.size());
            EXPECT_TRUE(S_ISREG(after.st_mode));
            // Writing into the other user's file would keep its owner, so this also shows that the
            // confirmed case puts a new file in its place.
            EXPECT_EQ(after.st_uid, ::geteuid()) << "the picture is the saver's own file";
            EXPECT_EQ(Read(target).size(), QSize(8, form->Geometry().PageRows()));
        } else if (outcome == "asked, kept") {
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            EXPECT_EQ(dialogs.Messages[0].Text, target + " belongs to another user. Replace it?");
            EXPECT_EQ(dialogs.Messages[0].DefaultButton, TMsgResult::No);
            EXPECT_EQ(ReadBytes(target), Pattern(10, 2));
        } else {
            // The expected reason is the outcome text with its "refused: " prefix cut off.
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            EXPECT_EQ(dialogs.Messages[0].Text,
                      "The picture was not written to " + target + ": " + outcome.substr(std::string("refused: ").size()));
            EXPECT_EQ(after.st_mode, before.st_mode) << "the target's kind changed";
            // An unchanged inode together with the unchanged mode shows that the target was not
            // deleted and made again.
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(ReadBytes(secret), Pattern(50, 3));
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "created-by-the-link.png"));
    }
    EXPECT_EQ(ReadBytes(form->DocumentFileName), bytes);
    // Comes last so that the cases needing no root have already run and been checked; the skip
    // only reports the rest.
    if (!root) GTEST_SKIP() << "the cases of devices and other users' links and files need root";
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
    // Stops the test here if a menu is missing, because the indexes 0 to 2 below would run past
    // the end.
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), "&File");
    EXPECT_EQ(captionsOf(titles[0]->menu()),
              (std::vector<std::string>{"&Open", "&Save", "Save &as...", "Export picture...", "E&xit"}));
    EXPECT_EQ(titles[1]->text(), "&Edit");
    EXPECT_EQ(captionsOf(titles[1]->menu()), (std::vector<std::string>{"Undo", "Redo", "&Copy", "Copy &format",
                                                                       "Copy &range...", "&Paste", "&Find bytes...",
                                                                       "Find &next", "Find pre&vious",
                                                                       "Go to &record..."}));
    EXPECT_EQ(titles[2]->text(), "&View");
    EXPECT_EQ(f.Copy1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(f.Paste1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(f.Findbytes1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(f.Findnext1->Action()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_TRUE(f.Copyformat1Hex->Checked());
    EXPECT_FALSE(f.Copyformat1CArray->Checked());
}

// A picture wider than the window is exported whole, whatever the pan shows; one that
// would take gigabytes at the size shown is refused before anything is asked or written.
TEST_F(ExportPicture, APictureWidthExportsTheWholeWidthOrSaysItIsTooLarge) {
    const auto bytes = Pattern(1 << 20, 23);
    auto& f = StartWith(bytes);
    SetClientHeight(120);
    f.SetPictureWidth(4096);
    // Pans the view sideways, so the export has to start from the picture's first byte and not
    // from the first one in view.
    PressKey(Qt::Key_Right, Qt::ControlModifier);
    const std::string out = (dir.Path() / "wide.png").string();
    Export(0, out);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
    const QImage picture = Read(out);
    ASSERT_EQ(picture.size(), QSize(8 * 4096, 10));
    const QRgb set = Colour(TColor::clWindowText);
    // Samples both ends of the first byte, a bit in the middle and the last pixel, on the first
    // and last rows. For x = 16387 and r = 9 the byte is 9 * 4096 + 2048 = 38912 and the mask 0x80
    // >> 3 = 0x10.
    for (const int x : {0, 7, 8 * 2048 + 3, 8 * 4096 - 1})
        for (const int r : {0, 9})
            EXPECT_EQ(picture.pixel(x, r) == set, (bytes[size_t(r * 4096 + x / 8)] & (0x80 >> (x % 8))) != 0)
                << x << "," << r;

    // Only the size is answered, as the refusal must come before the file dialog.
    dialogs.ChoiceAnswers.push_back(1);
    Trigger(f.Exportpicture1);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // 32768 cells of 12 pixels plus a line each, and the closing line, make 425985; 10 rows of 12
    // and a line make 121.
    EXPECT_NE(dialogs.Messages[0].Text.find("425985 x 121 pixels"), std::string::npos) << dialogs.Messages[0].Text;
    // The single request is the one from the first export.
    EXPECT_TRUE(dialogs.SaveRequests.size() == 1u) << "no file asked for";
}

}  // namespace
}  // namespace tessarin::test
