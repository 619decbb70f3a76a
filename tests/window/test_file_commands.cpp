// The File menu: Open, Save, Save as, Exit and closing the window, the question
// before unsaved changes are lost, and what reaches the disk when saving fails.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

namespace fs = std::filesystem;

// Makes a file immutable (chattr +i) for as long as it lives.
class Immutable {
public:
    explicit Immutable(const std::string& path) : path_(path) {
        // The path goes through a shell, in single quotes so that a space in it does no harm.
        // std::system returns 0 only if chattr succeeded. Where it is missing or refused, its
        // message is dropped and ok_ stays false, so the test can skip instead of failing.
        ok_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~Immutable() {
        // The flag is taken off only if the constructor put it on. An immutable file can be
        // neither deleted nor given other permissions, so leaving it set would stop the test
        // folder from being cleared away.
        if (ok_) (void)std::system(("chattr -i '" + path_ + "'").c_str());
    }
    bool Ok() const { return ok_; }

private:
    // Kept for the destructor, which has to name the same file again.
    std::string path_;
    bool ok_ = false;
};

// A 64 KiB tmpfs mounted on a directory for as long as it lives.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& dir) : dir_(dir) {
        // The mount point has to exist before mount() is called. Mounting normally needs root;
        // when it is refused, the folder stays an ordinary one and mounted_ tells the test to
        // skip.
        fs::create_directory(dir_);
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        // A plain umount fails while something in the mount is still in use. MNT_DETACH then takes
        // it out of the tree at once and lets the kernel finish when the last user is gone.
        // Nothing is unmounted if the mount did not succeed.
        if (mounted_ && ::umount(dir_.c_str()) != 0) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    fs::path dir_;
    bool mounted_ = false;
};

// Lists one folder, not its subfolders, by last path component; folders and links count as names
// too. The set makes comparisons independent of the order the directory gives, and a temporary
// file left by a save shows up as one name too many.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Tests queue the answers in `dialogs` before they start a command, because the boxes run inside
// it. Afterwards they check the boxes recorded, by index in the order shown, and compare the image
// in the window with the bytes on disk.
class FileCommands : public WindowFixture {
protected:
    // Returns a copy of the first FileSize bytes, so a result taken before an edit still holds the
    // old contents afterwards. The braces choose the iterator-range constructor, since two
    // pointers cannot be two uint8_t elements.
    std::vector<uint8_t> Image() const {
        const auto& s = form->State;
        return {s.Bytes.Data(), s.Bytes.Data() + s.FileSize};
    }

