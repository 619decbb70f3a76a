// Saves that another user sharing the machine tries to send elsewhere: links on any
// part of the name, folders swapped at any step of a save, files planted under the
// name, writes during the save, a full disk, sparse files and copies left behind.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"

namespace tessarin::test {
namespace {

using Names = std::vector<std::string>;

// A user with no name that plants links and files for the others.
constexpr uid_t kAttacker = 4242;

// GTEST_SKIP returns from the function it stands in, so this belongs in the body of a test, before
// any setup; inside a helper or lambda it would leave just that and the test would go on.
#define REQUIRE_ROOT(what) \
    if (::geteuid() != 0) GTEST_SKIP() << what << " needs root: users and mounts are set up as root"

// Gives the tests plain system calls and the helpers that set owners and modes. Tests that count
// calls or step into the middle of a save pass their own TSysCalls subclass to the save and keep
// sys for loading the stamp, so that loading neither counts nor triggers anything.
class SaveRedirect : public TempDirTest {
protected:
    TSysCalls& sys = DefaultSysCalls();

    // Stands for loading the document: the stamp describes the file at this moment, and a save
    // given it later can tell whether the file has changed since. It must therefore be taken after
    // the file is set up and before anything interferes.
    TFileStamp LoadedStamp(const std::string& path) {
        TFileReader reader(sys, path);
        reader.Close();
        return reader.Stamp();
    }
    // lchown changes the owner of a link itself, where chown would change the file it leads to;
    // the cases with planted links depend on this. The uid also serves as the group id. A failed
    // ASSERT leaves just this helper, so the test goes on with the failure recorded.
    static void Own(const std::string& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0); }
    // A folder of the given mode and owner.
    std::string Folder(const std::string& name, mode_t mode, uid_t owner) {
        const std::string dir = NewDir(name);
        // EXPECT, because a failing ASSERT returns without a value and so does not compile in a
        // function that returns a string.
        EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
        Own(dir, owner);
        return dir;
    }
};

// ---------------------------------------------------------------------------
// The link rule on every part of the name

TEST_F(SaveRedirect, TheLinkRuleHoldsForEveryPartOfTheName) {
    REQUIRE_ROOT("another user's links");
    const uid_t saver = NobodyUid();
    struct Case {
        const char* name;
        const char* linkAt;  // "middle": a folder on the way; "last": the name itself; "chain": a link to a link
        mode_t sharedMode;
        uid_t linkOwner;
        uid_t secondLinkOwner;  // the second link of a chain, in a second sticky folder
        const char* outcome;
    };
    // The rule these rows spell out: in a sticky shared folder a link is followed if it belongs to
    // the saver or to the folder's owner, here root, and refused otherwise. Without the sticky bit
    // the owner does not matter. Each link is judged by the folder that holds it, so in a chain
    // the saver's own first link does not excuse a second one of another user. The second owner
    // counts in the chain rows alone.
    const Case cases[] = {
        {"another user's link as a folder on the way, in a sticky shared folder", "middle", 01777, kAttacker, 0,
         "File access denied"},
        {"the saver's own link there", "middle", 01777, saver, 0, "OK"},
        {"the folder owner's link there", "middle", 01777, 0, 0, "OK"},
        {"another user's link on the way in a shared folder without the sticky bit", "middle", 0777, kAttacker, 0,
         "OK"},
        {"another user's link as the name itself", "last", 01777, kAttacker, 0, "File access denied"},
        {"the saver's link leading to another user's link in another sticky folder", "chain", 01777, saver,
         kAttacker, "File access denied"},
        {"the saver's link leading to the saver's own link there", "chain", 01777, saver, saver, "OK"},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string base = NewDir("case-" + std::to_string(n++));
        const std::string home = base + "/home";
        ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
        // The folder and the file in it belong to the saver, so ordinary permissions allow the
        // save and a refusal can come just from the link.
        Own(home, saver);
        const std::string secret = home + "/doc.bin";
        WriteFileBytes(secret, Pattern(500, 1), 0600);
        Own(secret, saver);
        const std::string shared = base + "/shared";
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        // The mode is set by chmod because mkdir takes the umask off the mode it is given: 01777
        // under a umask of 022 would end as 01755, and the folder would not be shared at all.
        ASSERT_EQ(::chmod(shared.c_str(), tc.sharedMode), 0);

        std::string path;
        const std::string link = shared + "/link";
        if (std::string(tc.linkAt) == "middle") {
            ASSERT_EQ(::symlink(home.c_str(), link.c_str()), 0);
            path = link + "/doc.bin";
        } else if (std::string(tc.linkAt) == "last") {
            ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
            path = link;
        } else {
            // The path leads from shared/link to other-shared/second and from there to home. Both
            // folders on the way can be sticky, so the save has to check the owner at two places
            // before it reaches doc.bin.
            const std::string other = base + "/other-shared";
            ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
            ASSERT_EQ(::chmod(other.c_str(), 01777), 0);
            const std::string second = other + "/second";
            ASSERT_EQ(::symlink(home.c_str(), second.c_str()), 0);
            Own(second, tc.secondLinkOwner);
            ASSERT_EQ(::symlink(second.c_str(), link.c_str()), 0);
            path = link + "/doc.bin";
        }
        // Root made the link in all three branches, so its owner is set here, once it exists. Left
        // as root's, it would pass as the folder owner's link and be followed.
        Own(link, tc.linkOwner);

        const Bytes bytes = Pattern(800, 2);
        // The child gives up root before it saves, while this process stays root for the checks
        // and for setting up the next case. What the save throws comes back as the outcome text.
        const std::string outcome = RunInChild(BecomeNobody, [&] {
            WriteWholeFile(sys, path, bytes.data(), bytes.size());
        });
        EXPECT_EQ(outcome, tc.outcome);
        const bool followed = std::string(tc.outcome) == "OK";
        // A link that is followed must bring the 800 new bytes to the file at its end, rather than
        // be replaced by a new file itself. A refused one must leave the 500 old bytes. In both
        // cases the listing below shows any temporary copy left in the folder.
        EXPECT_EQ(ReadFileBytes(secret), followed ? bytes : Pattern(500, 1));
        EXPECT_EQ(ListDir(home), Names{"doc.bin"});
        // Loading goes by the same rule.
        EXPECT_EQ(RunInChild(BecomeNobody, [&] { Load(sys, path); }), tc.outcome);
    }
}

// ---------------------------------------------------------------------------
// A folder on the way swapped for a link, at every step of a save

// The real calls; at call number SwapAt, Swap runs first, as another user racing the
// save would.
struct SwappingCalls : TSysCalls {
    // Calls made so far, which is also the number of the next one, counting from 0. Just the calls
    // overridden below are counted.
    int Count = 0;
    // At -1 no call matches, so the object merely counts; the first run of the test uses it that
    // way.
    int SwapAt = -1;
    // Works on the file system directly and not through this object, so its own calls are neither
    // counted nor able to start another swap.
    std::function<void()> Swap;

