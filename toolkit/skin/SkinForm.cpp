/*
 * Replaces a window's native frame with a caption bar and a border made of child widgets, and
 * keeps them in step with the skin and the window. applyMetrics() is the centre: it runs at
 * construction, when the skin data changes or goes away, and applies only the difference between
 * the old and new frame margins. Events of the form arrive through eventFilter(), which
 * repositions or repaints the two widgets. Rolling up saves geometry, limits, focus and visible
 * children, and rolling down puts them back, so applyMetrics() must adjust those saved values
 * while the window is folded.
 */
#include "toolkit/skin/SkinForm.h"

#include "toolkit/app/Guard.h"
#include "toolkit/skin/SkinCaptionBar.h"
#include "toolkit/skin/SkinData.h"
#include "toolkit/skin/SkinFormFrame.h"

#include <QEvent>
#include <QLayout>
#include <QShortcut>
#include <QWidget>

namespace toolkit {

namespace {

// The limits a form was given by hand grow (or shrink) with the frame, so that a fixed-size form
// stays fixed at its client size. Limits a layout sets follow by themselves.
QPair<QSize, QSize> grownLimits(QSize min, QSize max, const QSize& delta)
{
    // With a delta of 6x29, a form fixed at 300x200 becomes fixed at 306x229. Where minimum and
    // maximum differ only the maximum moves, and a direction without a maximum is left alone.
    if (max.width() < QWIDGETSIZE_MAX) {
        if (min.width() == max.width())
            min.rwidth() += delta.width();
        max.rwidth() += delta.width();
    }
    if (max.height() < QWIDGETSIZE_MAX) {
        if (min.height() == max.height())
            min.rheight() += delta.height();
        max.rheight() += delta.height();
    }
    return {min, max};
}

void setLimits(QWidget* w, const QSize& min, const QSize& max)
{
    // In an order that never leaves the minimum above the maximum.
    if (max.width() >= w->maximumWidth() && max.height() >= w->maximumHeight()) {
        // Going from a fixed 300x200 to 306x229 raises the maximum first; going back takes the
        // other branch and lowers the minimum first.
        w->setMaximumSize(max);
        w->setMinimumSize(min);
    } else {
        w->setMinimumSize(min);
        w->setMaximumSize(max);
    }
}

} // namespace

SkinForm::SkinForm(QWidget* form)
    : QObject(form), m_form(form)
{
    Q_ASSERT(form);
    // Must be read before applyMetrics() adds the frame, since every later frame is added to these
    // margins.
    m_baseMargins = form->contentsMargins();

    // setWindowFlags() hides a visible window, so its state is noted here and the form is shown
    // again at the end.
    const bool visible = form->isVisible();
    form->setWindowFlags(form->windowFlags() | Qt::FramelessWindowHint);

    m_frame = new SkinFormFrame(this, form);
    m_caption = new SkinCaptionBar(this, form);
    m_caption->setText(form->windowTitle());
    m_frame->show();
    m_caption->show();

    m_menuShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), form);
    m_menuShortcut->setContext(Qt::WindowShortcut);
    connect(m_menuShortcut, &QShortcut::activated, this,
            [this] { guard(m_form, [this] { showSystemMenu(); }); });

    form->installEventFilter(this);
    applyMetrics();
    if (visible)
        form->show();
}

// The members are QPointers: one whose widget the form has already deleted is null, and deleting
// null does nothing.
SkinForm::~SkinForm()
{
    // When the form itself is going, these go with it anyway; otherwise take the frame away.
    delete m_menuShortcut;
    delete m_caption;
    delete m_frame;
}

SkinData* SkinForm::skinData() const
{
    return m_data;
}

void SkinForm::setSkinData(SkinData* data)
{
    if (m_data == data)
        return;
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    m_data = data;
    if (data) {
        connect(data, &SkinData::changed, this, &SkinForm::applyMetrics);
        // Qt clears QPointers before it emits destroyed(), so applyMetrics() then finds m_data
        // null and falls back to the built-in element.
        connect(data, &QObject::destroyed, this, &SkinForm::applyMetrics);
    }
    applyMetrics();
}