    // Flips one bit of the image with the mouse, as the user would.
    std::vector<uint8_t> Edit(int k = 0, int row = 0) {
        // The oracle gives the rectangle of the cell at column k of the row, and the click lands
        // in its middle, away from the borders. Calling Edit twice with the same cell puts the bit
        // back, so tests that want two changes name two cells.
        const TRect r = OracleOf(*form).CellRect(k, row);
        const auto before = Image();
        // The left button sets a bit and the right one clears it, so the button is picked from the
        // cell's present state. With a fixed button the click would do nothing on half of the
        // possible states, and the check below would fail.
        Click(CellSet(k, row) ? Qt::RightButton : Qt::LeftButton, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        // EXPECT and not ASSERT: ASSERT leaves with a plain return, which does not compile in a
        // function that returns a vector.
        EXPECT_NE(Image(), before);
        EXPECT_TRUE(form->Modified());
        return Image();
    }

    // The ASSERT guards the indexing below; when it fails it leaves this helper, not the test that
    // called it. `name` is the full DocumentFileName as the window holds it, not the short form
    // shown in the title.
    void ExpectQuestion(size_t index, const std::string& name) {
        ASSERT_GT(dialogs.Messages.size(), index);
        const auto& box = dialogs.Messages[index];
        EXPECT_EQ(box.Text, "Save Changes to " + name + " ?");
        EXPECT_EQ(box.Caption, "Tessarin");
        EXPECT_EQ(box.Buttons, TMsgButtons::YesNoCancel);
        EXPECT_EQ(box.DefaultButton, TMsgResult::Yes);
        EXPECT_EQ(box.Icon, TMsgIcon::Warning);
    }

    // The default button is not checked, since OK is the sole choice. The Stop icon sets a failure
    // apart from the questions, which use Warning.
    void ExpectError(size_t index, const std::string& text) {
        ASSERT_GT(dialogs.Messages.size(), index);
        const auto& box = dialogs.Messages[index];
        EXPECT_EQ(box.Text, text);
        EXPECT_EQ(box.Caption, "Tessarin");
        EXPECT_EQ(box.Buttons, TMsgButtons::Ok);
        EXPECT_EQ(box.Icon, TMsgIcon::Stop);
    }

    // Differs from the question about unsaved changes in two ways: there is no Cancel, and the
    // default is No. Callers use the index to show where it came, for example 1 when it follows
    // the unsaved-changes question.
    void ExpectChangedOnDisk(size_t index, const std::string& name) {
        ASSERT_GT(dialogs.Messages.size(), index);
        const auto& box = dialogs.Messages[index];
        EXPECT_EQ(box.Text, name + " has changed on disk since it was opened. Save anyway?");
        EXPECT_EQ(box.Caption, "Tessarin");
        EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
        EXPECT_EQ(box.DefaultButton, TMsgResult::No) << "Enter must not overwrite the other program's work";
        EXPECT_EQ(box.Icon, TMsgIcon::Warning);
    }

    // These three go through the keyboard shortcuts, while tests that call Trigger take the menu
    // item itself, so both ways into a command get exercised.
    void Open() { PressKey(Qt::Key_O, Qt::ControlModifier); }
    void Save() { PressKey(Qt::Key_S, Qt::ControlModifier); }
    void SaveAs() { PressKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }
};

// ---------------------------------------------------------------------------
// Open

TEST_F(FileCommands, OpenAsksFirstAndNoThenCancelKeepsTheChanges) {
    auto& f = StartWith(Pattern(200, 41), "doc.bin");
    const std::string name = f.DocumentFileName;
    const auto onDisk = ReadBytes(name);
    const auto edited = Edit();
    // No lets the command go on to the open dialog, and nullopt is a cancelled dialog. Both must
    // be queued before Open() runs.
    dialogs.MessageAnswers.push_back(TMsgResult::No);
    dialogs.OpenAnswers.push_back(std::nullopt);
    Open();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ExpectQuestion(0, name);
    // Shows that the dialog did come after No; otherwise the unchanged state below could just mean
    // that the command had stopped at the question.
    EXPECT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(f.DocumentFileName, name);
    EXPECT_EQ(f.Caption(), "Tessarin - doc.bin");
    // Answering No does not throw the edit away by itself. The image is replaced only when another
    // file is loaded, which a cancelled dialog prevents.
    EXPECT_EQ(Image(), edited);
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(ReadBytes(name), onDisk) << "No saves nothing";

    // The changes are still unsaved: closing asks again.
    dialogs.MessageAnswers.push_back(TMsgResult::Cancel);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    ExpectQuestion(1, name);
    // An answer left in the queue would mean that a box the test counted on had not appeared.
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(FileCommands, OpenAnsweredYesSavesBeforeTheDialogRuns) {
    for (const bool sameFile : {true, false}) {
        SCOPED_TRACE(sameFile ? "reopening the same file" : "opening another file");
        // The window of the round before goes first, and the records are cleared so that the
        // counts and index 0 below refer to this round.
        form.reset();
        dialogs.Messages.clear();
        dialogs.OpenRequests.clear();
        auto& f = StartWith(Pattern(300, 42), "doc.bin");
        const std::string name = f.DocumentFileName;
        // 50 bytes against the document's 300, and another pattern, so the image at the end shows
        // beyond doubt which file was loaded.
        const auto other = dir.Write("other.bin", Pattern(50, 43));
        const auto edited = Edit(5, 7);
        dialogs.MessageAnswers.push_back(TMsgResult::Yes);
        // Reopening the document itself shows what was on the disk when the dialog ran.
        dialogs.OpenAnswers.push_back(sameFile ? name : other);
        Open();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        ExpectQuestion(0, name);
        EXPECT_EQ(dialogs.OpenRequests.size(), 1u);
        EXPECT_EQ(ReadBytes(name), edited);
        // Reopening the same file is what proves the order: had the file been read before the
        // save, the image would be the old Pattern(300, 42) and not the edited bytes.
        EXPECT_EQ(Image(), sameFile ? edited : Pattern(50, 43));
        EXPECT_EQ(f.DocumentFileName, sameFile ? name : other);
        EXPECT_FALSE(f.Modified());
    }
}

TEST_F(FileCommands, OpenAnsweredCancelShowsNoDialog) {
    auto& f = StartWith(Pattern(100, 44), "doc.bin");
    const auto edited = Edit();
    // No open answer is queued, because the dialog must not run after Cancel.
    dialogs.MessageAnswers.push_back(TMsgResult::Cancel);
    Open();
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.OpenRequests.empty());
    EXPECT_EQ(Image(), edited);
    EXPECT_TRUE(f.Modified());
    // Cancel saves nothing either: the disk still has the pattern from before the edit.
    EXPECT_EQ(ReadBytes(f.DocumentFileName), Pattern(100, 44));
}

TEST_F(FileCommands, TheOpenDialogOffersBinaryFilesFirst) {
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "file loaded" : "no file");
        form.reset();
        dialogs.OpenRequests.clear();
        // Start() without names gives a window with no file, the one case in which the dialog gets
        // no starting folder.
        auto& f = loaded ? StartWith(Pattern(10, 45), "doc.bin") : Start();
        // The dialog is cancelled, as the test looks only at what was asked of it. The size check
        // at the end shows that the request changed nothing.
        dialogs.OpenAnswers.push_back(std::nullopt);
        Open();
        ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
        const auto& request = dialogs.OpenRequests[0];
        ASSERT_EQ(request.Filters.size(), 2u);
        EXPECT_EQ(request.Filters[0].Label, "Binary files (*.bin;*.a26)");
        EXPECT_EQ(request.Filters[0].Patterns, (std::vector<std::string>{"*.bin", "*.a26"}));
        EXPECT_EQ(request.Filters[1].Label, "Any file (*.*)");
        // Filter positions count from 0, so this is the binary filter.
        EXPECT_EQ(request.FilterIndex, 0);
        EXPECT_EQ(request.FileName, "");
        // It starts in the folder of the document there is.
        EXPECT_EQ(request.Folder, loaded ? dir.Path().string() : "");
        EXPECT_TRUE(dialogs.Messages.empty());
        EXPECT_EQ(f.State.FileSize, loaded ? 10 : 0);
    }
}

TEST_F(FileCommands, OpeningSomethingThatIsNoFileChangesNothing) {
    fs::create_directory(dir.Path() / "folder");
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"missing file", (dir.Path() / "missing.bin").string()},
        {"directory", (dir.Path() / "folder").string()},
        {"file inside a missing directory", (dir.Path() / "nowhere" / "x.bin").string()},
        {"empty name", ""},
    };
    // Each of the four names is tried on an unmodified and on a modified document, eight runs in
    // all. The second kind matters because No has already been answered by the time the name turns
    // out to be useless, and the edit must still survive.
    for (const bool modified : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (modified ? ", modified" : ""));
            form.reset();
            dialogs.Messages.clear();
            auto& f = StartWith(Pattern(120, 46), "doc.bin");
            const std::string name = f.DocumentFileName;
            if (modified) {
                Edit();
                // Only a modified document brings up the question, so the answer is queued just
                // for that case; otherwise it would stay in the queue for a later round.
                dialogs.MessageAnswers.push_back(TMsgResult::No);
            }
            // Taken after the edit, so in the modified runs the comparison below covers the
            // unsaved bit as well.
            const auto image = Image();
            dialogs.OpenAnswers.push_back(c.name);
            Open();
            EXPECT_EQ(f.DocumentFileName, name);
            EXPECT_EQ(f.Caption(), "Tessarin - doc.bin");
            EXPECT_EQ(f.State.FileSize, 120);
            EXPECT_EQ(Image(), image);
            EXPECT_EQ(f.Modified(), modified);
            // The one box of a modified run is the question about unsaved changes; the name that
            // cannot be opened adds none.
            EXPECT_EQ(dialogs.Messages.size(), modified ? 1u : 0u) << "no error box either";
            EXPECT_TRUE(f.Save1->Enabled());
        }
    }
}

