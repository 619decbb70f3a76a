#pragma once
// A scroll bar of the window: the plain rules of TScrollBarModel shown by a Qt
// scroll bar widget, which turns the user's gestures into targets for the model.
// The vertical bar moves through rows, the horizontal one across the picture; both
// follow the same rules, the model's Line and Page gestures going down or right.
#include <QScrollBar>
#include <functional>

#include "platform/ScrollBarModel.h"

namespace tessarin {

class TScrollBarView : public QScrollBar {
public:
    TScrollBarView(TScrollBarModel& model, Qt::Orientation orientation, QWidget* parent);
    // Redraws the widget from the model.
    void Follow();
    // Runs the model's change event under the application's error handler.
    std::function<void(const std::function<void()>&)> Guard;

protected:
    void wheelEvent(QWheelEvent* event) override;  // the window's wheel handling takes it

private:
    void OnAction(int action);
    // The model's positions as the widget's values and back: the same up to 2^30, scaled
    // beyond (a file of 16 GiB has a position for each byte).
    int ToWidget(int64_t position) const;
    int64_t FromWidget(int value) const;
    void RunGuarded(const std::function<void()>& fn) { Guard ? Guard(fn) : fn(); }
    TScrollBarModel& model_;
    bool following_ = false;
};

}  // namespace tessarin
