#pragma once
#include <QDialog>
#include <QPixmap>

namespace tessarin {

// The About box: product name, version, copyright and the application's icon.
class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* owner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap icon_;
};

}  // namespace tessarin