TEST_F(FileCommands, OpeningAnEmptyFileLeavesNoFileLoadedUnderItsName) {
    auto& f = StartWith(Pattern(120, 47), "doc.bin");
    const auto empty = dir.Write("empty.bin", std::vector<uint8_t>{});
    dialogs.OpenAnswers.push_back(empty);
    Open();
    // Unlike a missing file, an empty one is accepted: its name replaces the document's and the
    // 120 bytes loaded before are gone. The title and the menu go by the size, so with 0 bytes
    // they act as if there were no file.
    EXPECT_EQ(f.DocumentFileName, empty);
    EXPECT_EQ(f.State.FileSize, 0);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.Caption(), "Tessarin - No File Loaded");
    EXPECT_FALSE(f.Save1->Enabled());
    EXPECT_FALSE(f.Saveas1->Enabled());
    EXPECT_FALSE(f.Goto1->Enabled());
    EXPECT_TRUE(dialogs.Messages.empty());
    // Nothing is left to save: closing asks nothing.
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// ---------------------------------------------------------------------------
// Save and Save as

TEST_F(FileCommands, SaveWritesTheImageByteForByte) {
    for (const bool modified : {true, false}) {
        SCOPED_TRACE(modified ? "modified" : "not modified");
        form.reset();
        auto& f = StartWith(Pattern(5000, 48), "doc.bin");
        // For the unmodified run this is the expected result, and it has to be read before the
        // other writer changes the file.
        std::vector<uint8_t> image = Image();
        if (modified) {
            Edit(3, 2);
            // Edit returns the whole image, so this result holds the first bit as well as the
            // second.
            image = Edit(6, 9);  // a second bit, further down
        } else {
            // Something else wrote the file meanwhile: Save asks, then puts the image back.
            dir.Write("doc.bin", Pattern(7000, 49));
            // Answers the question about the change on disk. The document has no unsaved edit
            // here, yet Save still has work to do, because the file no longer holds the image.
            dialogs.MessageAnswers.push_back(TMsgResult::Yes);
        }
        dialogs.Messages.clear();
        Save();
        // In the second run the file had grown to 7000 bytes, so equality also shows that the save
        // cut it back to 5000.
        EXPECT_EQ(ReadBytes(f.DocumentFileName), image);
        EXPECT_FALSE(f.Modified());
        EXPECT_EQ(dialogs.Messages.size(), modified ? 0u : 1u);
        dialogs.Messages.clear();
        // Saved: closing asks nothing.
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dialogs.Messages.empty());
    }
}

TEST_F(FileCommands, SaveFromTheMenuDoesTheSame) {
    auto& f = StartWith(Pattern(64, 50), "doc.bin");
    const auto image = Edit();
    // Uses the menu item where the test above used the key.
    Trigger(f.Save1);
    EXPECT_EQ(ReadBytes(f.DocumentFileName), image);
    EXPECT_FALSE(f.Modified());
}

TEST_F(FileCommands, SaveAsWritesTheNameChosenAndAdoptsIt) {
    auto& f = StartWith(Pattern(256, 51), "doc.bin");
    const std::string original = f.DocumentFileName;
    const auto image = Edit();
    // The dialog's answer is used as it stands. The exact list of names below would show an
    // extension added to it.
    const std::string copy = (dir.Path() / "copy").string();  // no extension
    dialogs.SaveAnswers.push_back(copy);
    SaveAs();
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].FileName, original) << "the dialog starts from the document's name";
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"doc.bin", "copy"}));
    EXPECT_EQ(ReadBytes(copy), image);
    EXPECT_EQ(ReadBytes(original), Pattern(256, 51)) << "the old file is left alone";
    // Later saves and questions use the new name, while the title goes on showing the file that
    // was loaded.
    EXPECT_EQ(f.DocumentFileName, copy);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.Caption(), "Tessarin - doc.bin") << "the title keeps naming the file loaded";
    EXPECT_TRUE(dialogs.Messages.empty());

    // From now on the new name is the document.
    const auto edited = Edit(5, 4);
    dialogs.MessageAnswers.push_back(TMsgResult::No);
    // No closes the window without saving, so the copy keeps the contents from Save as and lacks
    // the second edit.
    EXPECT_TRUE(f.close());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ExpectQuestion(0, copy);
    EXPECT_EQ(ReadBytes(copy), image);

    // And a second Save as starts from it.
    form.reset();
    auto& g = StartWith(Pattern(16, 52), "second.bin");
    dialogs.SaveAnswers.push_back(copy + ".bak");
    // The first of these two goes through the menu item and the second through the key. With the
    // one from the first window that makes three requests, and index 2 is the last, which must
    // start from the name just adopted.
    Trigger(g.Saveas1);
    dialogs.SaveAnswers.push_back(std::nullopt);
    SaveAs();
    ASSERT_EQ(dialogs.SaveRequests.size(), 3u);
    EXPECT_EQ(dialogs.SaveRequests[2].FileName, copy + ".bak");
    EXPECT_EQ(ReadBytes(copy + ".bak"), Pattern(16, 52));
    EXPECT_EQ(ReadBytes(copy), image) << "the edit after Save as was never saved";
    // Makes sure the comparison above means something: if the second edit had changed nothing, the
    // copy would match whether or not it had been saved.
    EXPECT_NE(edited, image);
}

TEST_F(FileCommands, CancelledSaveAsChangesNothing) {
    auto& f = StartWith(Pattern(256, 53), "doc.bin");
    const std::string name = f.DocumentFileName;
    const auto image = Edit();
    dialogs.SaveAnswers.push_back(std::nullopt);
    SaveAs();
    EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(f.DocumentFileName, name);
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(Image(), image);
    EXPECT_EQ(ReadBytes(name), Pattern(256, 53));
    // The exact set shows that a cancelled dialog creates no file, not even an empty one.
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"doc.bin"});
    EXPECT_TRUE(dialogs.Messages.empty());
}