SkinElement SkinForm::skinElement() const
{
    const QString name = QStringLiteral("form");
    if (m_data && m_data->skinnableForm() && m_data->hasElement(name))
        return m_data->element(name);
    return SkinElement::builtIn(name);
}

QFont SkinForm::captionFont() const
{
    if (m_hasCaptionFont)
        return m_captionFont;
    const SkinElement e = skinElement();
    return e.hasFont() ? e.font() : m_form->font();
}

void SkinForm::setCaptionFont(const QFont& font)
{
    m_captionFont = font;
    m_hasCaptionFont = true;
    refresh();
}

void SkinForm::setShowIcon(bool show)
{
    m_showIcon = show;
    refresh();
}

void SkinForm::setInactiveCaptionTextColor(TColor color)
{
    m_inactiveCaptionText = color;
    // The flag is needed because 0, the field's initial value, is a colour too.
    m_hasInactiveCaptionText = true;
    refresh();
}

QColor SkinForm::captionTextColor(bool active) const
{
    if (!active && m_hasInactiveCaptionText)
        return toQColor(m_inactiveCaptionText);
    const SkinElement e = skinElement();
    return active ? e.captionText : e.inactiveCaptionText;
}

void SkinForm::setBorderIcons(BorderIcons icons)
{
    m_borderIcons = icons;
    refresh();
}

void SkinForm::applyMetrics()
{
    const SkinElement e = skinElement();
    const int b = qBound(1, e.borderWidth, 16);
    const int c = qBound(16, e.captionHeight, 64);
    const QMargins frame(b, c, b, b);
    if (frame != m_frameMargins) {
        // From no frame to a border of 3 and a caption of 26, delta is 6x29 and shift is (3, 26).
        // A later change to 5 and 30 adds only 4x6 and (2, 4), so repeated skin changes do not add
        // up.
        const QSize delta(frame.left() + frame.right() - m_frameMargins.left() - m_frameMargins.right(),
                          frame.top() + frame.bottom() - m_frameMargins.top() - m_frameMargins.bottom());
        const QPoint shift(frame.left() - m_frameMargins.left(), frame.top() - m_frameMargins.top());
        // Stored before any resize below, because the resize event leads to placeChildren(), which
        // reads captionHeight() from these margins.
        m_frameMargins = frame;
        m_form->setContentsMargins(m_baseMargins + frame);
        // Without a layout, children placed by hand move out from under the caption themselves.
        if (!m_form->layout() && !shift.isNull()) {
            // Hidden children move too, so those of a folded window are in place when it unfolds.
            // Child windows are left out because their position is on the screen, not in the form.
            for (QObject* o : m_form->children()) {
                auto* w = qobject_cast<QWidget*>(o);
                if (w && w != m_caption && w != m_frame && !w->isWindow())
                    w->move(w->pos() + shift);
            }
        }
        if (m_rolledUp) {
            m_savedGeometry.setSize(m_savedGeometry.size() + delta);
            const auto [min, max] = grownLimits(m_savedMinimum, m_savedMaximum, delta);
            m_savedMinimum = min;
            m_savedMaximum = max;
            m_form->setMinimumHeight(c);
            m_form->setMaximumHeight(c);
            m_form->resize(m_form->width() + delta.width(), c);
        } else {
            const auto [min, max] = grownLimits(m_form->minimumSize(), m_form->maximumSize(), delta);
            if (min != m_form->minimumSize() || max != m_form->maximumSize())
                setLimits(m_form, min, max);
            // A form sized by hand keeps its client size; one sized by its layout is sized
            // again, margins included, when it is shown.
            if (m_form->testAttribute(Qt::WA_Resized))
                m_form->resize(m_form->size() + delta);
        }
    }
    placeChildren();
    refresh();
}

void SkinForm::placeChildren()
{
    if (m_frame) {
        // The border widget covers the whole form, so it has to lie beneath the contents; the
        // caption goes on top of them.
        m_frame->setGeometry(m_form->rect());
        m_frame->lower();
    }
    if (m_caption) {
        m_caption->setGeometry(0, 0, m_form->width(), captionHeight());
        m_caption->raise();
    }
}

