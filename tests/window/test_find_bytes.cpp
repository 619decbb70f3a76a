// Find bytes and Find next: the typed pattern, where the current column moves, the
// wrap at the end of the file, and "Not found.".
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class FindBytes : public WindowFixture {
protected:
    // 1000 zero bytes with the given bytes written at the given addresses; 25 rows in
    // view, so the scroll range ends at 974.
    TForm1& StartMarked(const std::vector<std::pair<int, std::vector<uint8_t>>>& marks) {
        std::vector<uint8_t> bytes(1000, 0);
        for (const auto& [at, b] : marks) std::copy(b.begin(), b.end(), bytes.begin() + at);
        return StartWith(bytes);
    }
    void Find(const std::string& text) {
        dialogs.FieldsAnswers.push_back(std::vector<std::string>{text});
        PressKey(Qt::Key_F, Qt::ControlModifier);
    }
    void FindNext() { PressKey(Qt::Key_F3); }
    void FindPrevious() { PressKey(Qt::Key_F3, Qt::ShiftModifier); }
    void GotoAddress(const std::string& hex) {
        dialogs.InputAnswers.push_back(hex);
        PressKey(Qt::Key_G, Qt::ControlModifier);
    }
    int32_t Top() const { return form->Geometry().Address(form->State.CurrentColumn, 0); }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages) texts.push_back(m.Text);
        return texts;
    }
};

// The status bar says which match the current column shows, of how many in the
// whole file, while its top row stays on that match.
TEST_F(FindBytes, TheStatusBarCountsTheMatches) {
    auto& f = StartMarked({{100, {0x3C, 0x42}}, {300, {0x3C, 0x42}}, {600, {0x3C, 0x42, 0x81}}});
    SetByteWidth(2);
    Trigger(f.StatusBar1);
    const int height = f.height();
    auto says = [&](const std::string& text) { return f.StatusBarText().find(text) != std::string::npos; };
    EXPECT_FALSE(says("match"));
    Find("3C 42");
    EXPECT_TRUE(says("\u00B7 match 1 of 3")) << f.StatusBarText();
    FindNext();
    EXPECT_TRUE(says("\u00B7 match 2 of 3")) << f.StatusBarText();
    FindNext();
    FindNext();  // wraps round to the first
    EXPECT_TRUE(says("\u00B7 match 1 of 3")) << f.StatusBarText();
    PressKey(Qt::Key_Down);
    Settle();
    EXPECT_FALSE(says("match")) << "the top row left the match";
    EXPECT_EQ(f.height(), height) << "the bar keeps its height";
    GotoAddress("64");
    EXPECT_TRUE(says("\u00B7 match 1 of 3")) << "back on the match it found";
    PressKey(Qt::Key_Tab);
    EXPECT_FALSE(says("match")) << "another column is current";
}

