#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <memory>
#include <thread>

namespace tessarin {

namespace {

QString ToQt(const std::string& s) { return QString::fromStdString(s); }

// Qt's dialogs split a filter's patterns on spaces only; ours are separated by
// semicolons, so the matching is done here and the labels are shown as they stand.
class TPatternProxy : public QSortFilterProxyModel {
public:
    void SetPatterns(const std::vector<std::string>& patterns) {
        patterns_.clear();
        for (const auto& p : patterns)
            patterns_.push_back(QRegularExpression::fromWildcard(ToQt(p), Qt::CaseInsensitive));
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (!fs || fs->isDir(index) || patterns_.empty()) return true;
        const QString name = fs->fileName(index);
        for (const auto& re : patterns_)
            if (re.match(name).hasMatch()) return true;
        return false;
    }

private:
    std::vector<QRegularExpression> patterns_;
};

std::optional<std::string> RunFileDialog(QWidget* owner, const TFileDialogRequest& request, bool save) {
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name may be typed, also one of a file that does not exist; replacing asks nothing.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList labels;
    for (const auto& f : request.Filters) labels << ToQt(f.Label);
    auto* proxy = new TPatternProxy;
    dialog.setProxyModel(proxy);
    dialog.setNameFilters(labels);
    // The dialog's own pattern matching would hide everything for "*.bin;*.a26".
    auto applyFilter = [&dialog, proxy, &request](const QString& label) {
        if (auto* fs = dialog.findChild<QFileSystemModel*>()) fs->setNameFilters({});
        for (const auto& f : request.Filters)
            if (ToQt(f.Label) == label) proxy->SetPatterns(f.Patterns);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyFilter);
    // Choosing a filter leaves the focus in the list of filters; typing a name goes on
    // in the name field, once the list has closed.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog] {
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) name->setFocus();
        });
    });
    if (request.FilterIndex >= 0 && request.FilterIndex < labels.size()) {
        dialog.selectNameFilter(labels[request.FilterIndex]);
        applyFilter(labels[request.FilterIndex]);
    }
    const QString startName = QFile::decodeName(request.FileName.c_str());
    // A relative name counts from the working folder: the dialog opens in the file's
    // own folder with its name, also when the name has a folder part of its own.
    if (!request.FileName.empty()) {
        dialog.selectFile(QFileInfo(startName).absoluteFilePath());
    } else if (!request.Folder.empty()) {
        dialog.setDirectory(QFileInfo(QFile::decodeName(request.Folder.c_str())).absoluteFilePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // A name that is no valid UTF-8 cannot survive the round trip through text: the
    // starting name, left as it was, is given back as the bytes it came as.
    const bool lossy = QFile::encodeName(startName).toStdString() != request.FileName;
    auto absolute = [](const QString& name) { return QDir::cleanPath(QFileInfo(name).absoluteFilePath()); };
    if (lossy && absolute(chosen) == absolute(startName)) return request.FileName;
    return QFile::encodeName(chosen).toStdString();
}

}  // namespace

TMsgResult TQtDialogs::MessageBox(QWidget* owner, const TMessageBoxRequest& request) {
    QMessageBox box(request.Icon == TMsgIcon::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                    ToQt(request.Caption), ToQt(request.Text), QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);  // a file name is shown as it stands, never as markup
    box.setWindowModality(request.ApplicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    if (request.Buttons == TMsgButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        return TMsgResult::Ok;
    }
    const bool cancel = request.Buttons == TMsgButtons::YesNoCancel;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton));
    box.setDefaultButton(request.DefaultButton == TMsgResult::No       ? QMessageBox::No
                         : request.DefaultButton == TMsgResult::Cancel ? QMessageBox::Cancel
                                                                       : QMessageBox::Yes);
    box.setEscapeButton(cancel ? QMessageBox::Cancel : QMessageBox::No);
    box.exec();
    // Closing the box by its frame counts as Cancel, like Escape.
    const auto clicked = box.standardButton(box.clickedButton());
    if (clicked == QMessageBox::Yes) return TMsgResult::Yes;
    if (clicked == QMessageBox::No || !cancel) return TMsgResult::No;
    return TMsgResult::Cancel;
}

std::optional<std::string> TQtDialogs::OpenFile(QWidget* owner, const TFileDialogRequest& request) {
    return RunFileDialog(owner, request, false);
}

std::optional<std::string> TQtDialogs::SaveFile(QWidget* owner, const TFileDialogRequest& request) {
    return RunFileDialog(owner, request, true);
}

std::string TQtDialogs::InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(ToQt(caption));
    dialog.setLabelText(ToQt(prompt));
    dialog.setTextValue(ToQt(defaultText));
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(255);
        edit->selectAll();
    }
    dialog.adjustSize();
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted) return defaultText;
    return dialog.textValue().toStdString();
}

