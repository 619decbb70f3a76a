/*
 * Keeps the steps in one vector, split by applied_ into those present in the image and the redo
 * branch. Between BeginByteStep and EndStep, RecordByte collects records; EndStep merges them into
 * ranges with two flat value lists, and Push stores the result. Undo and Redo move applied_ by one
 * and let Apply write the old or new values. IsModified compares the byte steps counted up to
 * clean_ and applied_, so code that cuts or empties steps_ must keep both indexes and
 * cleanReachable_ in line with it.
 */
#include "document/EditHistory.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tessarin {

namespace {
const std::string kNoName;
}

void TEditHistory::BeginByteStep(std::string name) {
    EndStep();
    open_ = true;
    openFailed_ = false;
    openName_ = std::move(name);
    records_.clear();
    recordedChanges_ = 0;
}

void TEditHistory::RecordByte(int64_t address, uint8_t oldValue, uint8_t newValue) {
    written_ = true;
    if (!open_) {
        // No step holds this old value, so the stored steps no longer lead to the image as it is
        // and undoing them could mix states. A write of the same value leaves the image as the
        // steps know it, and the history stays.
        if (oldValue != newValue) LoseHistory(true);
        return;
    }
    if (openFailed_) return;
    // A stroke crosses the eight cells of one byte in a row: merge at once so the
    // records stay as few as the bytes.
    if (!records_.empty() && records_.back().Address == address) {
        TRecord& last = records_.back();
        // The record's old contribution is taken out before its value changes, then counted anew:
        // 5 to 7 counts 1, and a following 7 to 5 brings the count back to 0.
        recordedChanges_ -= last.NewValue != last.OldValue;
        last.NewValue = newValue;
        recordedChanges_ += last.NewValue != last.OldValue;
        return;
    }
    try {
        records_.push_back({address, oldValue, newValue});
        recordedChanges_ += oldValue != newValue;
    } catch (const std::bad_alloc&) {
        // open_ stays true, so the rest of the stroke ends at the early return above instead of
        // emptying the history again for each changed byte.
        openFailed_ = true;
        records_ = std::vector<TRecord>();
        LoseHistory(true);
    }
}

bool TEditHistory::EndStep() {
    if (!open_) return false;
    open_ = false;
    if (openFailed_ || recordedChanges_ == 0) {
        records_ = std::vector<TRecord>();
        return false;
    }
    try {
        TStep step;
        step.Name = std::move(openName_);
        step.Bytes = true;
        BuildByteStep(step);
        records_ = std::vector<TRecord>();
        // recordedChanges_ counts records, not net results: 1 to 2, then an unchanged byte
        // elsewhere, then 2 to 1 counts two changes, yet nothing differs in the end and
        // BuildByteStep leaves Ranges null.
        if (!step.Ranges) return false;
        Push(std::move(step));
        return true;
    } catch (const std::bad_alloc&) {
        records_ = std::vector<TRecord>();
        LoseHistory(true);
        return false;
    }
}

// Turns the records into ascending ranges: each address once, with its first old
// value and its last new value, and addresses whose value ended where it began
// left out.
void TEditHistory::BuildByteStep(TStep& step) {
    const auto byAddress = [](const TRecord& a, const TRecord& b) { return a.Address < b.Address; };
    // Stable, so that records of one address stay in the order they were made.
    if (!std::is_sorted(records_.begin(), records_.end(), byAddress)) {
        std::stable_sort(records_.begin(), records_.end(), byAddress);
    }
    size_t changed = 0;
    for (size_t i = 0; i < records_.size();) {
        size_t j = i;
        while (j + 1 < records_.size() && records_[j + 1].Address == records_[i].Address) ++j;
        if (records_[i].OldValue != records_[j].NewValue) {
            // changed never passes i, so this write cannot overwrite a record still to be read.
            // Address 5 going 1 to 2 and later 2 to 4 becomes one record, 1 to 4.
            records_[changed++] = {records_[i].Address, records_[i].OldValue, records_[j].NewValue};
        }
        i = j + 1;
    }
    records_.resize(changed);
    step.OldValues.reserve(changed);
    step.NewValues.reserve(changed);
    std::vector<TByteRange> ranges;
    for (const TRecord& r : records_) {
        // Addresses 5, 6 and 9 give the ranges {5, 2} and {9, 1}. The values lie end to end in the
        // same order, which is how Apply finds them without storing an index per range.
        if (ranges.empty() || ranges.back().Start + ranges.back().Length != r.Address) ranges.push_back({r.Address, 0});
        ++ranges.back().Length;
        step.OldValues.push_back(r.OldValue);
        step.NewValues.push_back(r.NewValue);
    }
    if (ranges.empty()) return;
    ranges.shrink_to_fit();
    step.Ranges = std::make_shared<const std::vector<TByteRange>>(std::move(ranges));
}

void TEditHistory::PushOffsetsStep(std::string name, const TOffsetsSnapshot& before, const TOffsetsSnapshot& after) {
    EndStep();
    if (before == after) return;
    try {
        TStep step;
        step.Name = std::move(name);
        step.Before = before;
        step.After = after;
        Push(std::move(step));
    } catch (const std::bad_alloc&) {
        LoseHistory(false);
    }
}

