#pragma once
// The grid widget: the window's client area below the menu bar. It shows the canvas
// and hands the user's input to the form's events in Qt's own terms (Qt::Key,
// pixel positions, wheel notches). Every key the program handles passes through
// event() here: Tab, Backtab, Return and Enter go to the shortcut hook before the
// menu's shortcuts and before Qt's focus handling; other presses go to the key-down
// event.
#include <QWidget>

namespace tessarin {

class TForm;

class TClientArea : public QWidget {
public:
    explicit TClientArea(TForm& form);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TForm& form_;
    int wheelSum_ = 0;
    int horzWheelSum_ = 0;  // towards the right
};

}  // namespace tessarin
