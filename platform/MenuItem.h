#pragma once
// A menu item: caption, shortcut, check mark, radio group, enabled, visible, tag
// and click, over a QAction. The item keeps its own check mark: a click does not
// flip it, the handler decides, and a radio item unchecks the others of its group
// only when it is checked itself. A disabled item does nothing, by click or shortcut.
#include <QKeySequence>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QShortcut;
class QWidget;

namespace tessarin {

class TApplication;
class TMenuItem;

// The radio items of one submenu.
struct TRadioGroup {
    std::vector<TMenuItem*> Items;
    QActionGroup* Actions = nullptr;
};

class TMenuItem {
public:
    TMenuItem(TApplication& app, QWidget* window, std::string name, const std::string& caption,
              QKeySequence shortcut = {});
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    const std::string& Name() const { return name_; }
    QAction* Action() const { return action_; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    int Tag = 0;
    std::function<void(TMenuItem& sender)> OnClick;

    // Shows a check box; radio items get theirs from their group.
    void SetCheckable();
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    // An invisible item keeps its shortcut.
    void SetVisible(bool visible);
    void SetRadioGroup(TRadioGroup* group);

    // What the user's click or shortcut does: the handler runs under the
    // application's error handler, and nothing happens while disabled.
    void Click();

private:
    void ShowCheckState();

    TApplication& app_;
    QWidget* window_;
    std::string name_;
    QAction* action_;
    QShortcut* hiddenShortcut_ = nullptr;
    TRadioGroup* group_ = nullptr;
    bool checked_ = false;
    bool enabled_ = true;  // Qt disables hidden actions; the item keeps its own state
};

}  // namespace tessarin