// Adds a step after the applied ones, cutting off the redo branch. May throw
// std::bad_alloc before anything changes.
void TEditHistory::Push(TStep&& step) {
    // Room is made first, while a failed allocation can still leave everything as it was; the
    // push_back below then fits without reallocating.
    if (steps_.capacity() < applied_ + 1) steps_.reserve(std::max<size_t>(16, 2 * steps_.capacity()));
    if (clean_ > applied_) {
        // The clean point lies on the branch being cut off. If only offsets steps
        // separate it from here, the image here is the clean image too.
        if (ByteStepsBefore(clean_) == ByteStepsBefore(applied_)) clean_ = applied_;
        else cleanReachable_ = false;
    }
    steps_.erase(steps_.begin() + std::ptrdiff_t(applied_), steps_.end());
    // A running total: byte, offsets, byte gives 1, 1, 2. Equal totals at two positions therefore
    // mean that only offsets steps lie between them.
    step.ByteStepsThrough = ByteStepsBefore(applied_) + (step.Bytes ? 1 : 0);
    steps_.push_back(std::move(step));
    ++applied_;
}

void TEditHistory::LoseHistory(bool imageChanged) {
    // IsModified reads the steps and both indexes, so it must be asked before they are reset.
    const bool modified = IsModified() || imageChanged;
    steps_ = std::vector<TStep>();
    applied_ = 0;
    clean_ = 0;
    cleanReachable_ = !modified;
    lost_ = true;
}

bool TEditHistory::CanUndo() const { return !open_ && applied_ > 0; }
bool TEditHistory::CanRedo() const { return !open_ && applied_ < steps_.size(); }

const std::string& TEditHistory::UndoName() const { return CanUndo() ? steps_[applied_ - 1].Name : kNoName; }
const std::string& TEditHistory::RedoName() const { return CanRedo() ? steps_[applied_].Name : kNoName; }

TStepResult TEditHistory::Apply(const TStep& step, bool forward, uint8_t* image, size_t size) const {
    TStepResult result;
    if (!step.Bytes) {
        result.Kind = TStepResult::TKind::Offsets;
        result.Offsets = forward ? step.After : step.Before;
        return result;
    }
    const std::vector<uint8_t>& values = forward ? step.NewValues : step.OldValues;
    size_t next = 0;
    for (const TByteRange& range : *step.Ranges) {
        for (uint32_t i = 0; i < range.Length; ++i, ++next) {
            const size_t address = size_t(range.Start) + i;
            // next advances for a skipped address too, so the later values stay paired with their
            // addresses.
            if (address < size) image[address] = values[next];
        }
    }
    result.Kind = TStepResult::TKind::Bytes;
    result.Ranges = *step.Ranges;
    result.RangesStorage = step.Ranges;
    return result;
}

TStepResult TEditHistory::Undo(uint8_t* image, size_t size) {
    EndStep();
    if (!CanUndo()) return {};
    --applied_;
    if (steps_[applied_].Bytes) written_ = false;
    return Apply(steps_[applied_], false, image, size);
}

TStepResult TEditHistory::Redo(uint8_t* image, size_t size) {
    EndStep();
    if (!CanRedo()) return {};
    ++applied_;
    if (steps_[applied_ - 1].Bytes) written_ = false;
    return Apply(steps_[applied_ - 1], true, image, size);
}

void TEditHistory::Clear() {
    open_ = false;
    openFailed_ = false;
    records_ = std::vector<TRecord>();
    recordedChanges_ = 0;
    steps_ = std::vector<TStep>();
    applied_ = 0;
    clean_ = 0;
    cleanReachable_ = true;
    written_ = false;
}

void TEditHistory::MarkClean() {
    EndStep();
    clean_ = applied_;
    cleanReachable_ = true;
    written_ = false;
}

bool TEditHistory::IsModified() const {
    // Changes of an open step are already in the image but not yet in steps_, so they show only in
    // the record count.
    if (open_ && !openFailed_ && recordedChanges_ > 0) return true;
    return !cleanReachable_ || ByteStepsBefore(clean_) != ByteStepsBefore(applied_);
}

bool TEditHistory::TakeLostHistory() { return std::exchange(lost_, false); }

size_t TEditHistory::MemoryUsed() const {
    size_t total = steps_.capacity() * sizeof(TStep) + records_.capacity() * sizeof(TRecord);
    for (const TStep& step : steps_) {
        total += step.OldValues.capacity() + step.NewValues.capacity();
        // The shared block (the vector and about two pointers of bookkeeping) and the ranges.
        if (step.Ranges)
            total += sizeof(*step.Ranges) + 2 * sizeof(void*) + step.Ranges->capacity() * sizeof(TByteRange);
        // Counts a name of up to 15 characters as held inside the string object, already covered
        // by sizeof(TStep); a longer one adds a heap block with its terminator.
        if (step.Name.capacity() > 15) total += step.Name.capacity() + 1;
    }
    return total;
}

}  // namespace tessarin
