#include "platform/MenuBar.h"

#include <QEvent>
#include <QStyle>
#include <algorithm>

namespace tessarin {

namespace {
// A further line of the bar. Alt alone walks the first line's titles: the further lines
// leave that key to it, or every line would take the keyboard at once.
class TMenuLine : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease: return false;
            default: return QMenuBar::eventFilter(watched, event);
        }
    }
};
}  // namespace

TMenuBar::TMenuBar(QWidget* parent) : QMenuBar(parent) { setObjectName("MenuBar"); }

void TMenuBar::AddTitle(QAction* title) {
    titles_.append(title);
    lineOfTitle_.push_back(0);
    addAction(title);
    Distribute();
}

QMenuBar* TMenuBar::Line(int index) const {
    return index == 0 ? const_cast<TMenuBar*>(this) : moreLines_[size_t(index - 1)];
}

QMenuBar* TMenuBar::LineOf(const QAction* title) const {
    const auto i = titles_.indexOf(title);
    return i < 0 ? nullptr : Line(lineOfTitle_[size_t(i)]);
}

int TMenuBar::LineCount() const { return 1 + int(moreLines_.size()); }

int TMenuBar::TitleWidth(const QAction* title) const {
    // The width Qt gives the title on whichever line shows it: every line has this
    // bar's style and font.
    const QMenuBar* line = LineOf(title);
    return line ? line->actionGeometry(const_cast<QAction*>(title)).width() : 0;
}

// The positions Qt's bar gives its titles.
int TMenuBar::LineStart() const {
    const QStyle* s = style();
    return s->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this) +
           s->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this) +
           s->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
}

int TMenuBar::LineEndMargin() const {
    const QStyle* s = style();
    return s->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this) +
           s->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this);
}

int TMenuBar::NarrowestWidth() const {
    int widest = 0;
    for (const QAction* title : titles_) widest = std::max(widest, TitleWidth(title));
    return LineStart() + widest + LineEndMargin();
}

std::vector<int> TMenuBar::LinesAt(int width) const {
    // A title that would reach past the right margin starts the next line.
    const int spacing = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
    const int start = LineStart(), end = width - LineEndMargin();
    std::vector<int> lines;
    int line = 0, x = start;
    bool lineEmpty = true;
    for (const QAction* title : titles_) {
        const int w = TitleWidth(title);
        if (w > 0) {
            if (!lineEmpty && x + w > end) {
                ++line;
                x = start;
            }
            x += w + spacing;
            lineEmpty = false;
        }
        lines.push_back(line);
    }
    return lines;
}

int TMenuBar::LineHeight() const { return QMenuBar::heightForWidth(width()); }

int TMenuBar::heightForWidth(int width) const {
    // The bar spans its window, which may be narrower than it can be: layouts ask for
    // the window's smallest size with widths it never takes.
    const auto lines = LinesAt(std::max(width, window()->minimumWidth()));
    return LineHeight() * (lines.empty() ? 1 : lines.back() + 1);
}

void TMenuBar::Distribute() {
    const auto lines = LinesAt(width());
    const int count = lines.empty() ? 1 : lines.back() + 1;
    if (lines != lineOfTitle_) {
        while (LineCount() < count) moreLines_.push_back(new TMenuLine(this));
        for (size_t i = 0; i < size_t(titles_.size()); ++i) {
            if (lines[i] == lineOfTitle_[i]) continue;
            // Before the first later title already on the new line, so the order holds.
            QAction* before = nullptr;
            for (size_t j = i + 1; j < size_t(titles_.size()) && !before; ++j)
                if (lineOfTitle_[j] == lines[i]) before = titles_[j];
            Line(lineOfTitle_[i])->removeAction(titles_[i]);
            Line(lines[i])->insertAction(before, titles_[i]);
            lineOfTitle_[i] = lines[i];
        }
        while (LineCount() > count) {
            moreLines_.back()->hide();
            moreLines_.back()->deleteLater();
            moreLines_.pop_back();
        }
        updateGeometry();
    }
    const int height = LineHeight();
    for (size_t k = 0; k < moreLines_.size(); ++k) {
        moreLines_[k]->setGeometry(0, int(k + 1) * height, width(), height);
        moreLines_[k]->show();
    }
}

bool TMenuBar::eventFilter(QObject* watched, QEvent* event) {
    // Alt held while the wheel turns scrolls the grid: letting Alt go then must not take
    // the keyboard into the menu bar, just as it does not after a click.
    if (event->type() == QEvent::Wheel) {
        QEvent cancel(QEvent::ActivationChange);
        QMenuBar::eventFilter(watched, &cancel);
    }
    return QMenuBar::eventFilter(watched, event);
}

void TMenuBar::resizeEvent(QResizeEvent* event) {
    QMenuBar::resizeEvent(event);
    Distribute();
}

void TMenuBar::changeEvent(QEvent* event) {
    QMenuBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        Distribute();
        updateGeometry();
    }
}

}  // namespace tessarin
