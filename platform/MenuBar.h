#pragma once
// A menu bar that wraps: titles that do not fit on one line go on further lines below
// it, so every menu stays within reach of the mouse at any window width, where Qt's
// own bar would hide the last titles behind a "»" button. The first line is this bar
// itself; each further line is a bar of its own inside it. The window's layout asks
// heightForWidth and puts the client area below the last line.
#include <QList>
#include <QMenuBar>
#include <vector>

namespace tessarin {

class TMenuBar : public QMenuBar {
public:
    explicit TMenuBar(QWidget* parent = nullptr);

    // Adds a title (a menu's action or an item of the bar itself) after the others.
    void AddTitle(QAction* title);
    // Every title in order, on whichever line it is.
    const QList<QAction*>& Titles() const { return titles_; }
    // The bar that shows a title: this one for the first line, another for each further line.
    QMenuBar* LineOf(const QAction* title) const;
    int LineCount() const;
    // The narrowest bar on which the widest title still shows whole, alone on its line.
    int NarrowestWidth() const;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The line of each title when the bar is `width` pixels wide.
    std::vector<int> LinesAt(int width) const;
    int TitleWidth(const QAction* title) const;
    // Where a line's titles start and how far short of the bar's width they must end.
    int LineStart() const;
    int LineEndMargin() const;
    int LineHeight() const;
    QMenuBar* Line(int index) const;
    // Moves the titles to the lines the current width gives them.
    void Distribute();

    QList<QAction*> titles_;
    std::vector<int> lineOfTitle_;
    std::vector<QMenuBar*> moreLines_;  // the second line and on
};

}  // namespace tessarin