TEST_F(FindBytes, MovesTheCurrentColumnToTheNextMatch) {
    const struct {
        const char* name;
        std::string start, pattern;
        int32_t top;
    } cases[] = {
        {"a match further on", "0", "3C 42", 300},
        {"the match at the top row is passed over", "12C", "3C42", 600},
        {"a wildcard", "0", "3c ?? 81", 600},
        {"across the wrap to the start", "259", "A5 5A", 0},
        {"the only match, at the top row itself", "258", "3C 42 81", 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        auto& f = StartMarked({{0, {0xA5, 0x5A}}, {300, {0x3C, 0x42}}, {600, {0x3C, 0x42, 0x81}}});
        GotoAddress(c.start);
        Find(c.pattern);
        EXPECT_EQ(Top(), c.top);
        EXPECT_EQ(f.ScrollBar().Position(), c.top);
        EXPECT_TRUE(dialogs.Messages.empty()) << MessageTexts().front();
    }
}

TEST_F(FindBytes, FindNextGoesOnAndWrapsPastTheEndOfTheFile) {
    // The last match lies in the last rows: the scroll range stops the column at 975,
    // and Find next still goes on to the next match instead of finding it again.
    auto& f = StartMarked({{10, {0xBE, 0xEF}}, {500, {0xBE, 0xEF}}, {998, {0xBE, 0xEF}}});
    Find("BEEF");
    EXPECT_EQ(Top(), 10);
    FindNext();
    EXPECT_EQ(Top(), 500);
    FindNext();
    EXPECT_EQ(Top(), 974);
    EXPECT_EQ(f.ScrollBar().Position(), 974);
    FindNext();
    EXPECT_EQ(Top(), 10);
    EXPECT_TRUE(dialogs.Messages.empty());
}

// The box says how many matches the whole file has for the text as typed; Shift+F3
// goes back, wrapping round the start, also from a match the scroll range kept off
// the top row.
TEST_F(FindBytes, TheBoxCountsAndFindPreviousGoesBack) {
    auto& f = StartMarked({{10, {0xBE, 0xEF}}, {500, {0xBE, 0xEF}}, {998, {0xBE, 0xEF}}});
    const struct {
        const char* text;
        const char* remark;
    } counts[] = {{"BEEF", "3 matches in the file"}, {"BE EF ?? ??", "2 matches in the file"},
                  {"00 ?? 00", "988 matches in the file"}, {"EF BE", "No match in the file"}, {"BE E", ""}};
    for (const auto& c : counts) {
        dialogs.Remarks.clear();
        Find(c.text);
        EXPECT_EQ(dialogs.Remarks, std::vector<std::string>{c.remark}) << c.text;
    }
    EXPECT_EQ(dialogs.Messages.size(), 2u) << "not found, and not bytes";
    dialogs.Messages.clear();
    PressKey(Qt::Key_Home);
    Find("BEEF");
    EXPECT_EQ(dialogs.Remarks.back(), "3 matches in the file");
    EXPECT_EQ(Top(), 10);
    FindPrevious();  // round the start to the last match, which the range keeps at 974
    EXPECT_EQ(Top(), 974);
    FindPrevious();
    EXPECT_EQ(Top(), 500);
    FindPrevious();
    EXPECT_EQ(Top(), 10);
    FindNext();
    EXPECT_EQ(Top(), 500);
    EXPECT_TRUE(dialogs.Messages.empty()) << MessageTexts().front();
    EXPECT_EQ(f.Findprevious1->Action()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
}

// With records set a match shows its record from the record's first row, and the
// status bar names the record; Find next and previous go on from the match itself.
TEST_F(FindBytes, AMatchShowsItsRecordFromTheTop) {
    auto& f = StartMarked({{100, {0x3C, 0x42}}, {300, {0x3C, 0x42}}, {600, {0x3C, 0x42}}});
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"0x10", "64"});
    Trigger(f.Records1);
    Trigger(f.StatusBar1);
    GotoAddress("12C");  // 300: the match there is passed over
    Find("3C 42");
    EXPECT_EQ(Top(), 16 + 9 * 64);  // 600 lies in record 9
    EXPECT_NE(f.StatusBarText().find("\u00B7 match 3 of 3 in record 9 |"), std::string::npos) << f.StatusBarText();
    FindPrevious();
    EXPECT_EQ(Top(), 16 + 4 * 64);  // 300 in record 4
    EXPECT_NE(f.StatusBarText().find("match 2 of 3 in record 4"), std::string::npos) << f.StatusBarText();
    FindPrevious();
    EXPECT_EQ(Top(), 16 + 1 * 64);  // 100 in record 1
    FindNext();
    EXPECT_EQ(Top(), 16 + 4 * 64);
    EXPECT_TRUE(dialogs.Messages.empty()) << MessageTexts().front();
}

TEST_F(FindBytes, NotFoundChangesNothing) {
    auto& f = StartMarked({{300, {0x3C, 0x42}}});
    GotoAddress("64");
    std::string longer;  // one byte longer than the file
    for (int i = 0; i < 1001; ++i) longer += "00 ";
    for (const std::string& text : {std::string("3C 43"), std::string("42 ?? 3C"), longer}) {
        dialogs.Messages.clear();
        Find(text);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Not found."});
        EXPECT_EQ(Top(), 100);
        EXPECT_EQ(f.ScrollBar().Position(), 100);
    }
}

TEST_F(FindBytes, ABadPatternIsExplainedAndTheLastOneKept) {
    auto& f = StartMarked({{300, {0x3C, 0x42}}, {700, {0x3C, 0x42}}});
    Find("3C42");
    ASSERT_EQ(Top(), 300);
    Find("3G");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_FALSE(dialogs.Messages[0].Text.empty());
    EXPECT_EQ(Top(), 300);
    FindNext();
    EXPECT_EQ(Top(), 700);
    // The box offers the last pattern found; Cancel changes nothing.
    dialogs.FieldsAnswers.push_back(std::nullopt);
    Trigger(f.Findbytes1);
    EXPECT_EQ(dialogs.FieldsAsked.back().Defaults, std::vector<std::string>{"3C42"});
    EXPECT_EQ(Top(), 700);
}

TEST_F(FindBytes, FindNextWithNothingSoughtYetAsksForThePattern) {
    StartMarked({{40, {0x11}}});
    Find("11");  // queued for the box F3 opens
    EXPECT_EQ(dialogs.FieldsAsked.size(), 1u);
    EXPECT_EQ(Top(), 40);
}

TEST_F(FindBytes, FollowsTheScrollRulesOfTheCurrentColumn) {
    auto& f = StartMarked({{400, {0x77, 0x88}}});
    SetByteWidth(3);
    SetClientHeight(300);
    PressKey(Qt::Key_Tab);  // column 1 moves alone
    Find("77 88");
    EXPECT_EQ(f.State.ColumnOffsets[1], 400);
    EXPECT_EQ(f.State.ColumnOffsets[0], 0);
    EXPECT_EQ(f.State.ColumnOffsets[2], 0);
    PressKey(Qt::Key_D, Qt::ControlModifier);  // Descend: the top row still shows the match
    Find("77 88");
    EXPECT_EQ(Top(), 400);
    EXPECT_EQ(f.ScrollBar().Position(), 599);
}

}  // namespace
}  // namespace tessarin::test