// ---------------------------------------------------------------------------
// Failed saves keep the changes, the old file and the question

TEST_F(FileCommands, AFileThatMayNotBeWrittenIsRefused) {
    // Two ways to forbid writing: by the mode bits, and by a flag that stops even root. No skip is
    // made for root in the first case, although the kernel lets root write to such a file, so the
    // refusal has to come from the bits themselves.
    for (const bool immutable : {false, true}) {
        SCOPED_TRACE(immutable ? "immutable file" : "file with no write permission bit");
        form.reset();
        dialogs.Messages.clear();
        const auto path = dir.Write(immutable ? "locked.bin" : "readonly.bin", Pattern(300, 54));
        // Held by pointer so that the flag can be taken off before the end of the round, and so
        // that it also comes off if an ASSERT leaves the test early.
        std::unique_ptr<Immutable> lock;
        if (immutable) {
            lock = std::make_unique<Immutable>(path);
            // The round with the mode bits has run by now, so its failures are still reported when
            // this one is skipped.
            if (!lock->Ok()) GTEST_SKIP() << "chattr +i does not work on " << dir.Path();
        } else {
            fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        auto& f = Start({path});
        ASSERT_EQ(f.State.FileSize, 300);
        const auto image = Edit();
        // Compared as a set taken before the save, since the file of the first round is still in
        // the folder during the second.
        const auto namesBefore = Names(dir.Path());

        Save();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        ExpectError(0, "File access denied.");
        EXPECT_TRUE(f.Modified());
        EXPECT_EQ(Image(), image);
        EXPECT_EQ(ReadBytes(path), Pattern(300, 54));
        EXPECT_EQ(Names(dir.Path()), namesBefore) << "no temporary file left";

        // Closing still asks; Cancel keeps the window.
        dialogs.MessageAnswers.push_back(TMsgResult::Cancel);
        EXPECT_FALSE(f.close());
        ASSERT_EQ(dialogs.Messages.size(), 2u);
        ExpectQuestion(1, path);
        EXPECT_TRUE(f.isVisible());
        // The order matters: permissions cannot be changed while the file is immutable, and
        // fs::permissions would throw.
        lock.reset();
        fs::permissions(path, fs::perms::owner_all);
    }
}

TEST_F(FileCommands, SaveAsIntoAMissingDirectoryIsAnInvalidName) {
    auto& f = StartWith(Pattern(100, 55), "doc.bin");
    const auto image = Edit();
    const std::string target = (dir.Path() / "missing" / "new.bin").string();
    dialogs.SaveAnswers.push_back(target);
    SaveAs();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ExpectError(0, "Invalid filename.");
    EXPECT_TRUE(f.Modified());
    // The name chosen stays the document's name although nothing was written there; the image and
    // the modified mark stay too, so the user can try again under another name.
    EXPECT_EQ(f.DocumentFileName, target);
    EXPECT_EQ(Image(), image);
    // Saving does not make the missing folder on the user's behalf.
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
    EXPECT_EQ(ReadBytes((dir.Path() / "doc.bin").string()), Pattern(100, 55));
}

TEST_F(FileCommands, AFullDiskKeepsTheOldFileAndTheChanges) {
    const fs::path small = dir.Path() / "small";
    SmallDisk disk(small);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // Old and new contents together do not fit in 64 KiB: the edited block is written
    // in place instead, where it is already stored.
    const std::string path = dir.Write("small/image.bin", Pattern(40000, 56));
    // The inode is noted to tell the two ways of saving apart. A second copy would bring the total
    // to 80000 bytes, over the 65536 of the disk, so a save through a new file cannot succeed
    // here.
    struct stat loaded {};
    ASSERT_EQ(::stat(path.c_str(), &loaded), 0);
    auto& f = Start({path});
    ASSERT_EQ(f.State.FileSize, 40000);
    auto image = Edit();
    Save();
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(ReadBytes(path), image);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The same inode means the bytes went into the existing file; a new file renamed over it would
    // have brought another number.
    EXPECT_EQ(st.st_ino, loaded.st_ino);
    EXPECT_EQ(Names(small), std::set<std::string>{"image.bin"}) << "no temporary file left";
    EXPECT_FALSE(f.Modified());

    // An edit in a hole of a sparse file on a disk with no room left: nothing fits.
    form.reset();
    const std::string sparse = (small / "sparse.bin").string();
    // Frees the 40000 bytes, so that the sparse file has room for its tail.
    fs::remove(path);
    {
        std::ofstream out(sparse, std::ios::binary);
        // Seeking past the end and writing leaves a hole: 36000 bytes that read as zero but were
        // not written, then 4000 real ones, 40000 in size. With pages of 4096 bytes, the first
        // eight hold no storage, so writing byte 0 needs a new page.
        out.seekp(36000);
        const auto tail = Pattern(4000, 57);
        out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    }
    auto& g = Start({sparse});
    ASSERT_EQ(g.State.FileSize, 40000);
    // Read before the disk is filled, as the reference for a save that must leave the file
    // untouched.
    const auto before = ReadBytes(sparse);
    image = Edit();  // byte 0, in the hole
    {
        std::ofstream filler((small / "filler").string(), std::ios::binary);
        const std::vector<char> chunk(4096, 1);
        // The flush after each 4096-byte chunk sends it to the disk at once, so running out of
        // space shows up in that turn and ends the loop. Without it the chunks could wait in the
        // stream's buffer and the failure would show later.
        while (filler.write(chunk.data(), std::streamsize(chunk.size())) && filler.flush()) {
        }
    }
    Save();
    // The first save on this disk showed no box, so this one is the error of the second save.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ExpectError(0, "Disk full.");
    EXPECT_EQ(ReadBytes(sparse), before);
    // The filler is the test's own file; a third name would be a temporary one the failed save had
    // not removed.
    EXPECT_EQ(Names(small), (std::set<std::string>{"filler", "sparse.bin"})) << "no temporary file left";
    EXPECT_TRUE(g.Modified());
    EXPECT_EQ(Image(), image);

    // Somewhere roomy it works.
    const std::string roomy = (dir.Path() / "roomy.bin").string();
    // The target lies outside the small mount, in the test folder around it. The failed save has
    // kept the edit, so it can still be written there.
    dialogs.SaveAnswers.push_back(roomy);
    SaveAs();
    // Still the one error from before: the second attempt adds no box.
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(ReadBytes(roomy), image);
    EXPECT_FALSE(g.Modified());
    EXPECT_EQ(g.DocumentFileName, roomy);
}

// ---------------------------------------------------------------------------
// What the file on disk keeps

TEST_F(FileCommands, SavingThroughASymbolicLinkWritesItsTarget) {
    const auto real = dir.Write("real.bin", Pattern(128, 57));
    fs::create_directory(dir.Path() / "links");
    const struct {
        const char* what;
        fs::path link;
        fs::path target;
    } cases[] = {
        {"relative link", dir.Path() / "rel.bin", "real.bin"},
        {"absolute link", dir.Path() / "abs.bin", real},
        {"link from another directory", dir.Path() / "links" / "up.bin", "../real.bin"},
        {"link to a link", dir.Path() / "chain.bin", "rel.bin"},
    };
    // Links are made in table order, which puts rel.bin in place before chain.bin, the link that
    // leads to it.
    for (const auto& c : cases) fs::create_symlink(c.target, c.link);
    // The cases share one real file, so each starts from what the last one saved. Moving on to
    // cell (0,0), (1,1), (2,2), (3,3) gives each round a change of its own.
    int seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        auto& f = Start({c.link.string()});
        ASSERT_EQ(f.State.FileSize, 128);
        const auto image = Edit(seed % 8, seed);
        ++seed;
        Save();
        EXPECT_TRUE(dialogs.Messages.empty());
        // A new file renamed over the link's name would turn the link into a regular file and
        // leave real.bin with the old bytes. These checks and the read of `real` rule out both.
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.target);
        EXPECT_EQ(ReadBytes(real), image);
        EXPECT_FALSE(fs::is_symlink(real));
        // The document keeps the name it was opened by; the link is followed for writing, not for
        // display.
        EXPECT_EQ(f.DocumentFileName, c.link.string());
        EXPECT_FALSE(f.Modified());
    }
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"real.bin", "rel.bin", "abs.bin", "chain.bin", "links"}));
    EXPECT_EQ(Names(dir.Path() / "links"), std::set<std::string>{"up.bin"});
}

