#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QHash>
#include <QString>
#include <QStringList>

namespace toolkit {

// What a skinned control paints with: one section of the skin description. Each key of the
// section sets the member of the same name (CaptionFace -> captionFace); members a section leaves
// out keep the built-in value for that element. Each control uses the members it needs.
struct SkinElement {
    QString name;

    // Fills, top to bottom.
    QGradientStops face;
    QGradientStops hoverFace;
    QGradientStops downFace;
    QGradientStops disabledFace;
    QGradientStops readOnlyFace;

    QColor border;
    QColor hoverBorder;
    QColor focusBorder;
    QColor disabledBorder;
    QColor focusRing;
    QColor light;  // bevel highlight
    QColor shadow; // bevel shade, separators
    QColor text;
    QColor disabledText;
    QColor selectionBack;
    QColor selectionText;
    QColor glyph;

    // A small button inside the control, and the caption buttons.
    QGradientStops buttonFace;
    QGradientStops buttonHoverFace;
    QGradientStops buttonDownFace;
    int buttonWidth = 0;
    int radius = 0;

    // Window frame.
    QGradientStops captionFace;
    QGradientStops inactiveCaptionFace;
    QGradientStops closeHoverFace;
    QGradientStops closeDownFace;
    QColor captionText;
    QColor inactiveCaptionText;
    QColor frame;
    QColor inactiveFrame;
    QColor outline;
    QColor inactiveOutline;
    int captionHeight = 0;
    int borderWidth = 0;

    // Message box.
    QGradientStops buttonBarFace;
    QColor warningColor;
    QColor errorColor;
    QColor informationColor;
    QColor confirmationColor;

    // Font: Font, FontHeight, FontBold. No families means the control keeps its own font.
    QStringList fontFamilies;
    int fontHeight = 0;
    bool fontBold = false;
    bool hasFont() const { return !fontFamilies.isEmpty(); }
    QFont font() const;

    // Every key of the section as written (lower-case key), known to this struct or not.
    QHash<QString, QString> values;
    QString value(const QString& key) const;

    // Sets the member that key names from its text. False (member unchanged) when the key is
    // unknown or the text does not parse; the raw text is kept in values either way.
    bool set(const QString& key, const QString& text);

    // The look without a skin, from the application palette: "form", "panel", "edit",
    // "buttonedit", "button", "stdlabel", "message"; any other name gets the panel's values.
    static SkinElement builtIn(const QString& name);

    // "#RRGGBB", "#AARRGGBB", "$BBGGRR" (system colours as $FF0000xx). Invalid gives an invalid
    // colour.
    static QColor parseColor(QStringView text);
    // "c1, c2, ..." spread evenly, or "pos:c, ..." with positions 0..1. Empty on any error.
    static QGradientStops parseFill(QStringView text);
};

} // namespace toolkit