    // Compares the number from before the increment, so with SwapAt 0 the swap comes ahead of the
    // very first call. Each number passes once, which means the swap runs at most once per object.
    void Step() {
        if (Count++ == SwapAt && Swap) Swap();
    }
    // The comma operator runs Step to its end before the real call is made, so the call already
    // meets the swapped folder. The overrides below work in the same way.
    int OpenAt(int d, const char* n, int f, mode_t m) override { return Step(), TSysCalls::OpenAt(d, n, f, m); }
    int Fstat(int fd, struct stat* st) override { return Step(), TSysCalls::Fstat(fd, st); }
    int FstatAt(int d, const char* n, struct stat* st) override { return Step(), TSysCalls::FstatAt(d, n, st); }
    ssize_t ReadlinkAt(int d, const char* n, char* b, size_t s) override {
        return Step(), TSysCalls::ReadlinkAt(d, n, b, s);
    }
    ssize_t PWrite(int fd, const void* b, size_t c, off_t o) override {
        return Step(), TSysCalls::PWrite(fd, b, c, o);
    }
    int Fsync(int fd) override { return Step(), TSysCalls::Fsync(fd); }
    int Close(int fd) override { return Step(), TSysCalls::Close(fd); }
    int RenameAt(int d, const char* a, const char* b) override { return Step(), TSysCalls::RenameAt(d, a, b); }
    int ExchangeAt(int d, const char* a, const char* b) override { return Step(), TSysCalls::ExchangeAt(d, a, b); }
    int UnlinkAt(int d, const char* n) override { return Step(), TSysCalls::UnlinkAt(d, n); }
    int LinkUnnamed(int fd, int d, const char* n) override { return Step(), TSysCalls::LinkUnnamed(fd, d, n); }
    int Fchown(int fd, uid_t u, gid_t g) override { return Step(), TSysCalls::Fchown(fd, u, g); }
    int Fchmod(int fd, mode_t m) override { return Step(), TSysCalls::Fchmod(fd, m); }
    int GetFlags(int fd, int* f) override { return Step(), TSysCalls::GetFlags(fd, f); }
    int AccessAt(int d, const char* n, int m) override { return Step(), TSysCalls::AccessAt(d, n, m); }
    ssize_t FListXattr(int fd, char* l, size_t s) override { return Step(), TSysCalls::FListXattr(fd, l, s); }
};

TEST_F(SaveRedirect, AFolderSwappedForALinkAtAnyStepWritesNothingElsewhere) {
    REQUIRE_ROOT("a folder of another user and a root-only folder");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place (two hard links)" : "through a new file");
        // Root edits a file in another user's folder; that user swaps the folder for a
        // link to a root-only folder holding a file of the same name.
        auto prepare = [&](const std::string& base) {
            const std::string home = base + "/home";
            EXPECT_EQ(::mkdir(home.c_str(), 0755), 0);
            // Renaming an entry needs write permission on the folder that holds it. With home in
            // the other user's hands, that user really could swap work for a link.
            Own(home, kAttacker);
            const std::string work = home + "/work";
            EXPECT_EQ(::mkdir(work.c_str(), 0755), 0);
            Own(work, kAttacker);
            WriteFileBytes(work + "/doc.bin", Pattern(3000, 1), 0644);
            Own(work + "/doc.bin", kAttacker);
            // The second hard link is what makes the save write in place: a new file renamed over
            // doc.bin would leave other.bin with the old contents.
            if (inPlace) {
            EXPECT_EQ(::link((work + "/doc.bin").c_str(), (work + "/other.bin").c_str()), 0);
        }
            const std::string vault = base + "/private";
            EXPECT_EQ(::mkdir(vault.c_str(), 0700), 0);
            // The file has the same name and the same 3000 bytes of length as the document but
            // other contents, so a save that ended up here would find what it expects by name and
            // size, and the snapshot would still show the write.
            WriteFileBytes(vault + "/doc.bin", Pattern(3000, 9), 0600);
            return work + "/doc.bin";
        };
        auto swap = [](const std::string& base) {
            const std::string work = base + "/home/work";
            if (::rename(work.c_str(), (work + ".old").c_str()) != 0) return;
            // The test runs as root, so the link is handed to the other user to look as if that
            // user had made it. If the rename fails, nothing is swapped and work stays a real
            // folder.
            if (::symlink((base + "/private").c_str(), work.c_str()) == 0) ::lchown(work.c_str(), kAttacker, kAttacker);
        };
        const Bytes bytes = Pattern(3000, 2);

        // A first save without interference finds out how many calls there are; the loop below
        // then repeats the save once for each of them, with the swap placed just before that call.
        SwappingCalls clean;
        {
            const std::string base = NewDir(inPlace ? "clean-in-place" : "clean");
            const std::string path = prepare(base);
            // The stamp is loaded through sys and not through the counting object, so that call 0
            // is the first call of the save and not of the load.
            TFileStamp stamp = LoadedStamp(path);
            ASSERT_EQ(Outcome([&] { WriteWholeFile(clean, path, bytes.data(), bytes.size(), &stamp); }), "OK");
        }
        // Guards the loop below: if the save went past the overrides, the count would be near zero
        // and the loop would pass after trying almost nothing.
        ASSERT_GT(clean.Count, 20);
        // The upper bound is included on purpose. If the clean run made 30 calls, they were
        // numbered 0 to 29, and the run with 30 swaps nothing, which checks the undisturbed save
        // by the same rules.
        for (int at = 0; at <= clean.Count; ++at) {
            SCOPED_TRACE("swapped before call " + std::to_string(at));
            // Each run needs a fresh tree, because the swap renames work and leaves a link in its
            // place.
            const std::string base = NewDir(std::string(inPlace ? "in-place-" : "new-") + std::to_string(at));
            const std::string path = prepare(base);
            TFileStamp stamp = LoadedStamp(path);
            const Snapshot vault = TakeSnapshot(base + "/private");
            SwappingCalls calls;
            calls.SwapAt = at;
            calls.Swap = [&] { swap(base); };
            const std::string outcome =
                Outcome([&] { WriteWholeFile(calls, path, bytes.data(), bytes.size(), &stamp); });
            EXPECT_EQ(TakeSnapshot(base + "/private"), vault) << "the root-only folder was written";
            // Swapped before the walk reached the folder: refused. After: the bytes went
            // to the folder walked, wherever it was moved to.
            const std::string walked = Exists(base + "/home/work.old") ? base + "/home/work.old" : base + "/home/work";
            // Which steps come before the walk reaches the folder is not fixed here, so both
            // outcomes are allowed at every step. What is fixed is that they are whole: all new
            // bytes after OK, all old bytes after a refusal, and no temporary copy in the real
            // folder in either case.
            if (outcome == "OK") {
                EXPECT_EQ(ReadFileBytes(walked + "/doc.bin"), bytes);
            } else {
                EXPECT_EQ(outcome, "File access denied");
                EXPECT_EQ(ReadFileBytes(walked + "/doc.bin"), Pattern(3000, 1));
            }
            EXPECT_EQ(ListDir(walked), inPlace ? (Names{"doc.bin", "other.bin"}) : Names{"doc.bin"});
        }
    }
}

