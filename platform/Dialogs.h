#pragma once
// Every dialog the program shows goes through this interface: the program passes
// real Qt dialogs, tests pass scripted answers, so no test ever waits on a modal window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace tessarin {

enum class TMsgButtons { Ok, YesNoCancel, YesNo };
enum class TMsgIcon { Stop, Warning };
enum class TMsgResult { Ok, Yes, No, Cancel };

struct TMessageBoxRequest {
    std::string Text;
    std::string Caption;
    TMsgButtons Buttons = TMsgButtons::Ok;
    TMsgIcon Icon = TMsgIcon::Stop;
    TMsgResult DefaultButton = TMsgResult::Ok;
    bool ApplicationModal = false;  // modal to every window, not only the owner
};

// A box modal to its owner, from what every box has; the default button is the
// one Enter presses.
inline TMessageBoxRequest MessageBoxRequest(std::string text, std::string caption, TMsgButtons buttons, TMsgIcon icon,
                                            TMsgResult defaultButton = TMsgResult::Ok) {
    return {std::move(text), std::move(caption), buttons, icon, defaultButton};
}

struct TFileFilter {
    std::string Label;                  // shown as it stands, e.g. "Binary files (*.bin;*.a26)"
    std::vector<std::string> Patterns;  // e.g. {"*.bin", "*.a26"}
};

struct TFileDialogRequest {
    std::vector<TFileFilter> Filters;
    int FilterIndex = 0;
    std::string FileName;  // starting name, in its own folder; empty leaves the name field empty
    std::string Folder;    // starting folder when FileName is empty; empty: the working folder
};

// The work behind a box's remark line: given the text as typed, the line to show
// under the field. It runs on a thread of its own, so that typing never waits for it;
// `stop` is raised once its answer is wanted no more (the text changed again, or the
// box closed), and it should then return soon. It must not touch any window.
using TRemarkWork = std::function<std::string(const std::string& text, const std::atomic<bool>& stop)>;

// Long work behind a progress bar: it runs on a thread of its own, calls `report`
// now and then with the bytes done of the total, and returns soon once `stop` is
// raised (Cancel, Escape). It must not touch any window.
using TProgressReport = std::function<void(int64_t done, int64_t total)>;
using TProgressWork = std::function<void(const TProgressReport& report, const std::atomic<bool>& stop)>;

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Runs `work` and waits for it, with the window kept painted; a box with the text, a
    // progress bar and Cancel shows when it takes longer than about a second. Returns
    // false when the user cancelled (the work saw `stop` raised). An exception the work
    // throws is thrown here, on the caller's thread. Test doubles may run it in place.
    virtual bool RunWithProgress(QWidget* owner, const std::string& caption, const std::string& text,
                                 const TProgressWork& work);
    // Closing the box or pressing Escape gives Cancel (No for Yes and No, Ok for OK only).
    virtual TMsgResult MessageBox(QWidget* owner, const TMessageBoxRequest& request) = 0;
    // The chosen name exactly as typed or picked, or nothing when cancelled.
    virtual std::optional<std::string> OpenFile(QWidget* owner, const TFileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFile(QWidget* owner, const TFileDialogRequest& request) = 0;
    // The field's text on OK, the default text otherwise. At most 255 characters.
    virtual std::string InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) = 0;
    // Shows one of the program's own forms modally and returns its result.
    virtual int ShowModal(QDialog& dialog) = 0;
    // A box of several edit fields, one under each prompt, each starting with its
    // default text (as many defaults as prompts). The fields' texts on OK, nothing on
    // Cancel. At most 255 characters a field.
    virtual std::optional<std::vector<std::string>> InputFields(QWidget* owner, const std::string& caption,
                                                                const std::vector<std::string>& prompts,
                                                                const std::vector<std::string>& defaults) = 0;
    // InputFields with a line under the first field that `remark` fills as the user
    // types; a box that shows no remark may take this as plain InputFields.
    virtual std::optional<std::vector<std::string>> InputFieldsWithRemark(QWidget* owner, const std::string& caption,
                                                                          const std::vector<std::string>& prompts,
                                                                          const std::vector<std::string>& defaults,
                                                                          const TRemarkWork&) {
        return InputFields(owner, caption, prompts, defaults);
    }
    // A box with one radio button per choice under a prompt, `defaultIndex` chosen at
    // first. The index chosen on OK, nothing on Cancel.
    virtual std::optional<int> ChooseOne(QWidget* owner, const std::string& caption, const std::string& prompt,
                                         const std::vector<std::string>& choices, int defaultIndex) = 0;
};

// The real dialogs.
class TQtDialogs : public TDialogs {
public:
    TMsgResult MessageBox(QWidget* owner, const TMessageBoxRequest& request) override;
    std::optional<std::string> OpenFile(QWidget* owner, const TFileDialogRequest& request) override;
    std::optional<std::string> SaveFile(QWidget* owner, const TFileDialogRequest& request) override;
    std::string InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;
    int ShowModal(QDialog& dialog) override;
    std::optional<std::vector<std::string>> InputFields(QWidget* owner, const std::string& caption,
                                                        const std::vector<std::string>& prompts,
                                                        const std::vector<std::string>& defaults) override;
    std::optional<std::vector<std::string>> InputFieldsWithRemark(QWidget* owner, const std::string& caption,
                                                                  const std::vector<std::string>& prompts,
                                                                  const std::vector<std::string>& defaults,
                                                                  const TRemarkWork& remark) override;
    std::optional<int> ChooseOne(QWidget* owner, const std::string& caption, const std::string& prompt,
                                 const std::vector<std::string>& choices, int defaultIndex) override;
    bool RunWithProgress(QWidget* owner, const std::string& caption, const std::string& text,
                         const TProgressWork& work) override;
};

}  // namespace tessarin
