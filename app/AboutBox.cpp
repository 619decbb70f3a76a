/*
 * Builds a fixed-size dialog whose labels and button are child widgets at set pixel positions,
 * paints the icon straight onto it at every repaint, and shows it modally from a menu handler.
 */
#include "app/AboutBox.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/MainWindow.h"

namespace tessarin {

namespace {
// The box is the label's parent and deletes it, so callers use the returned pointer only to adjust
// the label.
QLabel* AddLabel(QDialog* box, const QString& text, QRect bounds, int pixelSize) {
    auto* label = new QLabel(text, box);
    label->setFont(SansSerifFont(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(bounds);
    return label;
}
}  // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), icon_(":/icons/tessarin-32.png") {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(210, 137);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    AddLabel(this, "Tessarin", {54, 11, 125, 24}, 19)->setObjectName("ProductName");
    AddLabel(this, "Version 1.04", {54, 36, 125, 13}, 12)->setObjectName("VersionLabel");
    auto* copyright = AddLabel(this, QString::fromUtf8("\u00A9 2026 Tessarin authors"), {34, 81, 143, 13}, 12);
    copyright->setObjectName("Copyright");
    copyright->adjustSize();  // sized to its text, from its place at the left
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    ok->setGeometry(58, 103, 90, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Centred over the main window.
    if (owner) move(owner->geometry().center() - rect().center());
}

void TAboutBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The base class paints first, so the icon lies on top of its drawing.
    QPainter p(this);
    p.drawPixmap(18, 12, icon_);
}

void TForm1::About1Click(TMenuItem&) {
    // Lives on the stack: its destructor takes it out of the owner's children, so it is not
    // deleted twice.
    TAboutBox box(this);
    Application().Dialogs().ShowModal(box);
}

}  // namespace tessarin