TEST_F(FileCommands, SavingKeepsThePermissionBits) {
    const mode_t modes[] = {0600, 0640, 0644, 0664, 0751, 0200, 0606, 0777};
    bool notRun = false;
    for (const mode_t mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        // Only root loads a file whose owner may not read it.
        if (!(mode & 0400) && ::geteuid() != 0) {
            notRun = true;
            continue;
        }
        form.reset();
        const auto path = dir.Write("mode.bin", Pattern(90, 58));
        // Set by chmod after the file is written, so that the process's umask does not alter the
        // mode under test.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        auto& f = Start({path});
        const auto image = Edit();
        Save();
        EXPECT_TRUE(dialogs.Messages.empty());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // st_mode also carries the file type; the mask keeps the permission, set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, ::getuid());
        // Comes after the mode has been checked, as it overwrites the result of the save.
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadBytes(path), image);
        EXPECT_FALSE(f.Modified());
    }
    // Reported at the end because GTEST_SKIP leaves the test: inside the loop it would have
    // dropped the modes after 0200 too.
    if (notRun) GTEST_SKIP() << "mode 0200 not run: loading a file its owner may not read needs root";
}

TEST_F(FileCommands, AFileWithTwoNamesStaysOneFile) {
    const auto first = dir.Write("first.bin", Pattern(150, 59));
    const auto second = (dir.Path() / "second.bin").string();
    fs::create_hard_link(first, second);
    struct stat before {};
    ASSERT_EQ(::stat(first.c_str(), &before), 0);
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        form.reset();
        auto& f = Start({name});
        // Another column for the second name, so its edit adds to the first instead of undoing it.
        const auto image = Edit(name == first ? 2 : 6, 3);
        Save();
        EXPECT_TRUE(dialogs.Messages.empty());
        EXPECT_EQ(ReadBytes(first), image);
        EXPECT_EQ(ReadBytes(second), image);
        struct stat a {}, b {};
        ASSERT_EQ(::stat(first.c_str(), &a), 0);
        ASSERT_EQ(::stat(second.c_str(), &b), 0);
        // Putting a new file under one of the names would leave the other with the old contents.
        // The unchanged inode, and the link count of 2 below, show that the bytes were written
        // into the file both names share.
        EXPECT_EQ(a.st_ino, before.st_ino);
        EXPECT_EQ(b.st_ino, before.st_ino);
        EXPECT_EQ(a.st_nlink, 2u);
        EXPECT_FALSE(f.Modified());
    }
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"first.bin", "second.bin"}));
}

// ---------------------------------------------------------------------------
// Changes made on disk by another program