// ---------------------------------------------------------------------------
// A file planted under the name in a shared folder

TEST_F(SaveRedirect, AFilePlantedInASharedFolderIsNeverWrittenForItsOwnerToRead) {
    REQUIRE_ROOT("a file of another user");
    struct Case {
        const char* name;
        bool saverIsRoot;
        bool replace;  // the user agreed to replace it
        const char* outcome;
    };
    // In a sticky folder a file may be renamed over by its owner, by the folder's owner or by
    // root. Root can therefore replace the planted file once agreed. The other saver is neither
    // owner, so agreement does not help; the save must then fail and not fall back to writing into
    // the file, which its mode may well permit.
    const Case cases[] = {
        {"root, not asked", true, false, "File access denied"},
        {"root, agreed", true, true, "OK"},
        {"another user, agreed: the folder refuses the rename, and it is not written in place", false, true,
         "File access denied"},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string shared = Folder("shared-" + std::to_string(n++), 01777, 0);
        const std::string planted = shared + "/notes.bin";
        WriteFileBytes(planted, Pattern(900, 1), 0666);
        Own(planted, kAttacker);
        const ino_t inode = StatOf(planted).st_ino;
        const Bytes bytes = Pattern(1200, 2);
        auto save = [&] {
            TFileStamp stamp;  // Save as: nothing known about the file there
            TSaveTarget target(sys, planted, stamp);
            EXPECT_EQ(target.ReplaceQuestion(), TReplaceQuestion::OthersFile);
            // The agreement has to be given before Write, on the same target; without it Write
            // refuses the file.
            if (tc.replace) target.ReplaceWithNewFile();
            target.Write(bytes.data(), bytes.size(), stamp);
        };
        // The umask is set so that the expected mode is known: 0666 less 022 gives 0644. A child
        // process inherits it, and it is put back right after the save so that other tests are not
        // affected.
        const mode_t mask = ::umask(022);
        const std::string outcome = tc.saverIsRoot ? Outcome(save) : RunInChild(BecomeNobody, save);
        ::umask(mask);
        EXPECT_EQ(outcome, tc.outcome);
        const struct stat st = StatOf(planted);
        if (outcome == "OK") {
            // The saver's own new file, with the saver's default mode.
            EXPECT_EQ(ReadFileBytes(planted), bytes);
            // A different inode shows that the name now leads to a new file. Had the planted file
            // been emptied and filled again, its owner, or a program still holding it open, could
            // read the new contents.
            EXPECT_NE(st.st_ino, inode);
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        } else {
            EXPECT_EQ(ReadFileBytes(planted), Pattern(900, 1));
            EXPECT_EQ(st.st_ino, inode);
        }
        EXPECT_EQ(ListDir(shared), Names{"notes.bin"});
    }
}

