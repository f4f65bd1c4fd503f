#pragma once

#include "toolkit/skin/SkinCaptionButton.h"

#include <QPoint>
#include <QWidget>

class QAction;
class QMenu;

namespace toolkit {

class SkinForm;

// The caption strip of a SkinForm: title, caption buttons, system menu, moving by dragging.
class SkinCaptionBar : public QWidget {
    Q_OBJECT

public:
    SkinCaptionBar(SkinForm* skinForm, QWidget* form);
    ~SkinCaptionBar() override;

    QString text() const { return m_text; }
    void setText(const QString& text);

    // Shows the buttons the border icons ask for, with glyphs for the window's state.
    void updateButtons();
    QMenu* systemMenu() const { return m_menu; }
    void showSystemMenu(const QPoint& globalPos);
    // Below the system menu button (or the caption's left end).
    void showSystemMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    SkinCaptionButton* addButton(SkinCaptionButton::Glyph glyph, const QString& objectName);
    void placeButtons();
    void updateMenu();
    QRect textRect() const;

    SkinForm* m_skinForm;
    SkinCaptionButton* m_systemMenuButton;
    SkinCaptionButton* m_rollUpButton;
    SkinCaptionButton* m_minimizeButton;
    SkinCaptionButton* m_maximizeButton;
    SkinCaptionButton* m_closeButton;
    QMenu* m_menu;
    QAction* m_restoreAction;
    QAction* m_minimizeAction;
    QAction* m_maximizeAction;
    QAction* m_rollUpAction;
    QAction* m_closeAction;
    QString m_text;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace toolkit
