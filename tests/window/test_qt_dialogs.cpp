// The real Qt dialogs behind the dialog interface, answered by the test once they are up.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QLabel>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Shows real Qt dialogs through TQtDialogs and answers them from inside, where no user is present.
// A test first hands WhenModalShows an answer, then makes the blocking call; the event loop which
// that call runs lets a polling timer find the modal dialog and run the answer. The answer
// inspects the dialog, copies out what the test compares later, and closes it, so that the call
// returns. An answer serves one dialog, so it has to be registered anew before the next call. The
// later tests put a whole TForm1 on top and check the file that Save as writes, with helpers that
// change the process-wide working folder and put it back.
class QtDialogs : public ::testing::Test {
protected:
    // Runs `answer` on the modal dialog once it is showing; fails the test if none comes up.
    void WhenModalShows(std::function<void(QWidget*)> answer) {
        auto* timer = new QTimer;
        QElapsedTimer clock;
        clock.start();
        // The answer is copied into the callback, so a temporary lambda may be passed in. What
        // that lambda captures by reference must still live when the dialog comes up; the tests
        // ensure this by making the blocking call in the same scope.
        QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Stopped before the answer runs: an answer may process events itself, as those
                // with QTest::qWait do, and a running timer would then answer the same dialog
                // again. The deletion is deferred because this code runs inside the timer's own
                // signal.
                timer->stop();
                timer->deleteLater();
                answer(modal);
            } else if (clock.elapsed() > 10000) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no dialog came up";
            }
        });
        timer->start(10);
        // A QPointer turns null once its timer is deleted, so TearDown can go through finished and
        // unfinished waits alike.
        waiting_.push_back(timer);
    }

    // A wait still going when the test ends would answer, or fail, a later test.
    void TearDown() override {
        for (const QPointer<QTimer>& timer : waiting_) {
            // The timer fires only while events are processed, so a call that returned without any
            // dialog leaves it active and the ten-second limit never reports it. A stopped timer
            // that is not yet deleted is left to its pending deletion.
            if (timer && timer->isActive()) {
                ADD_FAILURE() << "no dialog came up";
                delete timer.data();
            }
        }
    }

private:
    std::vector<QPointer<QTimer>> waiting_;
};

// Default and cancel results differ here, Yes against Cancel, so the Return and Escape cases
// cannot pass by giving the same answer.
TMessageBoxRequest Question() {
    TMessageBoxRequest q;
    q.Text = "Save Changes to x.bin ?";
    q.Caption = "Tessarin";
    q.Buttons = TMsgButtons::YesNoCancel;
    q.Icon = TMsgIcon::Warning;
    q.DefaultButton = TMsgResult::Yes;
    return q;
}

TEST_F(QtDialogs, QuestionHasYesAsDefaultAndEscapeCancels) {
    TQtDialogs dialogs;
    // Each act has to end the box by itself, since MessageBox blocks until it closes.
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> act;
        TMsgResult expected;
    } cases[] = {
        {"Return takes the default", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, TMsgResult::Yes},
        {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, TMsgResult::Cancel},
        {"closing the box", [](QMessageBox* b) { b->close(); }, TMsgResult::Cancel},
        {"No", [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, TMsgResult::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set only after the cast has succeeded, and checked outside: an ASSERT in the answer
        // leaves just the lambda, not the test.
        bool seen = false;
        WhenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Tessarin");
            EXPECT_EQ(box->text(), "Save Changes to x.bin ?");
            // Plain text keeps a file name with characters such as < or & as it is written; Qt
            // could otherwise take it for markup.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            EXPECT_NE(box->button(QMessageBox::No), nullptr);
            EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
            c.act(box);
        });
        EXPECT_EQ(dialogs.MessageBox(nullptr, Question()), c.expected);
        EXPECT_TRUE(seen);
    }
}

