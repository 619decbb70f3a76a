/*
 * Puts the item's own check and enabled state in charge of a QAction, which would otherwise change
 * them by itself. A trigger first restores the check marks, then goes through Click, which runs
 * OnClick under the application's Guard. A hidden item's key takes a second way to the same Click,
 * through a QShortcut on the window.
 */
#include "platform/MenuItem.h"

#include <QAction>
#include <QActionGroup>
#include <QShortcut>
#include <QWidget>

#include "platform/Application.h"

namespace tessarin {

TMenuItem::TMenuItem(TApplication& app, QWidget* window, std::string name, const std::string& caption,
                     QKeySequence shortcut)
    : app_(app), window_(window), name_(std::move(name)), action_(new QAction(QString::fromStdString(caption), window)) {
    action_->setObjectName(QString::fromStdString(name_));
    action_->setShortcut(shortcut);
    action_->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // Qt flips a checkable action before it reports the trigger; the item's own
        // state is the one that counts.
        ShowCheckState();
        // Checking this action made Qt's group uncheck the one marked before, so each member needs
        // its mark restored. This precedes Click, so that marks set by the handler stay.
        if (group_)
            for (auto* item : group_->Items) item->ShowCheckState();
        Click();
    });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::ShowCheckState() {
    if (action_->isChecked() != checked_) action_->setChecked(checked_);
}

std::string TMenuItem::Caption() const { return action_->text().toStdString(); }
void TMenuItem::SetCaption(const std::string& caption) { action_->setText(QString::fromStdString(caption)); }

void TMenuItem::SetCheckable() { action_->setCheckable(true); }

void TMenuItem::SetChecked(bool checked) {
    if (checked && !action_->isCheckable()) action_->setCheckable(true);
    checked_ = checked;
    // Only checking reaches the other items. The nested calls pass false and so go no deeper, and
    // unchecking an item may leave its group with none checked.
    if (checked && group_)
        for (auto* item : group_->Items)
            if (item != this) item->SetChecked(false);
    ShowCheckState();
}

bool TMenuItem::Enabled() const { return enabled_; }

void TMenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    action_->setEnabled(enabled);
    if (hiddenShortcut_) hiddenShortcut_->setEnabled(enabled && !action_->isVisible());
}

bool TMenuItem::Visible() const { return action_->isVisible(); }

void TMenuItem::SetVisible(bool visible) {
    action_->setVisible(visible);
    // Qt drops the shortcut of a hidden action; a window shortcut keeps it alive.
    if (!visible && !action_->shortcut().isEmpty() && !hiddenShortcut_) {
        // Made at the first hiding and kept for later ones, with the key the action has at that
        // moment.
        hiddenShortcut_ = new QShortcut(action_->shortcut(), window_);
        hiddenShortcut_->setContext(Qt::WindowShortcut);
        QObject::connect(hiddenShortcut_, &QShortcut::activated, action_, [this] { Click(); });
    }
    // Live only while the item is hidden: two live shortcuts on one key are ambiguous to Qt, and
    // neither would fire.
    if (hiddenShortcut_) hiddenShortcut_->setEnabled(!visible && enabled_);
    if (visible) action_->setEnabled(enabled_);
}

// Call once per item, as each call appends to Items. The group must outlive its items' use of it;
// its first item creates the QActionGroup.
void TMenuItem::SetRadioGroup(TRadioGroup* group) {
    group_ = group;
    group->Items.push_back(this);
    action_->setCheckable(true);
    if (!group->Actions) {
        group->Actions = new QActionGroup(window_);
        // Drawn as radio items; the exclusion itself is ours.
        group->Actions->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    group->Actions->addAction(action_);
}

// Tests the item's own flag, not the action's, which Qt clears while the item is hidden.
void TMenuItem::Click() {
    if (!Enabled()) return;
    if (OnClick) app_.Guard([this] { OnClick(*this); });
}

}  // namespace tessarin