TEST_F(FileCommands, SavingOverAFileChangedOnDiskAsksFirst) {
    // Three ways a file can differ from what was loaded: same file with new contents, another file
    // under the name, and no file. Each runs with both answers, six rounds in all.
    const struct {
        const char* what;
        std::function<void(const std::string& path)> change;
    } cases[] = {
        {"appended to by another writer",
         [](const std::string& path) {
             auto bytes = ReadBytes(path);
             // Grows the file from 300 to 400 bytes, so the change shows in the size and not just
             // in the time.
             bytes.resize(bytes.size() + 100, 0x5A);
             // The temporary stream reopens the same file and closes at the end of the statement,
             // so the bytes are out before the save looks at it.
             std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
         }},
        {"replaced by another file",
         [](const std::string& path) {
             std::ofstream(path + ".new", std::ios::binary) << "replacement";
             // The rename puts a different file under the name, and leaves no ".new" behind to
             // disturb the list of names checked below.
             fs::rename(path + ".new", path);
         }},
        {"deleted", [](const std::string& path) { fs::remove(path); }},
    };
    for (const auto& c : cases) {
        for (const TMsgResult answer : {TMsgResult::No, TMsgResult::Yes}) {
            SCOPED_TRACE(testing::Message() << c.what << (answer == TMsgResult::Yes ? ", Yes" : ", No"));
            form.reset();
            dialogs.Messages.clear();
            const auto path = dir.Write("doc.bin", Pattern(300, 62));
            // A narrow mode fixed before loading; the deleted case needs it to tell the old mode
            // from a default one.
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            auto& f = Start({path});
            const auto image = Edit();
            c.change(path);
            // Recorded after the outside change and before the save: this is the state that No has
            // to leave as it is.
            const bool exists = fs::exists(path);
            const auto theirs = exists ? ReadBytes(path) : std::vector<uint8_t>{};
            dialogs.MessageAnswers.push_back(answer);
            Save();
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            ExpectChangedOnDisk(0, path);
            if (answer == TMsgResult::No) {
                // Nothing written, the changes still unsaved.
                EXPECT_EQ(fs::exists(path), exists);
                if (exists) {
                    EXPECT_EQ(ReadBytes(path), theirs);
                }
                EXPECT_TRUE(f.Modified());
                EXPECT_EQ(Image(), image);
            } else {
                EXPECT_EQ(ReadBytes(path), image);
                EXPECT_FALSE(f.Modified());
                // A deleted file comes back as private as it was.
                if (!exists) {
                    // The file is gone by the time of the save, so its mode cannot be read from
                    // disk any more and has to be known from before.
                    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
                }
                // Saved: the next save has nothing to ask.
                Edit(2, 2);
                Save();
                // Still the one question from the first save: after writing, the window takes its
                // own file as the known state and does not mistake it for a change by others.
                EXPECT_EQ(dialogs.Messages.size(), 1u);
            }
            // Just one combination ends with an empty folder: the file was deleted and the answer
            // was No. Otherwise doc.bin must be there, alone.
            EXPECT_EQ(Names(dir.Path()), exists || answer == TMsgResult::Yes ? std::set<std::string>{"doc.bin"}
                                                                             : std::set<std::string>{});
        }
    }
}

// Save as with the document's own file under another spelling of its name (the
// dialog gives names back absolute): still the document, so a change another program
// made since loading is asked about before it is overwritten.
TEST_F(FileCommands, SaveAsOfTheDocumentUnderAnotherSpellingAsksAboutAnOutsideChange) {
    // The current folder belongs to the whole process and the relative names below depend on it,
    // so it is put back at the end for the tests that follow.
    const auto old = fs::current_path();
    fs::current_path(dir.Path());
    for (const std::string& spelling : {(dir.Path() / "doc.bin").string(), std::string("./doc.bin")}) {
        SCOPED_TRACE(spelling);
        form.reset();
        dialogs.Messages.clear();
        dir.Write("doc.bin", Pattern(300, 80));
        auto& f = Start({"doc.bin"});
        const auto image = Edit();
        // Appending 6 bytes makes the file 306 long, a change made after loading through neither
        // of the names the window knows.
        std::ofstream("doc.bin", std::ios::binary | std::ios::app) << "theirs";
        const auto theirs = ReadBytes("doc.bin");
        dialogs.SaveAnswers.push_back(spelling);
        dialogs.MessageAnswers.push_back(TMsgResult::No);
        SaveAs();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        // The question uses the spelling chosen in the dialog, not the "doc.bin" the file was
        // opened by.
        ExpectChangedOnDisk(0, spelling);
        EXPECT_EQ(ReadBytes("doc.bin"), theirs) << "the other program's write was lost";
        EXPECT_TRUE(f.Modified());
        // The changes are still unsaved and no answer is queued, so the close handler is dropped
        // before the window is destroyed.
        f.Events.OnClose = nullptr;
    }
    fs::current_path(old);
}

