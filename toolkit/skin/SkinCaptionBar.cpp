#include "toolkit/skin/SkinCaptionBar.h"

#include "toolkit/app/Accessibility.h"
#include "toolkit/app/Guard.h"
#include "toolkit/skin/SkinForm.h"
#include "toolkit/skin/SkinPaint.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace toolkit {

namespace {
constexpr int buttonGap = 2;
}

SkinCaptionBar::SkinCaptionBar(SkinForm* skinForm, QWidget* form)
    : QWidget(form), m_skinForm(skinForm)
{
    using Glyph = SkinCaptionButton::Glyph;
    setObjectName(QStringLiteral("captionBar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The buttons a form does not have are hidden, and not there for assistive tools either.
    accessibility::showShownChildrenOnly(this, QAccessible::Client);

    m_systemMenuButton = addButton(Glyph::SystemMenu, QStringLiteral("captionSystemMenu"));
    m_rollUpButton = addButton(Glyph::RollUp, QStringLiteral("captionRollUp"));
    m_minimizeButton = addButton(Glyph::Minimize, QStringLiteral("captionMinimize"));
    m_maximizeButton = addButton(Glyph::Maximize, QStringLiteral("captionMaximize"));
    m_closeButton = addButton(Glyph::Close, QStringLiteral("captionClose"));
    m_systemMenuButton->setAccessibleName(QStringLiteral("系統功能表"));
    m_systemMenuButton->setToolTip(QStringLiteral("系統功能表 (Alt+空白鍵)"));
    m_minimizeButton->setAccessibleName(QStringLiteral("最小化"));
    m_minimizeButton->setToolTip(QStringLiteral("最小化"));
    m_closeButton->setAccessibleName(QStringLiteral("關閉"));
    m_closeButton->setToolTip(QStringLiteral("關閉"));

    // Each handler runs through the guard: the form's own close or state handlers may throw.
    QWidget* context = form;
    connect(m_systemMenuButton, &QAbstractButton::clicked, this,
            [this, context] { guard(context, [this] { showSystemMenu(); }); });
    connect(m_rollUpButton, &QAbstractButton::clicked, this,
            [this, context] { guard(context, [this] { m_skinForm->toggleRolledUp(); }); });
    connect(m_minimizeButton, &QAbstractButton::clicked, this,
            [this, context] { guard(context, [this] { m_skinForm->minimize(); }); });
    connect(m_maximizeButton, &QAbstractButton::clicked, this,
            [this, context] { guard(context, [this] { m_skinForm->toggleMaximized(); }); });
    connect(m_closeButton, &QAbstractButton::clicked, this,
            [this, context] { guard(context, [this] { m_skinForm->close(); }); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("systemMenu"));
    const auto addAction = [this, context](const QString& text, const QString& name, auto handler) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [context, handler] { guard(context, handler); });
        return a;
    };
    m_restoreAction = addAction(QStringLiteral("還原(&R)"), QStringLiteral("menuRestore"),
                                [this] { m_skinForm->restore(); });
    m_minimizeAction = addAction(QStringLiteral("最小化(&N)"), QStringLiteral("menuMinimize"),
                                 [this] { m_skinForm->minimize(); });
    m_maximizeAction = addAction(QStringLiteral("最大化(&X)"), QStringLiteral("menuMaximize"),
                                 [this] { m_skinForm->toggleMaximized(); });
    m_rollUpAction = addAction(QStringLiteral("捲起(&U)"), QStringLiteral("menuRollUp"),
                               [this] { m_skinForm->toggleRolledUp(); });
    m_menu->addSeparator();
    m_closeAction = addAction(QStringLiteral("關閉(&C)"), QStringLiteral("menuClose"),
                              [this] { m_skinForm->close(); });
    connect(m_menu, &QMenu::aboutToShow, this, &SkinCaptionBar::updateMenu);

    updateButtons();
}

// The buttons and the menu are child objects, so Qt deletes them with the bar.
SkinCaptionBar::~SkinCaptionBar() = default;

SkinCaptionButton* SkinCaptionBar::addButton(SkinCaptionButton::Glyph glyph, const QString& objectName)
{
    auto* b = new SkinCaptionButton(m_skinForm, glyph, this);
    b->setObjectName(objectName);
    return b;
}

void SkinCaptionBar::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    update();
}

