#pragma once
// Undo and redo for the file image and the column offsets.
//
// A step is either a byte step (the bytes one stroke or one paste changed, each
// address once, with its value before the step and after it) or an offsets step
// (the six column offsets and the scroll position before and after a command
// such as Sync offsets). Memory grows with the bytes changed, never with the
// file's size: about 2 bytes per changed byte plus 8 per stretch of consecutive
// addresses and a few dozen per step. The history is unlimited within memory.
//
// The history records; the window edits. The window changes a byte itself and
// reports the change with RecordByte. Undo and Redo write the image themselves and
// say what they wrote, so the window can repaint and scroll there.
//
// Modified: IsModified() is true exactly when the image differs, by the byte
// steps of the history, from the last clean point (the last load, Clear or
// MarkClean). Offsets steps never change it. Undoing or redoing back to the clean
// point makes it false again. When a new step cuts off the redo branch that held
// the clean point, that image can no longer be reached: IsModified() stays true
// until the next MarkClean or Clear.
//
// Edited: IsEdited() is what the window reports as "Modified". It is IsModified(),
// or bytes were recorded since the clean point or since the last undo or redo of a
// byte step, also bytes that kept their values: a stroke over cells that already
// show its colour, or a paste of the bytes already there, is still an edit the user
// made. An undo or a redo of a byte step puts the image on a known step again, where
// IsModified() alone is exact; so do MarkClean and Clear.
//
// Out of memory: no call throws. If a step cannot be recorded, the whole history
// is emptied (the edit itself still stands in the image, since the window made
// it), IsModified() becomes true after a byte step (false only if it was false
// before an offsets step), and TakeLostHistory() reports it once so the window can
// say so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessarin {

// The column offsets (six byte columns, or up to eight planes) and the scroll position,
// as an offsets step keeps them.
struct TOffsetsSnapshot {
    std::array<int64_t, 8> ColumnOffsets{};
    int64_t ScrollPosition = 0;
    friend bool operator==(const TOffsetsSnapshot&, const TOffsetsSnapshot&) = default;
};

// Consecutive addresses a byte step changed.
struct TByteRange {
    int64_t Start = 0;
    uint32_t Length = 0;
    friend bool operator==(const TByteRange&, const TByteRange&) = default;
};

// What one undo or redo did.
struct TStepResult {
    enum class TKind { Nothing, Bytes, Offsets };
    TKind Kind = TKind::Nothing;
    // Bytes: the addresses written, ascending and not touching each other. The span
    // points into RangesStorage, which the result shares with the history: it stays
    // valid as long as the result lives, also when the history changes or is cleared
    // meanwhile (by a command run while the step is shown).
    std::span<const TByteRange> Ranges;
    std::shared_ptr<const std::vector<TByteRange>> RangesStorage;
    // Offsets: the offsets and scroll position to put back.
    TOffsetsSnapshot Offsets;
};

class TEditHistory {
public:
    // Opens a byte step; an open step is ended first. The name is the caption's
    // noun: "stroke", "paste".
    void BeginByteStep(std::string name);
    // The window changed the byte at `address` from oldValue to newValue. The same
    // address recorded again in the step keeps its first old value and takes the
    // latest new value. Outside an open step the change cannot be undone: the
    // history is emptied and the image counts as modified.
    void RecordByte(int64_t address, uint8_t oldValue, uint8_t newValue);
    // Closes the open step (nothing happens without one). A step in which no byte
    // ends up different from its old value is dropped and leaves the redo branch
    // alone; otherwise the step cuts off the redo branch and becomes the one to
    // undo. Returns whether a step was added.
    bool EndStep();
    bool StepOpen() const { return open_; }

    // Adds an offsets step (cutting off the redo branch); an open step is ended
    // first. A step whose before and after are equal is dropped.
    void PushOffsetsStep(std::string name, const TOffsetsSnapshot& before, const TOffsetsSnapshot& after);

    bool CanUndo() const;
    bool CanRedo() const;
    // The names of the steps Undo and Redo would take back or redo; empty when
    // there is none.
    const std::string& UndoName() const;
    const std::string& RedoName() const;

    // Takes back the last step (ending an open step first). A byte step writes its
    // old values into `image`; an offsets step returns the offsets from before it.
    // `image` must be the image the steps were recorded on; addresses at or past
    // `size` are skipped. Returns Kind Nothing when there is nothing to undo.
    TStepResult Undo(uint8_t* image, size_t size);
    // Does the next step of the redo branch again: new values, or the offsets from
    // after it.
    TStepResult Redo(uint8_t* image, size_t size);

    // Forgets every step; the image as it is now is the clean point. For a load,
    // a close, or ClearFile.
    void Clear();
    // The image as it is now is what the file holds: call after a successful save
    // (a failed save calls nothing, so the history stays as it was).
    void MarkClean();
    bool IsModified() const;
    bool IsEdited() const { return IsModified() || written_; }

    // True once after the history was emptied for lack of memory.
    bool TakeLostHistory();
    // Bytes the history holds, for measuring its cost.
    size_t MemoryUsed() const;

private:
    struct TRecord {
        int64_t Address;
        uint8_t OldValue;
        uint8_t NewValue;
    };
    struct TStep {
        std::string Name;
        bool Bytes = false;
        // Shared with the results of undo and redo; a byte step always has some.
        std::shared_ptr<const std::vector<TByteRange>> Ranges;
        std::vector<uint8_t> OldValues;  // in range order
        std::vector<uint8_t> NewValues;
        TOffsetsSnapshot Before, After;
        size_t ByteStepsThrough = 0;  // byte steps among the steps up to this one
    };

    size_t ByteStepsBefore(size_t index) const { return index == 0 ? 0 : steps_[index - 1].ByteStepsThrough; }
    void Push(TStep&& step);
    void BuildByteStep(TStep& step);
    void LoseHistory(bool imageChanged);
    TStepResult Apply(const TStep& step, bool forward, uint8_t* image, size_t size) const;

    std::vector<TStep> steps_;
    size_t applied_ = 0;  // steps_[0, applied_) are in the image
    size_t clean_ = 0;    // the number of applied steps at the clean point
    bool cleanReachable_ = true;

    bool open_ = false;
    bool openFailed_ = false;  // the open step ran out of memory: ignore its records
    std::string openName_;
    std::vector<TRecord> records_;
    size_t recordedChanges_ = 0;  // records whose new value differs from the old

    bool lost_ = false;
    // Bytes were recorded since the clean point or the last undo or redo of a byte step.
    bool written_ = false;
};

}  // namespace tessarin