// The name replaced by a link since loading: the question says where it leads, and a
// link into another folder is refused whatever the answer would be.
TEST_F(FileCommands, ANameThatBecameALinkIsNamedInTheQuestion) {
    // A second folder next to the document, for the case where the link leads out of the
    // document's own folder.
    const std::string other = (dir.Path() / "elsewhere").string();
    fs::create_directory(other);
    const struct {
        const char* what;
        std::string target;  // what the link says
        std::string holder;  // the file it leads to
        TMsgResult answer;
    } cases[] = {
        {"a link in the same folder, No", "doc.real", (dir.Path() / "doc.real").string(), TMsgResult::No},
        {"a link in the same folder, Yes", "doc.real", (dir.Path() / "doc.real").string(), TMsgResult::Yes},
        {"a link into another folder", other + "/doc.bin", other + "/doc.bin", TMsgResult::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        dialogs.Messages.clear();
        const auto path = dir.Write("doc.bin", Pattern(300, 70));
        auto& f = Start({path});
        const auto image = Edit();
        std::ofstream(c.holder, std::ios::binary) << "theirs";
        ::chmod(c.holder.c_str(), 0600);
        // The file is swapped for a link after loading, so the window still expects the regular
        // file it read.
        fs::remove(path);
        fs::create_symlink(c.target, path);
        dialogs.MessageAnswers.push_back(c.answer);
        Save();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        const auto& box = dialogs.Messages[0];
        // rfind with position 0 can match only at the start, so this asks whether the holder lies
        // under the other folder. That case gets an error box and no question; the Yes queued for
        // it is left over and must be cleared, or the next question would take it.
        if (c.holder.rfind(other, 0) == 0) {
            ExpectError(0, "File access denied.");
            dialogs.MessageAnswers.clear();
        } else {
            // The text quotes what the link itself says, here the relative "doc.real", and not the
            // full path of the file it leads to.
            EXPECT_EQ(box.Text, path + " is now a link to " + c.target + ". Save anyway?");
            EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
            EXPECT_EQ(box.DefaultButton, TMsgResult::No);
        }
        // True for the second case alone: the first is answered No, and the third is refused
        // although its answer is Yes.
        const bool written = c.answer == TMsgResult::Yes && c.holder.rfind(other, 0) != 0;
        const std::vector<uint8_t> theirs{'t', 'h', 'e', 'i', 'r', 's'};
        EXPECT_EQ(ReadBytes(c.holder), written ? image : theirs);
        EXPECT_EQ(f.Modified(), !written);
        // Even when the save goes ahead, the link stays and its target gets the bytes.
        EXPECT_TRUE(fs::is_symlink(path));
        // The link has to go before the next round, whose dir.Write means to create a plain file
        // under this name.
        fs::remove(path);
        fs::remove(c.holder);
        f.Events.OnClose = nullptr;
    }
}

// Save as onto a file that another user put in a shared folder: asked first, and the
// file saved is the saver's own, never readable by the one who planted it.
TEST_F(FileCommands, SaveAsOverAnotherUsersFileInASharedFolderAsksFirst) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    const std::string shared = (dir.Path() / "shared").string();
    fs::create_directory(shared);
    // Open to all for writing, with the sticky bit, as /tmp usually is: anyone may put a file
    // there, but may not remove those of others.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    for (const TMsgResult answer : {TMsgResult::No, TMsgResult::Yes}) {
        SCOPED_TRACE(answer == TMsgResult::Yes ? "Yes" : "No");
        form.reset();
        dialogs.Messages.clear();
        const std::string planted = shared + "/copy.bin";
        std::ofstream(planted, std::ios::binary) << "planted";
        // Set explicitly, since the umask may have narrowed the mode when the stream created the
        // file.
        ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
        ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);
        auto& f = StartWith(Pattern(200, 71), "doc.bin");
        const auto image = Edit();
        dialogs.SaveAnswers.push_back(planted);
        dialogs.MessageAnswers.push_back(answer);
        SaveAs();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, planted + " belongs to another user. Replace it?");
        EXPECT_EQ(dialogs.Messages[0].DefaultButton, TMsgResult::No);
        struct stat st {};
        // Read after the save and before the branches: with Yes it describes the saver's file,
        // with No the planted one, which must be unchanged.
        ASSERT_EQ(::stat(planted.c_str(), &st), 0);
        if (answer == TMsgResult::Yes) {
            EXPECT_EQ(ReadBytes(planted), image);
            // The test runs as root, so the saver is user 0. Writing into the planted file would
            // have kept its owner, so this shows that a new file took its place.
            EXPECT_EQ(st.st_uid, 0u);
            // The umask can be read only by setting it, so it is set to 0 for a moment and put
            // back on the next line. With a mask of 022, for example, the mode expected is 0644,
            // while the planted file had 0666.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "the saver's default mode, not the planted file's";
            EXPECT_FALSE(f.Modified());
        } else {
            EXPECT_EQ(ReadBytes(planted), (std::vector<uint8_t>{'p', 'l', 'a', 'n', 't', 'e', 'd'}));
            EXPECT_EQ(st.st_uid, 4242u);
            EXPECT_TRUE(f.Modified());
        }
        // Clears the name so that the next round can plant its own file with the other owner
        // again.
        fs::remove(planted);
        f.Events.OnClose = nullptr;
    }
}

// No to the question stops Open and closing the window, as a failed save does.
TEST_F(FileCommands, NotSavingOverAChangedFileStopsOpenAndClose) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "close");
        form.reset();
        dialogs.Messages.clear();
        dialogs.OpenRequests.clear();
        auto& f = StartWith(Pattern(100, 63), "doc.bin");
        const std::string name = f.DocumentFileName;
        const auto image = Edit();
        dir.Write("doc.bin", Pattern(120, 64));
        // Yes to saving the changes, then No to overwriting what the other program wrote. The
        // first answer starts a save and the second one stops it, which must stop the command as
        // well.
        dialogs.MessageAnswers = {TMsgResult::Yes, TMsgResult::No};
        if (open) Open();
        else EXPECT_FALSE(f.close());
        ASSERT_EQ(dialogs.Messages.size(), 2u);
        ExpectQuestion(0, name);
        ExpectChangedOnDisk(1, name);
        EXPECT_TRUE(dialogs.OpenRequests.empty());
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Modified());
        EXPECT_EQ(Image(), image);
        // The 120 bytes written by the other program are still there, not the window's 100.
        EXPECT_EQ(ReadBytes(name), Pattern(120, 64));
        f.Events.OnClose = nullptr;
    }
}

// The real calls, with the saves counted: each ends in the new file taking the name.
struct CountingSaves : TSysCalls {
    // Counts attempts: it goes up before the real call, whatever that returns. Both ways of
    // putting the new file under the name are counted, by rename and by exchange, so a test need
    // not know which one a save uses.
    int Saves = 0;
    int RenameAt(int dir, const char* from, const char* to) override {
        ++Saves;
        return TSysCalls::RenameAt(dir, from, to);
    }
    int ExchangeAt(int dir, const char* a, const char* b) override {
        ++Saves;
        return TSysCalls::ExchangeAt(dir, a, b);
    }
};

TEST_F(FileCommands, AHeldSaveKeyDoesNotRepeatTheSave) {
    const auto path = dir.Write("doc.bin", Pattern(400, 65));
    CountingSaves calls;
    auto& f = Start({path}, calls);
    const auto image = Edit();
    QWidget* w = f.ClientWidget();
    // The last argument says whether the event is an auto-repeat. A held key is one real press, a
    // run of repeats and a release, and only the first may save.
    QTest::simulateEvent(w, true, Qt::Key_S, Qt::ControlModifier, QString(), false);
    for (int i = 0; i < 5; ++i) QTest::simulateEvent(w, true, Qt::Key_S, Qt::ControlModifier, QString(), true);
    QTest::simulateEvent(w, false, Qt::Key_S, Qt::ControlModifier, QString(), false);
    Settle();
    // Checked after Settle, so events still waiting have had their turn and a late second save
    // would be counted.
    EXPECT_EQ(calls.Saves, 1);
    EXPECT_EQ(ReadBytes(path), image);
    EXPECT_FALSE(f.Modified());
    // A fresh press saves again.
    Save();
    EXPECT_EQ(calls.Saves, 2);
}

