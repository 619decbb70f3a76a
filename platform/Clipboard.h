#pragma once
// The clipboard, behind an interface: the program passes the system's clipboard,
// tests may pass one of their own.
#include <QImage>
#include <optional>
#include <string>

namespace tessarin {

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // Replaces the clipboard's content with this text and this picture, offered together
    // so that each program takes the form it reads.
    virtual void SetTextAndImage(const std::string& text, const QImage& image) = 0;
    // The clipboard's text as UTF-8, or nothing when it holds no text.
    virtual std::optional<std::string> Text() const = 0;
};

// The windowing system's clipboard.
class TSystemClipboard : public TClipboard {
public:
    void SetTextAndImage(const std::string& text, const QImage& image) override;
    std::optional<std::string> Text() const override;
};

TClipboard& SystemClipboard();

}  // namespace tessarin
