// Undo and redo: byte steps, offsets steps, captions, the clean point, and a
// seeded random comparison against full snapshots of the image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/EditHistory.h"

namespace tessarin {
namespace {

using TKind = TStepResult::TKind;

// Drives TEditHistory with an image that the tests own, since the history stores changes and not
// the image. A byte step is opened, each change is recorded with its old and new value, and the
// step is closed; Undo and Redo then write into the buffer they are given and report the byte
// ranges written, or hand back offsets for the caller to apply. Scripted cases check the state
// after each command, a memory test records without an image, and a long random run compares the
// history with a plain model made of snapshots.
struct TWrite {
    uint32_t Address;
    uint8_t Value;
};

class EditHistoryTest : public ::testing::Test {
protected:
    // Byte i starts as i * 7 modulo 256, which gives 64 different values, so a byte restored from
    // the wrong address shows up. Address 3 holds 21 and address 60 holds 420 - 256 = 164.
    EditHistoryTest() : image(64) {
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
        loaded = image;
    }

    // Writes the bytes the way the window does during a stroke: change, then record.
    void Stroke(const std::vector<TWrite>& writes, const std::string& name = "stroke") {
        history.BeginByteStep(name);
        for (const TWrite& w : writes) {
            // Has to be read before the write below, or the step would record the new value as the
            // old one and be dropped as no change.
            const uint8_t old = image[w.Address];
            image[w.Address] = w.Value;
            history.RecordByte(w.Address, old, w.Value);
        }
        history.EndStep();
    }
    // The two snapshots differ whatever the arguments are, because 1 to 5 cannot all equal one
    // value, so this makes a real step. The scroll position is the same on both sides, and the
    // columns not listed stay 0.
    void Sync(int32_t from, int32_t to) {
        TOffsetsSnapshot before, after;
        before.ColumnOffsets = {from, 1, 2, 3, 4, 5};
        before.ScrollPosition = from;
        after.ColumnOffsets = {to, to, to, to, to, to};
        after.ScrollPosition = from;
        history.PushOffsetsStep("Sync offsets", before, after);
    }
    // Passes the whole image. A test that needs a shorter size calls the history directly.
    TStepResult Undo() { return history.Undo(image.data(), image.size()); }
    TStepResult Redo() { return history.Redo(image.data(), image.size()); }

    std::vector<uint8_t> image;
    // What the image must equal once every byte step is undone. A test that changes the image
    // without recording it has to copy it here again.
    std::vector<uint8_t> loaded;
    TEditHistory history;
};

TEST_F(EditHistoryTest, EmptyHistoryHasNothingToUndoOrRedo) {
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoName(), "");
    EXPECT_EQ(history.RedoName(), "");
    EXPECT_FALSE(history.IsModified());
    // With no step there is nothing to write, so the image and the modified state below must stay
    // as they were.
    EXPECT_EQ(Undo().Kind, TKind::Nothing);
    EXPECT_EQ(Redo().Kind, TKind::Nothing);
    EXPECT_EQ(image, loaded);
    EXPECT_FALSE(history.IsModified());
}

TEST_F(EditHistoryTest, UndoAndRedoAStrokeRestoreBytesCaptionsAndModified) {
    Stroke({{3, 0xFF}, {9, 0x00}, {4, 0x11}});
    const std::vector<uint8_t> edited = image;
    EXPECT_TRUE(history.IsModified());
    EXPECT_TRUE(history.CanUndo());
    EXPECT_EQ(history.UndoName(), "stroke");

    const TStepResult undone = Undo();
    ASSERT_EQ(undone.Kind, TKind::Bytes);
    // The addresses were written in the order 3, 9, 4. The ranges come out sorted, with neighbours
    // joined: 3 and 4 become a start of 3 and a length of 2, and 9 stands alone.
    EXPECT_EQ(std::vector<TByteRange>(undone.Ranges.begin(), undone.Ranges.end()),
              (std::vector<TByteRange>{{3, 2}, {9, 1}}));
    EXPECT_EQ(image, loaded);
    EXPECT_FALSE(history.IsModified());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.RedoName(), "stroke");

    EXPECT_EQ(Redo().Kind, TKind::Bytes);
    EXPECT_EQ(image, edited);
    EXPECT_TRUE(history.IsModified());
    EXPECT_FALSE(history.CanRedo());
}

