/*
 * Builds, places and paints a modal box that answers with the code of the button pressed. The
 * constructor settles the set of buttons and the escape code first, then lays out the icon, the
 * text and the button strip, and gives each button a handler that ends the dialog with its own
 * code. Leaving without a button goes through reject, which ends it with the escape code instead.
 * Colours come from the skin's "message" element or, failing that, the built-in one. placeOver
 * relies on the finished layout, because it sizes the box before centring it.
 */
#include "toolkit/skin/SkinMessageBox.h"

#include "toolkit/app/Accessibility.h"
#include "toolkit/app/Guard.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinData.h"
#include "toolkit/skin/SkinForm.h"
#include "toolkit/skin/SkinPaint.h"
#include "toolkit/skin/SkinStdLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace toolkit {

namespace {

struct ButtonSpec {
    SkinMessage::Button button;
    const char16_t* text;
    const char16_t* objectName;
};

// In the order they appear, left to right.
constexpr ButtonSpec buttonSpecs[] = {
    {SkinMessage::Yes, u"是(&Y)", u"buttonYes"},
    {SkinMessage::No, u"否(&N)", u"buttonNo"},
    {SkinMessage::OK, u"確定", u"buttonOK"},
    {SkinMessage::Cancel, u"取消", u"buttonCancel"},
};

constexpr int iconSize = 32;

} // namespace

SkinMessageBox::SkinMessageBox(const QString& text, SkinMessage::MessageType type,
                               SkinMessage::Buttons buttons, const Look& look, QWidget* parent)
    : QDialog(parent), m_data(look.data)
{
    setObjectName(QStringLiteral("SkinMessageBox"));
    setWindowTitle(SkinMessage::caption(type));
    setModal(true);

    // The fallback comes before the escape code is chosen and the buttons are made; an empty set
    // would otherwise leave a box with nothing to press.
    if (!buttons)
        buttons = SkinMessage::OK;
    if (buttons & SkinMessage::Cancel)
        m_escapeCode = SkinMessage::Cancel;
    else if (buttons & SkinMessage::No)
        m_escapeCode = SkinMessage::No;
    else
        m_escapeCode = SkinMessage::OK;

    m_frame = new SkinForm(this);
    m_frame->setBorderIcons({});
    m_frame->setCaptionFont(look.captionFont);
    m_frame->setSkinData(look.data);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->setSizeConstraint(QLayout::SetFixedSize);

    auto* body = new QHBoxLayout();
    body->setContentsMargins(22, 20, 28, 20);
    body->setSpacing(16);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(iconSize, iconSize);
    m_icon->setPixmap(iconPixmap(type, iconSize));
    m_icon->setAccessibleName(SkinMessage::caption(type));
    body->addWidget(m_icon, 0, Qt::AlignTop);

    m_label = new SkinStdLabel(this);
    m_label->setObjectName(QStringLiteral("message"));
    // Switched off before the font is set, so that look.font decides how the text is set and the
    // skin element gives the label its colour alone.
    m_label->setUseSkinFont(false);
    m_label->setFont(look.font);
    m_label->setSkinDataName(look.labelSkinDataName);
    m_label->setSkinData(look.data);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setText(text);
    // Short texts stay on one line; long ones wrap at a readable width.
    const int oneLine = m_label->fontMetrics().boundingRect(text).width() + 4;
    // A text 90 pixels wide gives 94 and is raised to 160; one of 300 gives 304 and stays on one
    // line; one of 900 is held to 380 and wraps, in a label at most 420 wide.
    m_label->setMinimumWidth(qBound(160, oneLine, 380));
    m_label->setMaximumWidth(420);
    m_label->setMinimumHeight(iconSize);
    body->addWidget(m_label, 1);
    main->addLayout(body);

    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName(QStringLiteral("buttonBar"));
    auto* bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(14, 10, 14, 10);
    bar->setSpacing(8);
    bar->addStretch(1);
    for (const ButtonSpec& spec : buttonSpecs) {
        if (!(buttons & spec.button))
            continue;
        auto* b = new SkinButton(QString::fromUtf16(spec.text), m_buttonBar);
        b->setObjectName(QString::fromUtf16(spec.objectName));
        b->setUseSkinFont(false);
        b->setFont(look.font);
        b->setSkinDataName(look.buttonSkinDataName);
        b->setSkinData(look.data);
        b->setMinimumSize(75, 25);
        const int code = spec.button;
        // The code goes straight to done, past reject, so Yes ends the dialog with 4 whatever the
        // escape code is.
        connect(b, &QAbstractButton::clicked, this, [this, code] { done(code); });
        bar->addWidget(b);
        m_buttons.append({spec.button, b});
    }
    bar->addStretch(1);
    main->addWidget(m_buttonBar);

    // The first button has the focus, as in the system's own boxes.
    if (!m_buttons.isEmpty())
        m_buttons.first().second->setFocus(Qt::OtherFocusReason);
    // Heard as what it is: an alert, its caption and its message, its buttons without their keys.
    accessibility::makeAlert(this, text);
}