// ---------------------------------------------------------------------------
// Closing the window

enum class CloseBy { CloseBox, ExitItem, AltF4 };

// One row of the table: the state before closing, the answer given, and the two results expected.
// `closes` and `saves` are separate because No closes without saving.
struct CloseCase {
    const char* name;
    bool modified;
    std::optional<TMsgResult> answer;  // nothing: no question expected
    bool closes;
    bool saves;
};
// GoogleTest finds PrintTo through the namespace of its argument. Without it a failing case would
// be shown as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(CloseBy by, std::ostream* os) {
    // Indexed by the enum's value, so the order has to follow CloseBy.
    static const char* const kNames[] = {"close box", "Exit", "Alt+F4"};
    *os << kNames[int(by)];
}

// Only Yes writes the file and only Cancel keeps the window. The unmodified row has no answer,
// since there is nothing to ask.
const CloseCase kCloseCases[] = {
    {"Unmodified", false, std::nullopt, true, false},
    {"Yes", true, TMsgResult::Yes, true, true},
    {"No", true, TMsgResult::No, true, false},
    {"Cancel", true, TMsgResult::Cancel, false, false},
};

// The fixture already comes from testing::Test through FileCommands, so just the parameter
// interface is added; TestWithParam would bring in a second Test base.
class Closing : public FileCommands, public ::testing::WithParamInterface<std::tuple<CloseBy, CloseCase>> {
protected:
    // Closes the window the chosen way; returns whether it closed.
    bool CloseWindow(CloseBy by) {
        switch (by) {
            case CloseBy::CloseBox: {
                const bool closed = form->close();
                // close() reports its own result, which must agree with what is on the screen.
                EXPECT_EQ(closed, !form->isVisible());
                return closed;
            }
            case CloseBy::ExitItem: Trigger(form->Exit1); break;
            case CloseBy::AltF4: PressKey(Qt::Key_F4, Qt::AltModifier); break;
        }
        // The menu item and the key give no result, so visibility stands in for it. The window
        // object is still there after closing, held by `form`.
        return !form->isVisible();
    }
};

TEST_P(Closing, AsksOnlyAboutUnsavedChanges) {
    // Structured bindings name the two halves of the tuple that Combine makes.
    const auto [by, c] = GetParam();
    auto& f = StartWith(Pattern(210, 60), "doc.bin");
    const std::string name = f.DocumentFileName;
    auto image = Image();
    if (c.modified) image = Edit(4, 4);
    if (c.answer) dialogs.MessageAnswers.push_back(*c.answer);

    EXPECT_EQ(CloseWindow(by), c.closes);

    EXPECT_EQ(f.isVisible(), !c.closes);
    // An ASSERT, since the question below is looked up by index.
    ASSERT_EQ(dialogs.Messages.size(), c.answer ? 1u : 0u);
    if (c.answer) ExpectQuestion(0, name);
    // The edit reaches the disk only with Yes. For No and Cancel the original pattern must still
    // be there, and for the unmodified row it equals the image anyway.
    EXPECT_EQ(ReadBytes(name), c.saves ? image : Pattern(210, 60));
    if (!c.closes) {
        EXPECT_TRUE(f.Modified());
        EXPECT_EQ(Image(), image);
        EXPECT_EQ(f.Caption(), "Tessarin - doc.bin");
    }
}

// Builds names such as CloseBox_Yes. Test names may hold only letters, digits and underscores, so
// these differ from the readable ones in PrintTo: "AltF4" and not "Alt+F4".
std::string CloseCaseName(const ::testing::TestParamInfo<std::tuple<CloseBy, CloseCase>>& info) {
    static const char* const kBy[] = {"CloseBox", "ExitItem", "AltF4"};
    return std::string(kBy[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// Three ways of closing times four cases gives twelve tests, each with a name of its own.
INSTANTIATE_TEST_SUITE_P(Ways, Closing,
                         ::testing::Combine(::testing::Values(CloseBy::CloseBox, CloseBy::ExitItem, CloseBy::AltF4),
                                            ::testing::ValuesIn(kCloseCases)),
                         CloseCaseName);

TEST_F(FileCommands, WithNoFileClosingAsksNothing) {
    auto& f = Start();
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// When the save that the question leads to fails, the command stops there.
TEST_F(FileCommands, AFailedSaveInTheQuestionStopsTheCommand) {
    enum class Command { Open, CloseBox, Exit };
    const struct {
        const char* name;
        Command command;
    } cases[] = {{"Open", Command::Open}, {"close box", Command::CloseBox}, {"Exit", Command::Exit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        dialogs.Messages.clear();
        dialogs.OpenRequests.clear();
        // Read-only before it is loaded: a mode changed after loading is a change on disk.
        const std::string name = StartWith(Pattern(80, 61), "doc.bin").DocumentFileName;
        // With no write bit the save is refused, while the file can still be read for loading.
        ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
        // The first window served to write the file and give its name. It goes, so that the next
        // one loads the file with the new mode.
        form.reset();
        auto& f = Start({name});
        const auto image = Edit();
        // Yes leads into the save, and the save fails. No further answer is queued, as the error
        // box and the stop must be the end of it.
        dialogs.MessageAnswers.push_back(TMsgResult::Yes);
        switch (c.command) {
            case Command::Open: Open(); break;
            case Command::CloseBox: EXPECT_FALSE(f.close()); break;
            case Command::Exit: Trigger(f.Exit1); break;
        }
        // The question comes first and the error second. A third box would mean that the command
        // had gone on after the failure.
        ASSERT_EQ(dialogs.Messages.size(), 2u);
        ExpectQuestion(0, name);
        ExpectError(1, "File access denied.");
        EXPECT_TRUE(dialogs.OpenRequests.empty()) << "the open dialog never comes";
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Modified());
        EXPECT_EQ(Image(), image);
        EXPECT_EQ(f.DocumentFileName, name);
        EXPECT_EQ(ReadBytes(name), Pattern(80, 61));
        // Gives the owner write permission again, so that the next round can write doc.bin anew.
        ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    }
}

}  // namespace
}  // namespace tessarin::test
