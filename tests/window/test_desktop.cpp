// Desktop integration: files dropped on the window.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Plays a file drop to the window as the pair of Qt events that make it up, and checks what
// becomes of the open document. DropFiles sends the drag enter first and the drop only if the
// window accepted the drag. The tests then read the result from the form's caption,
// DocumentFileName and State, and from the messages recorded in dialogs, whose answers must be
// queued before the drop.
class Drop : public WindowFixture {
protected:
    // Drags the files over the window and drops them; returns whether the window took the drag.
    bool DropFiles(const std::vector<std::string>& files) {
        // The events keep only a pointer to this object, so it must outlive both. A local is
        // enough because sendEvent returns after the event is handled.
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
        mime.setUrls(urls);
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        Settle();
        return true;
    }
};

TEST_F(Drop, OpensTheFirstFileDropped) {
    Start();
    const auto first = dir.Write("first.bin", {0x80, 0x40});
    const auto second = dir.Write("second.bin", {0x01});
    ASSERT_TRUE(DropFiles({first, second}));
    EXPECT_EQ(form->Caption(), "Tessarin - first.bin");
    EXPECT_EQ(form->DocumentFileName, first);
    EXPECT_EQ(form->State.FileSize, 2);
    // The first file starts with 0x80, whose top bit is set; the second holds 0x01, which would
    // leave this cell clear.
    EXPECT_TRUE(CellSet(0, 0));
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(Drop, NamesThatAreNoRegularFileChangeNothing) {
    auto& f = StartWith({1, 2, 3}, "kept.bin");
    const std::string kept = f.DocumentFileName;
    for (const std::string& name : {(dir.Path() / "missing.bin").string(), dir.Path().string()}) {
        SCOPED_TRACE(name);
        // The result is ignored on purpose: refusing the drag and ignoring the drop both pass, as
        // long as the document stays.
        DropFiles({name});
        EXPECT_EQ(f.DocumentFileName, kept);
        EXPECT_EQ(f.State.FileSize, 3);
        EXPECT_EQ(f.Caption(), "Tessarin - kept.bin");
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(Drop, AsksBeforeDiscardingChangesAndCancelKeepsEverything) {
    auto& f = StartWith({0, 0, 0}, "edited.bin");
    const auto other = dir.Write("other.bin", {0xFF});
    EditByte(f, 0, 0x55);

    dialogs.MessageAnswers = {TMsgResult::Cancel};
    DropFiles({other});
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Save Changes to " + f.DocumentFileName + " ?");
    EXPECT_EQ(f.Caption(), "Tessarin - edited.bin");
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(f.State.Bytes[0], 0x55);

    dialogs.MessageAnswers = {TMsgResult::Yes};
    // The same drop again, now answered Yes: the edit must reach edited.bin on disk before
    // other.bin takes its place.
    DropFiles({other});
    EXPECT_EQ(ReadBytes((dir.Path() / "edited.bin").string()), (std::vector<uint8_t>{0x55, 0, 0}));
    EXPECT_EQ(f.Caption(), "Tessarin - other.bin");
    EXPECT_FALSE(f.Modified());
}

TEST_F(Drop, RefusesDragsWithoutLocalFiles) {
    Start();
    QMimeData mime;
    mime.setText("not a file");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts from a refused event, so an accepted one afterwards could only be the window's doing.
    enter.setAccepted(false);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
}  // namespace tessarin::test
