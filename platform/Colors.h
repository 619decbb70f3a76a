#pragma once
// The named colours the program paints with. All but clRed follow the desktop's
// colour scheme through the window's palette.
#include <QPalette>
#include <QRgb>

namespace tessarin {

enum class TColor { clBtnFace, clWindow, clWindowText, clInfoBk, clRed, clHighlight, clBtnShadow };

inline QRgb ResolveColor(TColor c, const QPalette& palette) {
    switch (c) {
        case TColor::clBtnFace: return palette.color(QPalette::Window).rgb();
        case TColor::clWindow: return palette.color(QPalette::Base).rgb();
        case TColor::clWindowText: return palette.color(QPalette::Text).rgb();
        case TColor::clInfoBk: return palette.color(QPalette::ToolTipBase).rgb();
        case TColor::clRed: return qRgb(255, 0, 0);
        case TColor::clHighlight: return palette.color(QPalette::Highlight).rgb();
        case TColor::clBtnShadow: return palette.color(QPalette::Mid).rgb();
    }
    return 0;
}

}  // namespace tessarin