void SkinCaptionBar::updateButtons()
{
    using Glyph = SkinCaptionButton::Glyph;
    const SkinForm::BorderIcons icons = m_skinForm->borderIcons();
    const bool maximized = window()->isMaximized();
    const bool rolledUp = m_skinForm->isRolledUp();

    // No test covers the close button: none of the border icons takes it away.
    m_systemMenuButton->setVisible(icons & SkinForm::SystemMenu);
    m_rollUpButton->setVisible(icons & SkinForm::RollUp);
    m_minimizeButton->setVisible(icons & SkinForm::Minimize);
    m_maximizeButton->setVisible(icons & SkinForm::Maximize);

    m_maximizeButton->setGlyph(maximized ? Glyph::Restore : Glyph::Maximize);
    const QString maxText = maximized ? QStringLiteral("還原") : QStringLiteral("最大化");
    m_maximizeButton->setAccessibleName(maxText);
    m_maximizeButton->setToolTip(maxText);
    m_rollUpButton->setGlyph(rolledUp ? Glyph::RollDown : Glyph::RollUp);
    const QString rollText = rolledUp ? QStringLiteral("展開") : QStringLiteral("捲起");
    m_rollUpButton->setAccessibleName(rollText);
    m_rollUpButton->setToolTip(rollText);

    // Visibility has to be settled first, because placeButtons() gives hidden buttons no slot.
    placeButtons();
    update();
}

// Lays the buttons out from the right edge. With width 400, height 28 and border 4, each is 24 by
// 18 at y 6: close takes columns 372 to 395 and the next shown one 346 to 369, two columns apart.
void SkinCaptionBar::placeButtons()
{
    const int h = height();
    const int border = m_skinForm->borderWidth();
    const int bh = qMax(12, h - 2 * border - 2);
    const int bw = bh + 6;
    const int top = (h - bh) / 2 + 1;

    int right = width() - border - 1;
    for (SkinCaptionButton* b : {m_closeButton, m_maximizeButton, m_minimizeButton, m_rollUpButton}) {
        // isHidden() rather than isVisible(): before the window is first shown no child counts as
        // visible, yet the layout is already needed.
        if (b->isHidden())
            continue;
        b->setGeometry(right - bw + 1, top, bw, bh);
        right -= bw + buttonGap;
    }
    m_systemMenuButton->setGeometry(border + 1, top, bh + 2, bh);
}

// In the example of placeButtons(), with only the system menu and close buttons shown, the menu
// button ends at column 24 and close starts at 372, so the title gets columns 30 to 366. Several
// buttons on a narrow bar can bring the width to zero or below, and paintEvent() then draws no
// title.
QRect SkinCaptionBar::textRect() const
{
    int left = m_skinForm->borderWidth() + 6;
    if (!m_systemMenuButton->isHidden())
        left = m_systemMenuButton->geometry().right() + 6;
    int right = width() - m_skinForm->borderWidth() - 6;
    for (SkinCaptionButton* b : {m_closeButton, m_maximizeButton, m_minimizeButton, m_rollUpButton}) {
        if (!b->isHidden())
            right = qMin(right, b->geometry().left() - 6);
    }
    return QRect(QPoint(left, 1), QPoint(right, height() - 1));
}

void SkinCaptionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = m_skinForm->skinElement();
    const bool active = window()->isActiveWindow();
    const QRect r = rect();

    p.fillRect(r, skinpaint::fill(active ? e.captionFace : e.inactiveCaptionFace, r));
    // A faint lit line under the outline gives the bar some depth.
    p.setPen(QColor(255, 255, 255, active ? 0x38 : 0x90));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);

    const QColor outline = active ? e.outline : e.inactiveOutline;
    p.setPen(outline);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.drawLine(r.topRight(), r.bottomRight());
    if (m_skinForm->isRolledUp())
        p.drawLine(r.bottomLeft(), r.bottomRight());

    const QRect tr = textRect();
    if (tr.width() <= 0)
        return;
    p.setFont(m_skinForm->captionFont());
    const QString text = p.fontMetrics().elidedText(m_text, Qt::ElideRight, tr.width());
    // An active title gets a soft shadow: the same text one pixel lower in translucent black,
    // drawn first so that the title lies on top.
    if (active) {
        p.setPen(QColor(0, 0, 0, 0x40));
        skinpaint::text(p, tr.translated(0, 1), text, Qt::AlignLeft, false);
    }
    p.setPen(m_skinForm->captionTextColor(active));
    skinpaint::text(p, tr, text, Qt::AlignLeft, false);
}

void SkinCaptionBar::resizeEvent(QResizeEvent*)
{
    placeButtons();
}

void SkinCaptionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The grab point relative to the window's corner, kept for the whole drag. A window at
        // (100, 50) pressed at (160, 60) gives (60, 10); with the mouse at (200, 80) it moves to
        // (140, 70).
        m_dragOffset = event->globalPosition().toPoint() - window()->pos();
        event->accept();
        return;
    }
    // Taking the right press keeps it from passing on to the parent; the menu opens on release.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SkinCaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* w = window();
    // A maximized window stays put. Testing the live button state as well stops the drag even if
    // the release was not delivered here.
    if (m_dragging && (event->buttons() & Qt::LeftButton) && !w->isMaximized()) {
        w->move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SkinCaptionBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && (m_skinForm->borderIcons() & SkinForm::SystemMenu)) {
        event->accept();
        const QPoint pos = event->globalPosition().toPoint();
        guard(window(), [this, pos] { showSystemMenu(pos); });
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SkinCaptionBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The window may now change place or size, which would leave the drag offset stale.
    m_dragging = false;
    const SkinForm::BorderIcons icons = m_skinForm->borderIcons();
    // Maximizing wins over rolling up when the form has both icons; with neither, the double click
    // does nothing.
    guard(window(), [this, icons] {
        if (icons & SkinForm::Maximize)
            m_skinForm->toggleMaximized();
        else if (icons & SkinForm::RollUp)
            m_skinForm->toggleRolledUp();
    });
}

// Runs from aboutToShow too, which covers callers that pop up systemMenu() themselves.
void SkinCaptionBar::updateMenu()
{
    const SkinForm::BorderIcons icons = m_skinForm->borderIcons();
    const QWidget* w = window();
    const bool rolledUp = m_skinForm->isRolledUp();
    m_restoreAction->setEnabled(w->isMaximized() || w->isMinimized() || rolledUp);
    m_minimizeAction->setVisible(icons & SkinForm::Minimize);
    m_maximizeAction->setVisible(icons & SkinForm::Maximize);
    // Maximize is greyed out once the window is maximized, so its toggleMaximized() handler can
    // only maximize; Restore leads back.
    m_maximizeAction->setEnabled(!w->isMaximized());
    m_rollUpAction->setVisible(icons & SkinForm::RollUp);
    m_rollUpAction->setText(rolledUp ? QStringLiteral("展開(&U)") : QStringLiteral("捲起(&U)"));
}

void SkinCaptionBar::showSystemMenu(const QPoint& globalPos)
{
    updateMenu();
    m_menu->popup(globalPos);
}

void SkinCaptionBar::showSystemMenu()
{
    // bottomLeft() lies on the button's last pixel row, so adding 2 leaves one free row: a button
    // at y 6 with height 18 ends at 23 and the menu opens at 25.
    const QPoint local = m_systemMenuButton->isHidden()
        ? QPoint(m_skinForm->borderWidth(), height())
        : m_systemMenuButton->geometry().bottomLeft() + QPoint(0, 2);
    showSystemMenu(mapToGlobal(local));
}

} // namespace toolkit