int TQtDialogs::ShowModal(QDialog& dialog) { return dialog.exec(); }

namespace {

// A dialog with OK (the default button) and Cancel under whatever the caller puts in `layout`.
void AddOkCancel(QDialog& dialog, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace

namespace {

// Runs a box's remark work for the text as it stands, one run at a time: a new text
// stops the run before it, and only the latest run's answer reaches the label.
class TRemarkRunner {
public:
    TRemarkRunner(QLabel* label, TRemarkWork work) : label_(label), work_(std::move(work)) {}
    ~TRemarkRunner() { Stop(); }
    TRemarkRunner(const TRemarkRunner&) = delete;
    TRemarkRunner& operator=(const TRemarkRunner&) = delete;

    void Start(std::string text) {
        Stop();
        const uint64_t run = ++*latest_;
        stop_.store(false);
        thread_ = std::thread([this, text = std::move(text), run, latest = latest_, label = label_] {
            const std::string remark = work_(text, stop_);
            if (stop_.load()) return;
            // Queued to the label's thread; dropped if the label is gone by then.
            QMetaObject::invokeMethod(
                label, [label, remark, run, latest] {
                    if (*latest == run) label->setText(QString::fromStdString(remark));
                },
                Qt::QueuedConnection);
        });
    }

private:
    void Stop() {
        if (!thread_.joinable()) return;
        stop_.store(true);
        thread_.join();
    }

    QLabel* label_;
    TRemarkWork work_;
    std::atomic<bool> stop_{false};
    // Read on the label's thread only: the queued answers compare their run with it.
    std::shared_ptr<uint64_t> latest_ = std::make_shared<uint64_t>(0);
    std::thread thread_;
};

// A box of fields: a label and an edit under each prompt, then OK and Cancel. Returns the edits.
std::vector<QLineEdit*> AddFields(QDialog& dialog, QVBoxLayout* layout, const std::vector<std::string>& prompts,
                                  const std::vector<std::string>& defaults) {
    std::vector<QLineEdit*> edits;
    for (size_t i = 0; i < prompts.size(); ++i) {
        auto* label = new QLabel(ToQt(prompts[i]), &dialog);
        auto* edit = new QLineEdit(ToQt(i < defaults.size() ? defaults[i] : std::string()), &dialog);
        edit->setMaxLength(255);
        edit->selectAll();
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        edits.push_back(edit);
    }
    return edits;
}

std::optional<std::vector<std::string>> RunFields(QDialog& dialog, QVBoxLayout* layout,
                                                  const std::vector<QLineEdit*>& edits) {
    AddOkCancel(dialog, layout);
    if (!edits.empty()) edits.front()->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> texts;
    for (auto* edit : edits) texts.push_back(edit->text().toStdString());
    return texts;
}

}  // namespace

std::optional<std::vector<std::string>> TQtDialogs::InputFields(QWidget* owner, const std::string& caption,
                                                                const std::vector<std::string>& prompts,
                                                                const std::vector<std::string>& defaults) {
    QDialog dialog(owner);
    dialog.setWindowTitle(ToQt(caption));
    auto* layout = new QVBoxLayout(&dialog);
    const auto edits = AddFields(dialog, layout, prompts, defaults);
    return RunFields(dialog, layout, edits);
}

std::optional<std::vector<std::string>> TQtDialogs::InputFieldsWithRemark(QWidget* owner, const std::string& caption,
                                                                          const std::vector<std::string>& prompts,
                                                                          const std::vector<std::string>& defaults,
                                                                          const TRemarkWork& remark) {
    QDialog dialog(owner);
    dialog.setWindowTitle(ToQt(caption));
    auto* layout = new QVBoxLayout(&dialog);
    const auto edits = AddFields(dialog, layout, prompts, defaults);
    auto* line = new QLabel(&dialog);
    line->setObjectName("Remark");
    layout->insertWidget(2, line);  // under the first field
    // Made after the dialog, so that its run is stopped before the label goes.
    TRemarkRunner runner(line, remark);
    if (!edits.empty()) {
        QObject::connect(edits.front(), &QLineEdit::textChanged,
                         [&runner](const QString& text) { runner.Start(text.toStdString()); });
        runner.Start(edits.front()->text().toStdString());
    }
    return RunFields(dialog, layout, edits);
}

std::optional<int> TQtDialogs::ChooseOne(QWidget* owner, const std::string& caption, const std::string& prompt,
                                         const std::vector<std::string>& choices, int defaultIndex) {
    QDialog dialog(owner);
    dialog.setWindowTitle(ToQt(caption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(ToQt(prompt), &dialog));
    std::vector<QRadioButton*> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
        auto* button = new QRadioButton(ToQt(choices[i]), &dialog);
        button->setChecked(int(i) == defaultIndex);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    AddOkCancel(dialog, layout);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return int(i);
    return std::nullopt;
}

}  // namespace tessarin