// A command run while an undone step is shown may drop that step from the history:
// the result still names the addresses it wrote.
TEST_F(EditHistoryTest, AStepResultKeepsItsRangesWhateverTheHistoryDoesNext) {
    const struct {
        const char* name;
        std::function<void()> next;
    } cases[] = {
        {"a new stroke cuts off the redo branch", [&] { Stroke({{20, 0x55}}); }},
        {"a load clears the history", [&] { history.Clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is about to be replaced without recording, so steps left from the case before
        // would no longer match its bytes.
        history.Clear();
        image = loaded;
        Stroke({{3, 0xFF}, {4, 0x01}, {9, 0x00}});
        const TStepResult undone = Undo();
        ASSERT_EQ(undone.Kind, TKind::Bytes);
        // Runs between the undo and the reading of its ranges. The undone step is now on the redo
        // branch, which both commands discard, so the result may not depend on the step still
        // being in the history.
        c.next();
        EXPECT_FALSE(history.CanRedo());
        EXPECT_EQ(std::vector<TByteRange>(undone.Ranges.begin(), undone.Ranges.end()),
                  (std::vector<TByteRange>{{3, 2}, {9, 1}}));
    }
}

TEST_F(EditHistoryTest, AByteTouchedManyTimesInAStrokeKeepsItsFirstOldAndLastNewValue) {
    // Eight cells of one byte set one after another, then a neighbour, then back.
    image[10] = 0x00;
    // Byte 10 was just changed from 70 to 0 behind the history's back, so the expected state after
    // undo has to be taken again.
    loaded = image;
    std::vector<TWrite> writes;
    uint8_t value = 0;
    // Sets the bits from the highest down, so byte 10 is recorded as 0x80, 0xC0, 0xE0 and so on up
    // to 0xFF, each record taking the value before it as its old one.
    for (int bit = 7; bit >= 0; --bit) writes.push_back({10, value |= uint8_t(1 << bit)});
    writes.push_back({11, 0x5A});
    writes.push_back({10, 0xF0});
    Stroke(writes);
    EXPECT_EQ(image[10], 0xF0);

    const TStepResult undone = Undo();
    // Byte 10 was recorded nine times and byte 11 once, yet one range of two bytes remains. Its
    // values for byte 10 are the first old one, 0x00, and the last new one, 0xF0; the steps in
    // between are not kept.
    ASSERT_EQ(undone.Ranges.size(), 1u);
    EXPECT_EQ(undone.Ranges[0], (TByteRange{10, 2}));
    EXPECT_EQ(image, loaded);
    Redo();
    EXPECT_EQ(image[10], 0xF0);
    EXPECT_EQ(image[11], 0x5A);
}

TEST_F(EditHistoryTest, AStepThatChangesNothingIsDroppedAndKeepsTheRedoBranch) {
    Stroke({{5, 0x42}});
    Undo();
    ASSERT_TRUE(history.CanRedo());
    // Setting bits that are already set, and a byte changed and changed back.
    Stroke({{7, image[7]}, {8, 0x99}, {2, image[2]}, {8, image[8]}});
    // The list is built before Stroke writes anything, so its last image[8] is still 56. Byte 8
    // goes from 56 to 0x99 and back, and the net change is none. The image is then the one the
    // undone step expects, which is why redo can stay.
    EXPECT_TRUE(history.CanRedo());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.IsModified());
    // Equal offsets before and after are no step either.
    history.PushOffsetsStep("Sync offsets", TOffsetsSnapshot{}, TOffsetsSnapshot{});
    EXPECT_TRUE(history.CanRedo());
}

TEST_F(EditHistoryTest, OffsetsStepsRestoreOffsetsAndNeverChangeModified) {
    Sync(40, 7);
    EXPECT_FALSE(history.IsModified());
    EXPECT_EQ(history.UndoName(), "Sync offsets");

    const TStepResult undone = Undo();
    ASSERT_EQ(undone.Kind, TKind::Offsets);
    EXPECT_EQ(undone.Offsets.ColumnOffsets, (std::array<int64_t, 8>{40, 1, 2, 3, 4, 5}));
    // Sync stores its first argument as the scroll position of both snapshots, so undo and redo
    // both give 40.
    EXPECT_EQ(undone.Offsets.ScrollPosition, 40);
    EXPECT_FALSE(history.IsModified());
    EXPECT_EQ(image, loaded);

    const TStepResult redone = Redo();
    ASSERT_EQ(redone.Kind, TKind::Offsets);
    EXPECT_EQ(redone.Offsets.ColumnOffsets, (std::array<int64_t, 8>{7, 7, 7, 7, 7, 7}));

    // After an edit, undoing only the offsets step leaves the image modified.
    Stroke({{1, 0xAA}});
    Sync(3, 9);
    Undo();
    // The offsets step lies on top of the stroke, so one undo takes back only the offsets and the
    // changed byte 1 remains.
    EXPECT_TRUE(history.IsModified());
    EXPECT_EQ(history.UndoName(), "stroke");
}

// Sequences of commands with the state after each: the clean point at load and at
// save, undo across it, and a clean point cut off by a new step.
TEST_F(EditHistoryTest, TheCleanPointFollowsSavesUndoAndCutOffBranches) {
    enum class TOp { Stroke, Sync, Undo, Redo, Save, Load };
    // The state expected after the command has run. An empty name means that there is no step in
    // that direction.
    struct TStepCheck {
        TOp Op;
        bool Modified;
        std::string UndoName, RedoName;
    };
    struct TCase {
        std::string Name;
        std::vector<TStepCheck> Steps;
    };
    // In the second case the saved state is the one after the first stroke. Undoing that stroke
    // and making another discards the saved state, so neither undo nor redo can reach it and both
    // sides stay modified. In the third case the save comes after a stroke and an offsets step.
    // Undoing the offsets leaves the same bytes, so the clean point also holds right after the
    // stroke and outlives the cut.
    const TCase cases[] = {
        {"undo back to the save",
         {{TOp::Stroke, true, "stroke", ""},
          {TOp::Save, false, "stroke", ""},
          {TOp::Stroke, true, "stroke", ""},
          {TOp::Undo, false, "stroke", "stroke"},
          {TOp::Undo, true, "", "stroke"},
          {TOp::Redo, false, "stroke", "stroke"},
          {TOp::Redo, true, "stroke", ""}}},
        {"clean point cut off stays modified until a save",
         {{TOp::Stroke, true, "stroke", ""},
          {TOp::Save, false, "stroke", ""},
          {TOp::Undo, true, "", "stroke"},
          {TOp::Stroke, true, "stroke", ""},
          {TOp::Undo, true, "", "stroke"},
          {TOp::Redo, true, "stroke", ""},
          {TOp::Save, false, "stroke", ""},
          {TOp::Undo, true, "", "stroke"}}},
        {"clean point behind only offsets steps survives the cut",
         {{TOp::Stroke, true, "stroke", ""},
          {TOp::Sync, true, "Sync offsets", ""},
          {TOp::Save, false, "Sync offsets", ""},
          {TOp::Undo, false, "stroke", "Sync offsets"},
          {TOp::Stroke, true, "stroke", ""},
          {TOp::Undo, false, "stroke", "stroke"},
          {TOp::Undo, true, "", "stroke"}}},
        {"offsets steps around the load point",
         {{TOp::Sync, false, "Sync offsets", ""},
          {TOp::Stroke, true, "stroke", ""},
          {TOp::Sync, true, "Sync offsets", ""},
          {TOp::Undo, true, "stroke", "Sync offsets"},
          {TOp::Undo, false, "Sync offsets", "stroke"},
          {TOp::Undo, false, "", "Sync offsets"}}},
        {"a load in between forgets everything",
         {{TOp::Stroke, true, "stroke", ""},
          {TOp::Sync, true, "Sync offsets", ""},
          {TOp::Undo, true, "stroke", "Sync offsets"},
          {TOp::Load, false, "", ""},
          {TOp::Undo, false, "", ""},
          {TOp::Stroke, true, "stroke", ""}}},
        {"redo cut off by a new stroke",
         {{TOp::Stroke, true, "stroke", ""},
          {TOp::Sync, true, "Sync offsets", ""},
          {TOp::Undo, true, "stroke", "Sync offsets"},
          {TOp::Undo, false, "", "stroke"},
          {TOp::Stroke, true, "stroke", ""},
          {TOp::Redo, true, "stroke", ""}}},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        history.Clear();
        image = loaded;
        // Counts up across the strokes of a case, so that each one writes values its bytes do not
        // hold yet. A stroke that changed nothing would be dropped and shift every later
        // expectation.
        uint8_t value = 1;
        for (size_t n = 0; n < tc.Steps.size(); ++n) {
            SCOPED_TRACE("command " + std::to_string(n));
            const TStepCheck& step = tc.Steps[n];
            switch (step.Op) {
                case TOp::Stroke: Stroke({{uint32_t(n), value++}, {uint32_t(n + 20), value++}}); break;
                case TOp::Sync: Sync(int32_t(n), int32_t(n + 100)); break;
                case TOp::Undo: Undo(); break;
                case TOp::Redo: Redo(); break;
                case TOp::Save: history.MarkClean(); break;
                // Stands for a load as far as the history can tell: the image keeps its bytes, and
                // these become the new clean state.
                case TOp::Load: history.Clear(); break;
            }
            EXPECT_EQ(history.IsModified(), step.Modified);
            EXPECT_EQ(history.UndoName(), step.UndoName);
            EXPECT_EQ(history.RedoName(), step.RedoName);
            // Can be derived from the caption because the steps made here all have a name.
            EXPECT_EQ(history.CanUndo(), !step.UndoName.empty());
            EXPECT_EQ(history.CanRedo(), !step.RedoName.empty());
        }
    }
}

// Edited: a write that changed no byte still counts, until a save, a load or an undo or
// redo of a byte step puts the image on a known step; an offsets step or an undo with
// nothing to take back does not.
TEST_F(EditHistoryTest, EditedCountsWritesThatChangedNothingUntilTheImageIsOnAKnownStep) {
    enum class TOp { Stroke, Touch, Sync, Undo, Redo, Save, Load };
    struct TStepCheck {
        TOp Op;
        bool Modified, Edited;
    };
    struct TCase {
        std::string Name;
        std::vector<TStepCheck> Steps;
    };
    // In the second case the touch after the undo must not cut off the redo branch, or the redo
    // that follows would find nothing to do.
    const TCase cases[] = {
        {"save and load settle it",
         {{TOp::Touch, false, true}, {TOp::Save, false, false}, {TOp::Touch, false, true}, {TOp::Load, false, false}}},
        {"undo and redo of a byte step settle it",
         {{TOp::Stroke, true, true},
          {TOp::Touch, true, true},
          {TOp::Undo, false, false},
          {TOp::Touch, false, true},
          {TOp::Redo, true, true},
          {TOp::Undo, false, false}}},
        {"undo and redo of an offsets step leave it",
         {{TOp::Sync, false, false},
          {TOp::Touch, false, true},
          {TOp::Undo, false, true},
          {TOp::Redo, false, true},
          {TOp::Stroke, true, true},
          {TOp::Undo, false, false}}},
        {"nothing to undo or redo leaves it", {{TOp::Touch, false, true}, {TOp::Undo, false, true}, {TOp::Redo, false, true}}},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        history.Clear();
        image = loaded;
        for (size_t n = 0; n < tc.Steps.size(); ++n) {
            SCOPED_TRACE("command " + std::to_string(n));
            const TStepCheck& step = tc.Steps[n];
            const uint32_t a = uint32_t(n);
            switch (step.Op) {
                // The complement of a byte differs from it in all eight bits, so this stroke
                // changes the image whatever the commands before it did.
                case TOp::Stroke: Stroke({{a, uint8_t(~image[a])}}); break;
                // Records two bytes with the values they already hold. The step is dropped when it
                // ends and leaves no caption or modified state, but the writes still count as
                // edited.
                case TOp::Touch: Stroke({{a, image[a]}, {a + 20, image[a + 20]}}); break;
                case TOp::Sync: Sync(int32_t(n), int32_t(n + 100)); break;
                case TOp::Undo: Undo(); break;
                case TOp::Redo: Redo(); break;
                case TOp::Save: history.MarkClean(); break;
                case TOp::Load: history.Clear(); break;
            }
            EXPECT_EQ(history.IsModified(), step.Modified);
            EXPECT_EQ(history.IsEdited(), step.Edited);
        }
    }
}

TEST_F(EditHistoryTest, ModifiedDuringAnOpenStrokeAndUndoEndsIt) {
    history.BeginByteStep("stroke");
    EXPECT_FALSE(history.IsModified());
    image[6] = 0x01;
    // The old value comes from the loaded copy, since the image already holds the new one.
    history.RecordByte(6, loaded[6], 0x01);
    EXPECT_TRUE(history.IsModified());
    EXPECT_FALSE(history.CanUndo());  // not while the stroke runs
    // Undo closes the open step first and then takes it back, so a stroke cut short leaves neither
    // a half-recorded step nor changed bytes.
    EXPECT_EQ(Undo().Kind, TKind::Bytes);
    EXPECT_FALSE(history.StepOpen());
    EXPECT_EQ(image, loaded);
}

TEST_F(EditHistoryTest, AChangeRecordedOutsideAStepEmptiesTheHistoryAndCountsAsModified) {
    Stroke({{1, 0x10}});
    history.MarkClean();
    history.RecordByte(2, 0x00, 0x00);  // no change: nothing lost
    EXPECT_FALSE(history.TakeLostHistory());
    EXPECT_TRUE(history.CanUndo());

    // No step is open here, so there is nowhere to keep the old value. Undoing older steps past an
    // unknown change could give wrong bytes, and the history is emptied instead.
    history.RecordByte(2, 0x00, 0x01);
    EXPECT_TRUE(history.TakeLostHistory());
    // Asking once resets the answer, so a loss is reported a single time.
    EXPECT_FALSE(history.TakeLostHistory());
    EXPECT_FALSE(history.CanUndo());
    // There is no step left to undo, yet the image counts as modified: the clean point went with
    // the history, and only the save below sets a new one.
    EXPECT_TRUE(history.IsModified());
    history.MarkClean();
    EXPECT_FALSE(history.IsModified());
}

TEST_F(EditHistoryTest, UndoSkipsAddressesPastTheImage) {
    Stroke({{60, 0x01}, {63, 0x02}});
    // Claims an image of 62 bytes. Address 60 lies inside and gets its old value back, while 63
    // lies past the end and must keep 0x02, although the step as a whole still counts as undone.
    EXPECT_EQ(history.Undo(image.data(), 62).Kind, TKind::Bytes);
    EXPECT_EQ(image[60], loaded[60]);
    EXPECT_EQ(image[63], 0x02);
}

// The cost of a step follows the bytes changed, not the size of the file.
TEST(EditHistoryMemory, CostFollowsTheBytesChangedNotTheFileSize) {
    constexpr size_t kFileSize = size_t(1) << 30;  // addresses only: no image is needed to record
    TEditHistory history;
    const size_t empty = history.MemoryUsed();

    history.BeginByteStep("stroke");
    // The addresses are 10737418 apart, so no two can share a range and this is the dearest case
    // per byte. The last one, 99 times that distance, still fits 32 bits.
    for (uint32_t i = 0; i < 100; ++i) history.RecordByte(uint32_t(kFileSize / 100 * i), 0x00, 0xFF);
    history.EndStep();
    const size_t scattered = history.MemoryUsed() - empty;
    // Each byte apart costs its range (a 64-bit start and a length) and its two values;
    // the step and the buffer its 100 records (64-bit addresses) were gathered in, 5 KiB.
    EXPECT_LE(scattered, 100 * (sizeof(TByteRange) + 2) + 5120u);

    const size_t before = history.MemoryUsed();
    history.BeginByteStep("paste");
    // The | 1 keeps the new value from being 0, which would equal the old one and be ignored. All
    // 65536 addresses follow one another up to the end of the file and can form a single range.
    for (uint32_t i = 0; i < 65536; ++i) history.RecordByte(uint32_t(kFileSize - 65536 + i), 0x00, uint8_t(i | 1));
    history.EndStep();
    const size_t run = history.MemoryUsed() - before;
    // An old and a new value for each byte make 131072 bytes at least. The lower bound catches a
    // count that misses the stored values, the upper one leaves 1024 bytes for everything else.
    EXPECT_GE(run, 2 * 65536u);
    EXPECT_LE(run, 2 * 65536u + 1024u);

    history.Clear();
    EXPECT_LE(history.MemoryUsed(), empty);
}

// Random strokes, offsets steps, undo, redo, saves and loads against a plain
// model: a snapshot of the image after every step, and a version number per
// byte step so that "modified" means "another version than the saved one".
TEST(EditHistoryRandom, AgreesWithSnapshotsOfEveryStep) {
    long long iterations = 20000;
    if (const char* env = std::getenv("TESSARIN_FUZZ_ITERATIONS")) iterations = std::atoll(env);
    uint64_t seed = std::random_device{}();
    // Base 0 accepts the seed in decimal, as the trace below prints it, or in hexadecimal with 0x.
    if (const char* env = std::getenv("TESSARIN_FUZZ_SEED")) seed = std::strtoull(env, nullptr, 0);
    std::mt19937_64 rng(seed);
    // The engine's output is fixed by the C++ standard, and a plain remainder is used instead of a
    // library distribution, so a seed gives the same picks with any standard library.
    auto pick = [&](uint64_t n) { return rng() % n; };

    struct TModelState {
        std::vector<uint8_t> Image;
        TOffsetsSnapshot Offsets;
        long Version;
        std::string Name;  // of the step that led here
    };
    std::vector<uint8_t> image(48);
    TEditHistory history;
    std::vector<TModelState> states{{image, {}, 0, ""}};
    // The index of the current state. Those below it can be reached by undo, those above it are
    // the redo branch.
    size_t at = 0;
    long nextVersion = 1;
    long savedVersion = 0;
    TOffsetsSnapshot offsets;

    for (long long n = 0; n < iterations; ++n) {
        SCOPED_TRACE("iteration " + std::to_string(n) + "; rerun with TESSARIN_FUZZ_SEED=" + std::to_string(seed));
        switch (pick(7)) {
            case 0:
            case 1: {  // a stroke, possibly changing nothing
                history.BeginByteStep("stroke");
                // From 0 to 5 writes, so a step that is opened and closed with nothing in it is
                // covered too.
                const size_t count = pick(6);
                for (size_t i = 0; i < count; ++i) {
                    const uint32_t address = uint32_t(pick(image.size()));
                    const uint8_t bit = uint8_t(1u << pick(8));
                    const uint8_t value = pick(2) ? uint8_t(image[address] | bit) : uint8_t(image[address] & ~bit);
                    history.RecordByte(address, image[address], value);
                    image[address] = value;
                }
                // Compares whole images, so bits that were set already, or set and cleared again
                // within the stroke, count as no change. EndStep must say the same.
                const bool changed = image != states[at].Image;
                EXPECT_EQ(history.EndStep(), changed);
                if (changed) {
                    // Cuts off the redo branch before the new state is added. An unchanged stroke
                    // skips this and keeps the branch.
                    states.resize(at + 1);
                    states.push_back({image, offsets, nextVersion++, "stroke"});
                    ++at;
                }
                break;
            }
            case 2: {  // an offsets step
                TOffsetsSnapshot after = offsets;
                // Few columns and few values, so that the new offsets often equal the old ones and
                // the history has to drop the step.
                after.ColumnOffsets[pick(6)] = int32_t(pick(5));
                after.ScrollPosition = int32_t(pick(3));
                history.PushOffsetsStep("Sync offsets", offsets, after);
                if (!(after == offsets)) {
                    offsets = after;
                    states.resize(at + 1);
                    // Takes over the version of the state before it: the bytes are the same, so an
                    // offsets step must not alter the modified state.
                    states.push_back({image, offsets, states[at].Version, "Sync offsets"});
                    ++at;
                }
                break;
            }
            case 3:
            case 4: {
                const TStepResult r = history.Undo(image.data(), image.size());
                if (at == 0) {
                    EXPECT_EQ(r.Kind, TKind::Nothing);
                    break;
                }
                --at;
                // The history wrote any bytes into the image itself, but offsets are only
                // returned, and the caller has to apply them.
                if (r.Kind == TKind::Offsets) offsets = r.Offsets;
                break;
            }
            case 5: {
                const TStepResult r = history.Redo(image.data(), image.size());
                if (at + 1 == states.size()) {
                    EXPECT_EQ(r.Kind, TKind::Nothing);
                    break;
                }
                ++at;
                if (r.Kind == TKind::Offsets) offsets = r.Offsets;
                break;
            }
            default:
                // One time in four a load, otherwise a save. The load gets a version of its own
                // and makes it the saved one, so the model starts unmodified with a single state.
                if (pick(4) == 0) {  // a load of the same bytes: a new start
                    history.Clear();
                    states = {{image, offsets, nextVersion++, ""}};
                    at = 0;
                    savedVersion = states[0].Version;
                } else {
                    history.MarkClean();
                    savedVersion = states[at].Version;
                }
                break;
        }
        // Stops at the first disagreement, since the model and the history would drift apart from
        // there and later failures would say nothing new.
        ASSERT_EQ(image, states[at].Image);
        ASSERT_EQ(offsets, states[at].Offsets);
        // Versions are compared and not bytes. If one stroke after a save sets a bit and a second
        // clears it, the image equals the saved one, but its version is two further on and it
        // counts as modified.
        ASSERT_EQ(history.IsModified(), states[at].Version != savedVersion);
        ASSERT_EQ(history.UndoName(), at > 0 ? states[at].Name : "");
        ASSERT_EQ(history.RedoName(), at + 1 < states.size() ? states[at + 1].Name : "");
    }
}

}  // namespace
}  // namespace tessarin