// Only text and caption are set, so this pins the defaults of TMessageBoxRequest: the critical
// icon and a single OK button.
TEST_F(QtDialogs, ErrorBoxHasStopIconAndOkOnly) {
    TQtDialogs dialogs;
    TMessageBoxRequest error;
    error.Text = "Invalid offset.";
    error.Caption = "Error";
    WhenModalShows([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Error");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
        // With one button in the box, Qt makes it the escape button too, which is why Escape
        // yields Ok here.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.MessageBox(nullptr, error), TMsgResult::Ok);
}

TEST_F(QtDialogs, InputBoxSelectsTheDefaultTakesAtMost255AndCancelGivesTheDefault) {
    TQtDialogs dialogs;
    WhenModalShows([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(w->windowTitle(), "Goto");
        const QRect screen = w->screen()->availableGeometry();
        // The tolerance is the sum of both distances: 3 pixels across and 1 down passes, 3 and 2
        // does not.
        EXPECT_LE((w->frameGeometry().center() - screen.center()).manhattanLength(), 4);
        EXPECT_EQ(edit->selectedText(), "00FA");
        EXPECT_EQ(edit->maxLength(), 255);
        QTest::keyClicks(edit, "123");  // typing replaces the selected default
        // The field holds "123" by now, so getting "00FA" back shows that cancelling drops the
        // typed text.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.InputBox(nullptr, "Goto", "Goto offset (Hex):", "00FA"), "00FA");

    WhenModalShows([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // No key clears the field first: were the default not selected, the result would be a mix
        // of "00FA" and "ff0".
        QTest::keyClicks(edit, "ff0");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.InputBox(nullptr, "Goto", "Goto offset (Hex):", "00FA"), "ff0");
}

TEST_F(QtDialogs, OpenDialogShowsOurFilterLabelsAndMatchesTheirPatterns) {
    TempDir dir;
    dir.Write("game.a26", {1});
    // The upper-case extension checks that *.bin matches without regard to case; notes.txt is the
    // file that the filter has to hide.
    dir.Write("rom.BIN", {1});
    dir.Write("notes.txt", {1});
    TQtDialogs dialogs;
    TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    request.FileName = (dir.Path() / "notes.txt").string();
    QStringList shownWithBinaryFilter, labels;
    WhenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        labels = dialog->nameFilters();
        // Qt's own filter syntax separates patterns with spaces. This label has a semicolon, so
        // seeing both files in the list below shows that *.bin and *.a26 are matched as two
        // patterns.
        EXPECT_EQ(dialog->selectedNameFilter(), "Binary files (*.bin;*.a26)");
        dialog->setDirectory(QString::fromStdString(dir.Path().string()));
        // Let the file system model fill in, then read what the list shows.
        QElapsedTimer clock;
        clock.start();
        auto* view = dialog->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        while (clock.elapsed() < 5000) {
            QTest::qWait(20);
            // Emptied on each turn, or one file read twice would count as the two names that end
            // the wait. After five seconds the last reading stands and the comparison below fails.
            shownWithBinaryFilter.clear();
            const auto* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r) shownWithBinaryFilter << model->index(r, 0, root).data().toString();
            if (shownWithBinaryFilter.size() >= 2) break;
        }
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.OpenFile(nullptr, request).has_value());
    EXPECT_EQ(labels, (QStringList{"Binary files (*.bin;*.a26)", "Any file (*.*)"}));
    // The order in which the view lists files is not under test.
    shownWithBinaryFilter.sort();
    EXPECT_EQ(shownWithBinaryFilter, (QStringList{"game.a26", "rom.BIN"}));
}

// Choosing "Any file" leaves the focus in the name field, so typing goes on there.
TEST_F(QtDialogs, OpenDialogKeepsTypingInTheNameFieldAfterTheFilterChanges) {
    TQtDialogs dialogs;
    TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    std::string focused;
    WhenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // "fileTypeCombo" and "fileNameEdit" are the object names inside Qt's own file dialog. A
        // native platform dialog has no such children, so this lookup also needs the Qt one.
        auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);  // "Any file (*.*)"
        EXPECT_EQ(dialog->selectedNameFilter(), "Any file (*.*)");
        QElapsedTimer clock;
        clock.start();
        // The focus may move only after further events, so they are processed until the name field
        // has it or five seconds are over.
        while (clock.elapsed() < 5000 && (!QApplication::focusWidget() ||
                                          QApplication::focusWidget()->objectName() != "fileNameEdit"))
            QTest::qWait(10);
        // Read before reject(), since closing the dialog moves the focus away. With no focus at
        // all the string is empty and the comparison fails.
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.OpenFile(nullptr, request).has_value());
    EXPECT_EQ(focused, "fileNameEdit");
}

// The line under a field follows the typing: each text's work runs on a thread of its
// own, a new text stops the work before it, and only the latest answer is shown.
TEST_F(QtDialogs, TheRemarkLineFollowsTheTyping) {
    TQtDialogs dialogs;
    // Atomic because the work sets it on its own thread while the test reads it on this one.
    std::atomic<bool> slowStopped{false};
    const TRemarkWork work = [&slowStopped](const std::string& text, const std::atomic<bool>& stop) {
        if (text == "slow") {
            while (!stop.load()) std::this_thread::yield();
            // Reached only once stop is set. The default text "slow" thus starts work that cannot
            // end by itself, and a true flag proves that typing or closing stopped it.
            slowStopped = true;
        }
        return "<" + text + ">";
    };
    QString shown;
    WhenModalShows([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        auto* remark = w->findChild<QLabel*>("Remark");
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(remark, nullptr);
        QTest::keyClicks(edit, "3c");  // replaces the selected default
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && remark->text() != "<3c>") QTest::qWait(10);
        // "<3>" may appear for a moment after the first key; the wait above goes on to "<3c>", the
        // answer for the whole text.
        shown = remark->text();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.InputFieldsWithRemark(nullptr, "Find bytes", {"Bytes:"}, {"slow"}, work),
              std::vector<std::string>{"3c"});
    EXPECT_EQ(shown, "<3c>");
    EXPECT_TRUE(slowStopped);
}

// A name that is no valid UTF-8 cannot be shown as it is; accepted unchanged, it is
// still the same file.
TEST_F(QtDialogs, SaveDialogGivesAnUnchangedNameBackAsItsBytes) {
    TempDir dir;
    // A hex escape takes in as many hex digits as follow; '-' and '.' are none, so each escape
    // stays one byte. Neither byte forms valid UTF-8 here, so turning the name into a QString and
    // back would lose it.
    const std::string name = dir.Path().string() + "/caf\xe9-\xff.bin";  // Latin-1 bytes
    TQtDialogs dialogs;
    TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    request.FileName = name;
    WhenModalShows([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // accept() is protected in QFileDialog, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(dialogs.SaveFile(nullptr, request), name);

    // A name typed over it is taken as typed.
    WhenModalShows([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        // The request still carries the odd name; the result must follow the typed text, completed
        // with the folder the dialog stands in.
        edit->setText("other.bin");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(dialogs.SaveFile(nullptr, request), dir.Path().string() + "/other.bin");
}

TEST_F(QtDialogs, AYesNoQuestionHasNoCancelAndEscapeSaysNo) {
    TQtDialogs dialogs;
    TMessageBoxRequest q;
    q.Text = "x.bin has changed on disk since it was opened. Save anyway?";
    q.Caption = "Tessarin";
    q.Buttons = TMsgButtons::YesNo;
    q.Icon = TMsgIcon::Warning;
    q.DefaultButton = TMsgResult::No;
    // Copied out by the answer, as the box itself is not there to ask once the call has returned.
    QMessageBox::StandardButtons buttons;
    WhenModalShows([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        buttons = box->standardButtons();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.MessageBox(nullptr, q), TMsgResult::No);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
}

// The working folder changed for as long as it lives.
class WorkingFolder {
public:
    // The old folder is read in the initialiser, before the body changes it. It is an absolute
    // path, so it stays usable from the new folder.
    explicit WorkingFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(old_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path old_;
};

// Resolves links and dots so that two spellings of one folder compare equal. The path must exist,
// or canonical() throws.
QString Canonical(const std::filesystem::path& path) {
    return QString::fromStdString(std::filesystem::canonical(path).string());
}

// A relative name with a folder part, as a command line gives it: the save dialog opens
// in that folder with the file's name, and the open dialog in that folder.
TEST_F(QtDialogs, FileDialogsStartInTheDocumentsOwnFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    dir.Write("sub/doc.bin", {1});
    // Declared after the TempDir and so destroyed before it: the process leaves the folder before
    // the folder's owner goes.
    const WorkingFolder here(dir.Path());
    TQtDialogs dialogs;
    struct Case {
        const char* name;
        bool save;
        TFileDialogRequest request;
        QString shownName;
    } cases[] = {
        {"save as, relative", true, {OpenDialogFilters(), 0, "sub/doc.bin", ""}, "doc.bin"},
        {"save as, in the working folder", true, {OpenDialogFilters(), 0, "doc.bin", ""}, "doc.bin"},
        {"save as, absolute", true, {OpenDialogFilters(), 0, (dir.Path() / "sub/doc.bin").string(), ""}, "doc.bin"},
        {"open, relative folder", false, {OpenDialogFilters(), 0, "", "sub"}, ""},
        {"open, absolute folder", false, {OpenDialogFilters(), 0, "", (dir.Path() / "sub").string()}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the bare name "doc.bin" belongs to the working folder itself; "sub/doc.bin", the
        // absolute name and both open cases expect sub.
        const QString folder = Canonical(c.request.FileName == "doc.bin" ? dir.Path() : dir.Path() / "sub");
        QString shownFolder, shownName;
        WhenModalShows([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            shownFolder = QString::fromStdString(std::filesystem::canonical(dialog->directory().absolutePath().toStdString()).string());
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) shownName = edit->text();
            dialog->reject();
        });
        const auto chosen = c.save ? dialogs.SaveFile(nullptr, c.request) : dialogs.OpenFile(nullptr, c.request);
        EXPECT_FALSE(chosen.has_value());
        EXPECT_EQ(shownFolder.toStdString(), folder.toStdString());
        EXPECT_EQ(shownName.toStdString(), c.shownName.toStdString());
    }
}

// Save as, accepted as it opens, writes the document's own file and no other.
TEST_F(QtDialogs, SaveAsAcceptedAsItOpensWritesTheDocumentItself) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    const auto doc = dir.Write("sub/doc.bin", Pattern(64, 3));
    const WorkingFolder here(dir.Path());
    TQtDialogs dialogs;
    TApplication app(dialogs);
    app.Title = "Tessarin";
    TForm1 form(app, {"sub/doc.bin"});
    app.MainForm = &form;
    form.show();
    ASSERT_EQ(form.State.FileSize, 64);
    // Changes the byte in memory only. The file still holds the old one, so finding the inverted
    // byte there later proves that Save as wrote it.
    EditByte(form, 0, uint8_t(~form.State.Bytes[0]));
    WhenModalShows([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "accept");  // as its Save button does
    });
    form.Saveas1->Action()->trigger();
    auto expected = Pattern(64, 3);
    expected[0] = uint8_t(~expected[0]);
    EXPECT_EQ(ReadBytes(doc), expected);
    // This is where the file would land if the folder part of "sub/doc.bin" were lost.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "doc.bin"));
    EXPECT_FALSE(form.Modified());
    // Compares the files themselves, so the form may keep the name in relative or absolute form.
    EXPECT_TRUE(std::filesystem::equivalent(form.DocumentFileName, doc));
    app.MainForm = nullptr;
}

// A chain of folders deeper than any path the system takes whole, made below base and
// entered for as long as it lives; removed a level at a time afterwards.
class DeepWorkingFolder {
public:
    // 24 x 201 is 4824 bytes, past Linux's PATH_MAX of 4096, while a single name of 200 bytes
    // stays under the usual limit of 255.
    static constexpr int kLevels = 24;  // 24 x 201 bytes: deeper than PATH_MAX
    explicit DeepWorkingFolder(const std::filesystem::path& base)
        : old_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)), name_(200, 'd') {
        EXPECT_EQ(::chdir(base.c_str()), 0);
        for (int i = 0; i < kLevels; ++i) {
            // Made and entered one level at a time by its short name; the whole path would be
            // refused as too long.
            EXPECT_EQ(::mkdir(name_.c_str(), 0755), 0);
            EXPECT_EQ(::chdir(name_.c_str()), 0);
        }
    }
    ~DeepWorkingFolder() {
        for (int i = 0; i < kLevels; ++i) {
            // Starts in the deepest folder: empty it, step up, remove it by name, and repeat from
            // the parent. A failed step ends the loop, and the old working folder is still
            // restored below.
            for (const auto& entry : std::filesystem::directory_iterator("."))
                std::filesystem::remove(entry.path().filename());
            if (::chdir("..") != 0 || ::rmdir(name_.c_str()) != 0) break;
        }
        if (::fchdir(old_) != 0) ADD_FAILURE() << "the working folder could not be put back";
        ::close(old_);
    }
    DeepWorkingFolder(const DeepWorkingFolder&) = delete;
    DeepWorkingFolder& operator=(const DeepWorkingFolder&) = delete;

private:
    int old_;
    std::string name_;
};

// A document opened by a relative name in a working folder too deep to name: Save as,
// accepted as it opens, still writes the document beside itself, and the dialog
// showed that folder.
TEST_F(QtDialogs, SaveAsInAFolderTooDeepToNameWritesBesideTheDocument) {
    TempDir dir;
    const DeepWorkingFolder deep(dir.Path());
    std::vector<char> cwd(4096);
    // Checks the premise: getcwd must fail even with 4096 bytes, otherwise the folder could be
    // named and the test would show nothing.
    ASSERT_EQ(::getcwd(cwd.data(), cwd.size()), nullptr) << "the folder is not deep enough to test this";
    const auto bytes = Pattern(64, 5);
    // The temporary stream closes at the end of this statement, so all 64 bytes are in the file
    // before the form opens it.
    std::ofstream("doc.bin", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 64);
    // With no usable path to compare, the folder is known by its inode number. The dialog may show
    // it under another name, but that name has to lead stat() to the same inode.
    struct stat here {};
    ASSERT_EQ(::stat(".", &here), 0);
    TQtDialogs dialogs;
    TApplication app(dialogs);
    app.Title = "Tessarin";
    {
        TForm1 form(app, {"doc.bin"});
        app.MainForm = &form;
        form.show();
        ASSERT_EQ(form.State.FileSize, 64);
        EditByte(form, 0, uint8_t(~form.State.Bytes[0]));
        struct stat shown {};
        WhenModalShows([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(::stat(dialog->directory().absolutePath().toStdString().c_str(), &shown), 0);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        form.Saveas1->Action()->trigger();
        EXPECT_EQ(shown.st_ino, here.st_ino) << "the dialog showed another folder";
        auto expected = bytes;
        expected[0] = uint8_t(~expected[0]);
        EXPECT_EQ(ReadBytes("doc.bin"), expected);
        EXPECT_FALSE(form.Modified());
        // The document keeps its relative name, whatever path the dialog used to show the folder.
        EXPECT_EQ(form.DocumentFileName, "doc.bin");
        // Cleared while the form still exists, as the application outlives this block and would
        // otherwise keep a dangling pointer.
        app.MainForm = nullptr;
    }
}

}  // namespace
}  // namespace tessarin::test
