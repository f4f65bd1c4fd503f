#pragma once

#include "toolkit/app/Color.h"
#include "toolkit/skin/SkinElement.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QShortcut;

namespace toolkit {

class SkinCaptionBar;
class SkinData;
class SkinFormFrame;

// The skinned window frame of a form: the form becomes frameless and gets a caption bar with its
// own buttons and a border, drawn with the skin's "form" element. The frame sits in the form's
// contents margins, so the form's layout keeps the size it had and the window grows around it.
// Children placed by hand (no top-level layout) are moved by the frame's size instead.
//
// The caption shows the form's window title. Dragging it moves the window; a double click
// maximises or restores. Alt+Space or a right click opens the system menu.
class SkinForm : public QObject {
    Q_OBJECT

public:
    enum BorderIcon {
        SystemMenu = 0x1,
        Minimize = 0x2,
        Maximize = 0x4,
        RollUp = 0x8,
    };
    Q_DECLARE_FLAGS(BorderIcons, BorderIcon)
    Q_FLAG(BorderIcons)

    // Parented to the form; lives as long as it.
    explicit SkinForm(QWidget* form);
    ~SkinForm() override;

    QWidget* form() const { return m_form; }

    SkinData* skinData() const;
    void setSkinData(SkinData* data);
    // The frame's element: the skin's "form" section, or the built-in one.
    SkinElement skinElement() const;

    QFont captionFont() const;
    void setCaptionFont(const QFont& font);
    // The window icon on the system menu button (when the form has one).
    bool showIcon() const { return m_showIcon; }
    void setShowIcon(bool show);
    TColor inactiveCaptionTextColor() const { return m_inactiveCaptionText; }
    // Replaces the skin's colour for the caption text of an inactive window.
    void setInactiveCaptionTextColor(TColor color);
    QColor captionTextColor(bool active) const;

    // The close button is always there.
    BorderIcons borderIcons() const { return m_borderIcons; }
    void setBorderIcons(BorderIcons icons);

    // The caption strip's height, top border included; a rolled-up window is this high.
    int captionHeight() const { return m_frameMargins.top(); }
    int borderWidth() const { return m_frameMargins.left(); }

    bool isRolledUp() const { return m_rolledUp; }
    // Folds the window to its caption bar; the contents are hidden meanwhile.
    void rollUp();
    // Unfolds it to the size it had (at the place it is now).
    void rollDown();
    void toggleRolledUp();
    void toggleMaximized();
    void restore();
    void minimize();
    // form()->close(): a dialog rejects.
    void close();
    void showSystemMenu();

Q_SIGNALS:
    void rolledUpChanged(bool rolledUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMetrics();
    void placeChildren();
    void refresh();

    QWidget* m_form;
    QPointer<SkinData> m_data;
    QPointer<SkinCaptionBar> m_caption;
    QPointer<SkinFormFrame> m_frame;
    QPointer<QShortcut> m_menuShortcut;

    QFont m_captionFont;
    bool m_hasCaptionFont = false;
    bool m_showIcon = true;
    TColor m_inactiveCaptionText = 0;
    bool m_hasInactiveCaptionText = false;
    BorderIcons m_borderIcons = BorderIcons(SystemMenu | Minimize | Maximize);

    QMargins m_baseMargins;
    QMargins m_frameMargins;

    bool m_rolledUp = false;
    QRect m_savedGeometry;
    QSize m_savedMinimum;
    QSize m_savedMaximum;
    QList<QPointer<QWidget>> m_hidden;
    QPointer<QWidget> m_savedFocus;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SkinForm::BorderIcons)

} // namespace toolkit