// A second name for a file that the saver can write, made by another user in a shared
// folder: Save as onto it asks first, and never writes through it.
TEST_F(SaveRedirect, ASecondNamePlantedInASharedFolderIsNeverWrittenThrough) {
    REQUIRE_ROOT("two users");
    const uid_t saver = NobodyUid();
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "the user agreed to replace it" : "not asked");
        const std::string home = Folder(agreed ? "home-yes" : "home-no", 0755, saver);
        const std::string notes = home + "/notes.bin";
        WriteFileBytes(notes, Pattern(900, 1), 0666);
        Own(notes, saver);
        const std::string shared = Folder(agreed ? "shared-yes" : "shared-no", 01777, 0);
        const std::string out = shared + "/out.bin";
        ASSERT_EQ(::link(notes.c_str(), out.c_str()), 0);  // the other user's doing
        const Bytes bytes = Pattern(1200, 2);
        const std::string outcome = RunInChild(BecomeNobody, [&] {
            TFileStamp stamp;  // Save as: nothing known about the file there
            TSaveTarget target(sys, out, stamp);
            // A mismatch is thrown, not checked with EXPECT, so that it reaches the parent as the
            // outcome text, where it equals neither of the two expected outcomes. MayReplace is
            // true here because the saver owns the file, and the sticky bit lets an owner rename
            // over it.
            if (target.ReplaceQuestion() != TReplaceQuestion::OtherNames || !target.MayReplace())
                throw EInOutError("not asked as expected");
            if (agreed) target.ReplaceWithNewFile();
            target.Write(bytes.data(), bytes.size(), stamp);
        });
        EXPECT_EQ(outcome, agreed ? "OK" : "File access denied");
        // Both names lead to one file, so a write in place through out.bin would change notes.bin
        // as well. It must keep its 900 bytes whichever answer was given.
        EXPECT_EQ(ReadFileBytes(notes), Pattern(900, 1)) << "written through the planted name";
        EXPECT_EQ(ReadFileBytes(out), agreed ? bytes : Pattern(900, 1));
        // Replacing out.bin takes that name away from the shared file, which leaves notes.bin with
        // one link; a refused save leaves both.
        EXPECT_EQ(StatOf(notes).st_nlink, agreed ? 1u : 2u);
        EXPECT_EQ(StatOf(out).st_uid, saver);
    }
}

// Whether to ask before replacing a file that someone else may have put at the name,
// and whether the folder would let a Yes succeed at all.
TEST_F(SaveRedirect, TheQuestionIsAskedOnlyWhereYesCanSucceed) {
    REQUIRE_ROOT("files of other users");
    const uid_t nobody = NobodyUid();
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, fileOwner;
        bool secondName;
        bool asRoot;
        TReplaceQuestion question;
        bool mayReplace;
    };
    // MayReplace follows the sticky bit: true for root, for the folder's owner and for the file's
    // owner, which is why only the first row has false. The question is separate from it: another
    // user's file in a shared folder is asked about even when it cannot be replaced, while a
    // second name is asked about in the shared folder but not in the saver's private one.
    const Case cases[] = {
        {"another user's file in a shared folder of root's", 01777, 0, kAttacker, false, false,
         TReplaceQuestion::OthersFile, false},
        {"the same, saved by root", 01777, 0, kAttacker, false, true, TReplaceQuestion::OthersFile, true},
        {"another user's file in a shared folder of the saver's", 01777, nobody, kAttacker, false, false,
         TReplaceQuestion::OthersFile, true},
        {"the saver's own file with a second name, shared folder", 01777, 0, nobody, true, false,
         TReplaceQuestion::OtherNames, true},
        {"the saver's own file with a second name, the saver's private folder", 0755, nobody, nobody, true, false,
         TReplaceQuestion::None, true},
        {"the saver's own file, shared folder", 01777, 0, nobody, false, false, TReplaceQuestion::None, true},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = Folder("case-" + std::to_string(n++), tc.folderMode, tc.folderOwner);
        const std::string file = folder + "/out.bin";
        WriteFileBytes(file, Pattern(100, 1), 0666);
        Own(file, tc.fileOwner);
        if (tc.secondName) {
            // The counter has already moved on, so case-0 goes with second-1; the names still
            // differ from case to case. The second name lies outside the folder under test, so the
            // save has just the link count to go by there.
            ASSERT_EQ(::link(file.c_str(), (dir_ + "/second-" + std::to_string(n)).c_str()), 0);
        }
        auto ask = [&] {
            // An empty stamp means that nothing is known about the file, as with Save as. With a
            // stamp of a loaded file the target would have something to compare with.
            const TSaveTarget target(sys, file, TFileStamp{});
            if (target.ReplaceQuestion() != tc.question) throw EInOutError("another question");
            if (target.MayReplace() != tc.mayReplace) throw EInOutError("another answer to MayReplace");
        };
        EXPECT_EQ(tc.asRoot ? Outcome(ask) : RunInChild(BecomeNobody, ask), "OK");
    }
}