void SkinForm::refresh()
{
    if (m_caption)
        m_caption->updateButtons();
    if (m_frame)
        m_frame->update();
}

void SkinForm::rollUp()
{
    if (m_rolledUp)
        return;
    // Leave the maximised or minimised state first, so that the geometry saved below is the normal
    // one.
    if (m_form->isMaximized() || m_form->isMinimized())
        m_form->showNormal();

    m_savedGeometry = m_form->geometry();
    m_savedMinimum = m_form->minimumSize();
    m_savedMaximum = m_form->maximumSize();
    // Saved before the children are hidden, as hiding the focused widget takes the focus away from
    // it.
    m_savedFocus = m_form->focusWidget();

    m_hidden.clear();
    for (QObject* o : m_form->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // isHidden() is true only for widgets hidden themselves, not for those whose window is not
        // shown yet. Children already hidden are not listed, so rollDown() leaves them hidden.
        if (!w || w == m_caption || w == m_frame || w->isWindow() || w->isHidden())
            continue;
        m_hidden.append(w);
    }
    // Keep the layout from claiming its minimum height back while the contents are away.
    if (QLayout* l = m_form->layout())
        l->setEnabled(false);
    for (const QPointer<QWidget>& w : m_hidden)
        w->hide();

    m_rolledUp = true;
    const int c = captionHeight();
    // Equal minimum and maximum pin the height while the width stays free. The minimum comes down
    // first so that it does not exceed the new maximum.
    m_form->setMinimumHeight(c);
    m_form->setMaximumHeight(c);
    m_form->resize(m_form->width(), c);
    refresh();
    Q_EMIT rolledUpChanged(true);
}

void SkinForm::rollDown()
{
    if (!m_rolledUp)
        return;
    m_rolledUp = false;
    // Read before the limits change, since restoring them can resize the window.
    const QPoint at = m_form->pos();

    setLimits(m_form, m_savedMinimum, m_savedMaximum);
    for (const QPointer<QWidget>& w : std::as_const(m_hidden)) {
        if (w)
            w->show();
    }
    m_hidden.clear();
    if (QLayout* l = m_form->layout()) {
        l->setEnabled(true);
        l->activate();
    }
    // pos() counts a native frame and setGeometry() does not; they agree here because the window
    // is frameless. The saved width returns as well, replacing one changed while folded.
    m_form->setGeometry(QRect(at, m_savedGeometry.size()));
    if (m_savedFocus)
        m_savedFocus->setFocus(Qt::OtherFocusReason);
    refresh();
    Q_EMIT rolledUpChanged(false);
}

void SkinForm::toggleRolledUp()
{
    if (m_rolledUp)
        rollDown();
    else
        rollUp();
}

void SkinForm::toggleMaximized()
{
    // Unfold first, otherwise the height limits of the folded window would still hold while it is
    // maximised.
    if (m_rolledUp)
        rollDown();
    if (m_form->isMaximized())
        m_form->showNormal();
    else
        m_form->showMaximized();
}

void SkinForm::restore()
{
    if (m_rolledUp)
        rollDown();
    if (m_form->isMaximized() || m_form->isMinimized())
        m_form->showNormal();
}

void SkinForm::minimize()
{
    m_form->showMinimized();
}

void SkinForm::close()
{
    m_form->close();
}

void SkinForm::showSystemMenu()
{
    if (m_caption && (m_borderIcons & SystemMenu))
        m_caption->showSystemMenu();
}

// Returns false throughout, so the form still handles each event itself. The filter runs before
// the form's own handler, but on a resize rect() already has the new size.
bool SkinForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_form)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        placeChildren();
        break;
    case QEvent::WindowTitleChange:
        if (m_caption)
            m_caption->setText(m_form->windowTitle());
        break;
    case QEvent::ActivationChange:
        if (m_caption)
            m_caption->update();
        if (m_frame)
            m_frame->update();
        break;
    case QEvent::WindowStateChange:
    case QEvent::WindowIconChange:
        refresh();
        break;
    default:
        break;
    }
    return false;
}

} // namespace toolkit