SkinMessageBox::~SkinMessageBox() = default;

// Searches the buttons the constructor made; null when the box was built without that one. The
// widget tree keeps ownership.
SkinButton* SkinMessageBox::button(SkinMessage::Button which) const
{
    for (const auto& [code, b] : m_buttons) {
        if (code == which)
            return b;
    }
    return nullptr;
}

void SkinMessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// QDialog calls this for Esc and for a close request. With Yes and No shown, the result is No's 8
// rather than QDialog's own 0, so the caller still gets a button code.
void SkinMessageBox::reject()
{
    done(m_escapeCode);
}

void SkinMessageBox::placeOver(QWidget* w)
{
    // The size comes first: the centring below needs the final width and height, which a box not
    // yet shown may not have.
    adjustSize();
    const QWidget* over = w ? w->window() : nullptr;
    QScreen* screen = over && over->screen() ? over->screen() : this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // A hidden owner still decides the screen but not the spot: the box then goes to the middle of
    // that screen.
    const QPoint centre = over && over->isVisible() ? over->frameGeometry().center() : area.center();
    QRect r(QPoint(0, 0), size());
    r.moveCenter(centre);
    if (area.isValid()) {
        // Right and bottom are pulled in before left and top, so a box larger than the area keeps
        // its top-left corner in view. On an area that ends at 1919, a box from 1700 to 2099 moves
        // to 1520 to 1919.
        r.moveRight(qMin(r.right(), area.right()));
        r.moveBottom(qMin(r.bottom(), area.bottom()));
        r.moveLeft(qMax(r.left(), area.left()));
        r.moveTop(qMax(r.top(), area.top()));
    }
    move(r.topLeft());
}

void SkinMessageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = m_data && m_data->hasElement(QStringLiteral("message"))
        ? m_data->element(QStringLiteral("message"))
        : SkinElement::builtIn(QStringLiteral("message"));
    const QRect client = contentsRect();
    const QRect bar = m_buttonBar->geometry();
    // Ends one pixel above the strip, since QRect's corners are inclusive. The separator is then
    // drawn on the strip's own top row, after both fills so that neither covers it.
    const QRect body(client.topLeft(), QPoint(client.right(), bar.top() - 1));
    p.fillRect(body, skinpaint::fill(e.face, body));
    p.fillRect(bar, skinpaint::fill(e.buttonBarFace, bar));
    p.setPen(e.border);
    p.drawLine(bar.topLeft(), bar.topRight());
}

// The outer shape follows size, but the marks inside use fixed offsets that suit 32; another size
// needs those numbers changed as well.
QPixmap SkinMessageBox::iconPixmap(SkinMessage::MessageType type, int size) const
{
    const SkinElement e = m_data && m_data->hasElement(QStringLiteral("message"))
        ? m_data->element(QStringLiteral("message"))
        : SkinElement::builtIn(QStringLiteral("message"));
    const qreal dpr = devicePixelRatioF();
    // Made in device pixels but drawn in logical ones: at a ratio of 1.5, a size of 32 gives 48 by
    // 48 pixels while the coordinates below still run from 0 to 32.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);

    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, size - 2, size - 2);
    const QPointF c = r.center();
    p.setPen(Qt::NoPen);

    if (type == SkinMessage::Warning) {
        QPainterPath tri;
        tri.moveTo(c.x(), r.top() + 1);
        tri.lineTo(r.right(), r.bottom() - 1);
        tri.lineTo(r.left(), r.bottom() - 1);
        tri.closeSubpath();
        p.setPen(QPen(e.warningColor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(e.warningColor);
        p.drawPath(tri);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(c.x() - 1.6, r.top() + 9, 3.2, 11), 1.5, 1.5);
        p.drawEllipse(QPointF(c.x(), r.bottom() - 5.5), 1.9, 1.9);
        return pm;
    }

    const QColor color = type == SkinMessage::Error ? e.errorColor
        : type == SkinMessage::Information          ? e.informationColor
                                                    : e.confirmationColor;
    QRadialGradient g(c - QPointF(4, 5), size * 0.75);
    g.setColorAt(0, color.lighter(118));
    g.setColorAt(1, color);
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    if (type == SkinMessage::Error) {
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
        const qreal d = 6.5;
        p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
    } else if (type == SkinMessage::Information) {
        p.drawEllipse(QPointF(c.x(), r.top() + 8), 2.1, 2.1);
        p.drawRoundedRect(QRectF(c.x() - 1.7, r.top() + 12.5, 3.4, 11.5), 1.2, 1.2);
    } else {
        QFont f(QStringLiteral("Arial"));
        f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
        f.setPixelSize(qRound(size * 0.62));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r.translated(0, 0.5), Qt::AlignCenter, QStringLiteral("?"));
    }
    return pm;
}

} // namespace toolkit