// ---------------------------------------------------------------------------
// Another program writing while the save runs

// The real calls; just before the save's first write (the new file's first bytes, or
// opening the file to write it in place), another program writes one byte of the file
// and puts its modification time back, so that only the change time moves.
struct WritingMeanwhile : TSysCalls {
    std::string File;
    bool Done = false;
    void TheirWrite() {
        if (Done) return;
        // Set before the write so that later calls do not write again, and taken back if the write
        // fails. The test asserts it afterwards, so it cannot pass without the other program
        // having written.
        Done = true;
        const int theirs = ::open(File.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat before{};
        ::fstat(theirs, &before);
        const uint8_t byte = 0xA5;
        if (::pwrite(theirs, &byte, 1, 10) != 1) Done = false;
        // The access time is left alone and the modification time goes back to its old value. One
        // byte inside the file was overwritten, so the length is the same too. No call sets the
        // change time directly, so it is the one trace left in the file's status.
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ::futimens(theirs, times);
        ::close(theirs);
    }
    int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
        // Picks out the opening of an existing file for writing. O_TMPFILE contains the
        // O_DIRECTORY bit, so it is compared as a whole; testing for any common bit would also
        // match a plain folder open.
        if ((flags & O_ACCMODE) == O_WRONLY && !(flags & O_CREAT) && (flags & O_TMPFILE) != O_TMPFILE) TheirWrite();
        return TSysCalls::OpenAt(dir, name, flags, mode);
    }
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        // When the save goes through a new file, the document itself is not opened for writing, so
        // the first write to the new file is the moment used. In place, the open has come first
        // and this does nothing more.
        TheirWrite();
        return TSysCalls::PWrite(fd, buf, count, offset);
    }
};

TEST_F(SaveRedirect, AWriteByAnotherProgramDuringTheSaveStopsItWithNothingLost) {
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "in place" : "through a new file");
        const std::string folder = NewDir(hardLinked ? "in-place" : "new-file");
        const std::string file = folder + "/doc.bin";
        WriteFileBytes(file, Pattern(2000, 1));
        if (hardLinked) {
            ASSERT_EQ(::link(file.c_str(), (folder + "/other.bin").c_str()), 0);
        }
        TFileStamp stamp = LoadedStamp(file);
        WritingMeanwhile calls;
        calls.File = file;
        const Bytes bytes = Pattern(2000, 2);
        EXPECT_EQ(Outcome([&] { WriteWholeFile(calls, file, bytes.data(), bytes.size(), &stamp); }),
                  "File changed on disk while saving");
        ASSERT_TRUE(calls.Done);
        Bytes theirs = Pattern(2000, 1);
        theirs[10] = 0xA5;
        EXPECT_EQ(ReadFileBytes(file), theirs) << "the other program's bytes were lost";
        EXPECT_EQ(ListDir(folder), hardLinked ? (Names{"doc.bin", "other.bin"}) : Names{"doc.bin"});
        // The save asks again, and with the change seen, writes.
        EXPECT_NE(TSaveTarget(sys, file, stamp).Change(), TDiskChange::None);
        // A target made now takes the file as it finds it, although the stamp is still the one
        // from the load. Change reports the difference, and Write does not refuse because of it:
        // asking the user is left to the caller.
        TSaveTarget(sys, file, stamp).Write(bytes.data(), bytes.size(), stamp);
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

// The real calls; another program writes to the file just before the new file takes
// its place, after the last check (where names cannot be swapped, the swap is refused).
struct WritingBeforeTheRename : TSysCalls {
    std::string File;
    // Stands for a file system that cannot exchange two names; Linux reports EINVAL there, which
    // is the error given below.
    bool NoExchange = false;
    bool Done = false;
    void TheirWrite() {
        // After a refused exchange the save may go on to RenameAt, which also comes here. The flag
        // keeps the other program's write to a single one, made before the first of the two calls.
        if (Done) return;
        Done = true;
        const int theirs = ::open(File.c_str(), O_WRONLY | O_CLOEXEC);
        const uint8_t byte = 0xA5;
        if (::pwrite(theirs, &byte, 1, 10) != 1) Done = false;
        ::close(theirs);
    }
    int ExchangeAt(int dir, const char* a, const char* b) override {
        TheirWrite();
        if (NoExchange) {
            errno = EINVAL;
            return -1;
        }
        return TSysCalls::ExchangeAt(dir, a, b);
    }
    int RenameAt(int dir, const char* a, const char* b) override {
        TheirWrite();
        return TSysCalls::RenameAt(dir, a, b);
    }
};

