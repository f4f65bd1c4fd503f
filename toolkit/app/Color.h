#pragma once

#include <QColor>
#include <cstdint>

namespace toolkit {

// Colours as the forms were designed with them: red in the low byte, then green, then blue.
// A high byte of 0xFF names a system colour instead (its index in the low byte).
using TColor = std::uint32_t;

namespace colors {
constexpr TColor Blue = 0x00FF0000;
constexpr TColor Red = 0x000000FF;
constexpr TColor White = 0x00FFFFFF;
constexpr TColor Aqua = 0x00FFFF00;
constexpr TColor LightYellow = 0x0080FFFF;
constexpr TColor ButtonFace = 0xFF00000F;
constexpr TColor ButtonShadow = 0xFF000010;
constexpr TColor WindowText = 0xFF000008;
constexpr TColor Window = 0xFF000005;
constexpr TColor Highlight = 0xFF00000D;
constexpr TColor HighlightText = 0xFF00000E;
} // namespace colors

// Resolves system colours through the application palette.
QColor toQColor(TColor c);

} // namespace toolkit