TEST_F(SaveRedirect, AWriteBetweenTheLastCheckAndTheRenameIsKeptAndReported) {
    for (const bool noExchange : {false, true}) {
        SCOPED_TRACE(noExchange ? "names cannot be swapped: the old bytes are copied out" : "names swapped");
        const std::string folder = NewDir(noExchange ? "copied" : "swapped");
        const std::string file = folder + "/doc.bin";
        WriteFileBytes(file, Pattern(2000, 1));
        // A name the user already has is never taken.
        WriteFileBytes(folder + "/doc.bin.changed-on-disk", Pattern(5, 9));
        TFileStamp stamp = LoadedStamp(file);
        WritingBeforeTheRename calls;
        calls.File = file;
        calls.NoExchange = noExchange;
        const Bytes bytes = Pattern(2000, 2);
        TSaveTarget target(calls, file, stamp);
        // This save does not fail, unlike one disturbed before the last check. The new bytes get
        // the name, and the version with the other program's byte is kept beside it under a free
        // name. Since doc.bin.changed-on-disk is taken, the number 2 is added.
        target.Write(bytes.data(), bytes.size(), stamp);
        ASSERT_TRUE(calls.Done);
        EXPECT_EQ(ReadFileBytes(file), bytes);
        EXPECT_EQ(target.KeptOtherVersion(), "doc.bin.changed-on-disk-2");
        EXPECT_EQ(target.KeptOtherVersionPath(), folder + "/doc.bin.changed-on-disk-2");
        Bytes theirs = Pattern(2000, 1);
        theirs[10] = 0xA5;
        EXPECT_EQ(ReadFileBytes(folder + "/doc.bin.changed-on-disk-2"), theirs) << "the other program's write was lost";
        EXPECT_EQ(ReadFileBytes(folder + "/doc.bin.changed-on-disk"), Pattern(5, 9));
        EXPECT_EQ(ListDir(folder), (Names{"doc.bin", "doc.bin.changed-on-disk", "doc.bin.changed-on-disk-2"}));
        // Without a write meanwhile, nothing is kept.
        TSaveTarget again(sys, file, stamp);
        again.Write(theirs.data(), theirs.size(), stamp);
        EXPECT_EQ(again.KeptOtherVersion(), "");
        EXPECT_EQ(ListDir(folder).size(), 3u);
    }
}

// ---------------------------------------------------------------------------
// Growing in place

// The real calls; the save is killed halfway through its first write.
struct KilledWhileWriting : TSysCalls {
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        // Half of the bytes really reach the file before the process ends. _exit runs no
        // destructors and no cleanup, much as a kill would, so the file stays as the write left
        // it. If nothing was written, the result goes back to the save as usual.
        const ssize_t n = TSysCalls::PWrite(fd, buf, count / 2, offset);
        if (n > 0) ::_exit(9);
        return n;
    }
};

TEST_F(SaveRedirect, AKillWhileAFileGrowsInPlaceLeavesOnlyBytesThatWereWritten) {
    const std::string file = Path("doc.bin");
    WriteFileBytes(file, Pattern(4096, 1));  // cut by another program since it was loaded
    ASSERT_EQ(::link(file.c_str(), Path("other.bin").c_str()), 0);  // written in place
    const Bytes image = Pattern(6 * 4096, 2);
    KilledWhileWriting killed;
    // The save needs its own process because _exit would otherwise end the whole test program. The
    // empty first function leaves the child with the user it started as.
    const std::string outcome = RunInChild([] {}, [&] { WriteWholeFile(killed, file, image.data(), image.size()); });
    EXPECT_EQ(outcome, "child exited with status 9 after: ");
    const Bytes now = ReadFileBytes(file);
    // The new bytes as far as they reached, and nothing the save had not yet written.
    ASSERT_GE(now.size(), 4096u);
    ASSERT_LE(now.size(), image.size());
    // Whatever is in the file must be the start of the new image. If the first write is for all
    // 24576 bytes, 12288 of them arrive and the file has to end there; one lengthened with zeros
    // beforehand would show zeros after that point.
    EXPECT_TRUE(std::equal(now.begin(), now.end(), image.begin())) << "bytes not written appear in the file";
}

// ---------------------------------------------------------------------------
// Links, flags and names

TEST_F(SaveRedirect, TheLinkThatIsNewIsTheOneTheQuestionNames) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> before, after;  // links: name -> what it says
        TDiskChange change;
        const char* linkText;
    };
    // The text expected is that of the first link that was not there at load time. In the second
    // row doc.bin still says a.bin as before and a.bin has become a link to c.bin, so the answer
    // is c.bin. When a link turns into a file there is no new link to name, so the change is
    // Changed and the text is empty.
    const Case cases[] = {
        {"the name became a link", {}, {{"doc.bin", "c.bin"}}, TDiskChange::NowLink, "c.bin"},
        {"a link later in the chain", {{"doc.bin", "a.bin"}}, {{"doc.bin", "a.bin"}, {"a.bin", "c.bin"}},
         TDiskChange::NowLink, "c.bin"},
        {"the link leads elsewhere", {{"doc.bin", "a.bin"}}, {{"doc.bin", "c.bin"}}, TDiskChange::NowLink, "c.bin"},
        {"a link of the chain became a file", {{"doc.bin", "a.bin"}, {"a.bin", "c.bin"}}, {{"doc.bin", "a.bin"}},
         TDiskChange::Changed, ""},
        {"the same chain", {{"doc.bin", "a.bin"}, {"a.bin", "c.bin"}}, {{"doc.bin", "a.bin"}, {"a.bin", "c.bin"}},
         TDiskChange::None, ""},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = NewDir("case-" + std::to_string(n++));
        auto lay = [&](const std::vector<std::pair<std::string, std::string>>& links) {
            // The names are removed before the files are written, because writing to a name that
            // is still a link from the last layout would go to the file it leads to.
            for (const char* name : {"doc.bin", "a.bin", "c.bin"}) ::unlink((folder + "/" + name).c_str());
            for (const char* name : {"doc.bin", "a.bin", "c.bin"}) WriteFileBytes(folder + "/" + name, Pattern(10, 1));
            for (const auto& [name, target] : links) {
                ::unlink((folder + "/" + name).c_str());
                ASSERT_EQ(::symlink(target.c_str(), (folder + "/" + name).c_str()), 0);
            }
        };
        lay(tc.before);
        const TFileStamp stamp = LoadedStamp(folder + "/doc.bin");
        // The layout is left untouched when it is meant to be the same. Laying it again would make
        // new files and links, and the target could rightly report those as a change.
        if (tc.after != tc.before) lay(tc.after);
        const TSaveTarget target(sys, folder + "/doc.bin", stamp);
        EXPECT_EQ(target.Change(), tc.change);
        EXPECT_EQ(target.LinkText(), tc.linkText);
    }
}

TEST_F(SaveRedirect, AppendOnlyAndImmutableFilesAreRefusedBeforeAByteIsWritten) {
    REQUIRE_ROOT("file flags");
    struct CountingWrites : TSysCalls {
        int Writes = 0;
        ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
            ++Writes;
            return TSysCalls::PWrite(fd, buf, count, offset);
        }
    };
    for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
        SCOPED_TRACE(flag == FS_APPEND_FL ? "append-only" : "immutable");
        const std::string folder = NewDir(flag == FS_APPEND_FL ? "append" : "immutable");
        const std::string file = folder + "/doc.bin";
        WriteFileBytes(file, Pattern(3000, 1));
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        // The flag is added to those the file already has, since setting replaces the whole set.
        // The comma makes the change happen only after the first call has read them. A file system
        // without such flags, or one that refuses them, skips the test.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= flag, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
            ::close(fd);
            GTEST_SKIP() << "no file flags here";
        }
        TFileStamp stamp = LoadedStamp(file);
        CountingWrites calls;
        const Bytes bytes = Pattern(3000, 2);
        EXPECT_EQ(Outcome([&] { WriteWholeFile(calls, file, bytes.data(), bytes.size(), &stamp); }),
                  "File access denied");
        EXPECT_EQ(calls.Writes, 0) << "a copy was written before the refusal";
        // The flag has to go before the test ends, since a file with either flag cannot be
        // deleted, not even by root. The checks above use EXPECT for that reason: a failing ASSERT
        // would leave before this point. The descriptor was opened earlier and is still good for
        // the call.
        flags &= ~flag;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
        EXPECT_EQ(ReadFileBytes(file), Pattern(3000, 1));
        EXPECT_EQ(ListDir(folder), Names{"doc.bin"});
    }
}

// ---------------------------------------------------------------------------
// Full disks and sparse files

TEST_F(SaveRedirect, AFullDiskStillTakesTheChangedBlocksInPlace) {
    REQUIRE_ROOT("a small tmpfs and a file of another user");
    const size_t block = TChangedBlocks::kBlockSize;
    for (const bool othersFile : {true, false}) {
        SCOPED_TRACE(othersFile ? "another user's file, saved by nobody: in place at once"
                                : "the saver's own file: the new file does not fit");
        const std::string disk = NewDir(othersFile ? "others" : "own");
        if (const std::string why = MountTmpfs(disk, "1m"); !why.empty()) GTEST_SKIP() << why;
        const std::string file = disk + "/doc.bin";
        // 700 KiB fit on the 1 MiB disk once but not twice: a full new copy beside the old file
        // would need 1400 KiB. The save can succeed only by writing into the file that is there.
        const Bytes old = Pattern(700 * 1024, 1);
        WriteFileBytes(file, old, 0666);
        const ino_t inode = StatOf(file).st_ino;
        TFileStamp stamp = LoadedStamp(file);
        Bytes image = old;
        TChangedBlocks changed;
        // Reset sets the size that the marks refer to, so it comes before Mark. The marks must
        // cover every byte in which the image differs from the loaded file, because a save in
        // place may go by them and leave other blocks alone.
        changed.Reset(image.size());
        image[40 * block + 3] ^= 0xFF;
        changed.Mark(40 * block + 3);
        const std::string outcome = othersFile
            ? RunInChild(BecomeNobody, [&] { WriteWholeFile(sys, file, image.data(), image.size(), &stamp, &changed); })
            : Outcome([&] { WriteWholeFile(sys, file, image.data(), image.size(), &stamp, &changed); });
        EXPECT_EQ(outcome, "OK");
        EXPECT_EQ(ReadFileBytes(file), image);
        // The inode is the same, so the bytes went into the existing file. For another user's file
        // this also means that it keeps its owner.
        EXPECT_EQ(StatOf(file).st_ino, inode);
        EXPECT_EQ(ListDir(disk), Names{"doc.bin"});
    }
}

TEST_F(SaveRedirect, SparseFilesStaySparseBothWays) {
    REQUIRE_ROOT("a small tmpfs");
    const size_t size = size_t(64) << 20;  // 64 MiB long, 8 KiB of it stored
    const size_t block = TChangedBlocks::kBlockSize;
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place on a 1 MiB disk" : "through a new file on a 1 MiB disk");
        const std::string disk = NewDir(inPlace ? "in-place" : "new-file");
        if (const std::string why = MountTmpfs(disk, "1m"); !why.empty()) GTEST_SKIP() << why;
        const std::string file = disk + "/sparse.bin";
        WriteFileBytes(file, Pattern(2 * block, 1));
        // Lengthening the file by truncate stores nothing: the rest reads as zeros but takes no
        // space, which is how 64 MiB fit on a disk of 1 MiB.
        ASSERT_EQ(::truncate(file.c_str(), off_t(size)), 0);
        if (inPlace) {
            ASSERT_EQ(::link(file.c_str(), (disk + "/other.bin").c_str()), 0);
        }
        TFileStamp stamp = LoadedStamp(file);
        Bytes image = Pattern(2 * block, 1);
        image.resize(size, 0);
        TChangedBlocks changed;
        changed.Reset(size);
        image[1000 * block + 5] = 0x42;  // one block in a hole gets data
        changed.Mark(1000 * block + 5);
        EXPECT_EQ(Outcome([&] { WriteWholeFile(sys, file, image.data(), image.size(), &stamp, &changed); }), "OK");
        EXPECT_EQ(ReadFileBytes(file), image);
        // st_blocks counts units of 512 bytes. The data is three blocks, or 12 KiB, so 64 KiB
        // leaves room for the file system's own rounding while still showing holes that were
        // filled.
        EXPECT_LE(StatOf(file).st_blocks * 512, 64 * 1024) << "holes were filled";
    }
}

// ---------------------------------------------------------------------------
// Copies that a killed save left behind

TEST_F(SaveRedirect, ASaveRemovesOnlyTheCopiesThatAKilledSaveOfTheDocumentLeft) {
    const std::string file = Path("doc.bin");
    WriteFileBytes(file, Pattern(1000, 1));
    // The pattern of a copy's name is a dot, the document's name, the fixed middle part and twelve
    // letters or digits. The names planted below each differ from a removable copy in one respect.
    const std::string copy = ".doc.bin.tessarin-save-a1B2c3d4E5f6";
    auto plant = [&](const std::string& name, size_t size = 1000) {
        WriteFileBytes(Path(name), Pattern(size, 3));
        // 1000 seconds after the epoch is long before any load, so by its age each planted file
        // could be a leftover; what saves it must be its name, its size or, for one of them, the
        // later time set below.
        const timeval times[2] = {{1000, 0}, {1000, 0}};
        ASSERT_EQ(::utimes(Path(name).c_str(), times), 0);
    };
    plant(copy);                                       // left by a save killed before this load: removed
    plant(".doc.bin.tessarin-save-Zz9Yy8Xx7Ww6");      // made after the load (below): not ours to judge
    plant(".doc.bin.tessarin-save-q1W2e3r4T5y6", 999);  // not of the document's size
    plant(".doc.bin.tessarin-save-q1W2e3");            // not our pattern
    // The user's own files, whatever they look like.
    for (const char* name : {".doc.bin.backup", ".doc.bin.ORIG01", ".doc.bin.v2copy", "doc.bin.tessarin-save-a1B2c3d4E5f6",
                             ".other.bin.tessarin-save-a1B2c3d4E5f6"})
        plant(name);
    TFileStamp stamp = LoadedStamp(file);
    // This has to wait until the stamp is loaded, as the time is reckoned from it. 100 seconds
    // later puts the copy clearly after the load even where times are kept coarsely.
    const timeval later[2] = {{stamp.LoadedSec + 100, 0}, {stamp.LoadedSec + 100, 0}};
    ASSERT_EQ(::utimes(Path(".doc.bin.tessarin-save-Zz9Yy8Xx7Ww6").c_str(), later), 0);
    // The whole listing is compared, less the one copy, so the test fails if the save removes
    // anything more, removes nothing, or leaves a new temporary file of its own.
    Names expected = ListDir(dir_);
    expected.erase(std::find(expected.begin(), expected.end(), copy));
    // The temporary that Pattern returns lives until the end of this statement, so the pointer
    // into it stays good for the whole call.
    WriteWholeFile(sys, file, Pattern(1000, 2).data(), 1000, &stamp);
    EXPECT_EQ(ListDir(dir_), expected);
    // Nothing is removed for a file that is not the document loaded.
    plant(copy);
    WriteWholeFile(sys, file, Pattern(1000, 4).data(), 1000);
    EXPECT_TRUE(Exists(Path(copy)));
}

TEST_F(SaveRedirect, CopiesOfAnotherUsersFileAreRemovedByTheNextSaveOfEither) {
    REQUIRE_ROOT("another user's file");
    // root's killed save gave its copy the file's owner.
    const uid_t owner = NobodyUid();
    for (const bool ownerSaves : {true, false}) {
        SCOPED_TRACE(ownerSaves ? "the file's owner saves next" : "root saves next");
        const std::string folder = Folder(ownerSaves ? "owner" : "root", 0755, owner);
        const std::string file = folder + "/doc.bin";
        const std::string copy = folder + "/.doc.bin.tessarin-save-a1B2c3d4E5f6";
        for (const std::string& name : {file, copy}) {
            WriteFileBytes(name, Pattern(1000, 1));
            // Both files get the same owner, as a copy made by root would have after being given
            // the document's owner. Root then has to recognise a copy that is not its own, and the
            // owner one that it did not make.
            Own(name, owner);
        }
        const timeval times[2] = {{1000, 0}, {1000, 0}};
        ASSERT_EQ(::utimes(copy.c_str(), times), 0);
        auto save = [&] {
            // The stamp is loaded inside the lambda, after the copy was given its old time, so the
            // copy dates from before the load for either saver.
            TFileStamp stamp = LoadedStamp(file);
            WriteWholeFile(sys, file, Pattern(1000, 2).data(), 1000, &stamp);
        };
        EXPECT_EQ(ownerSaves ? RunInChild(BecomeNobody, save) : Outcome(save), "OK");
        EXPECT_EQ(ListDir(folder), Names{"doc.bin"});
        // When root saves, the new file would be root's by default; it must end up with the owner
        // that the document had.
        EXPECT_EQ(StatOf(file).st_uid, owner);
    }
}

}  // namespace
}  // namespace tessarin::test
