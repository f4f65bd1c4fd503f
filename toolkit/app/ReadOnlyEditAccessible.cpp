/*
 * Exposes a line edit's text, caret and selection to assistive tools by forwarding each request to
 * the live widget; no copy is kept here. Text, length and character rectangles are all read
 * through text(QAccessible::Value), so they share its rule for hidden input. Offsets count UTF-16
 * units, as QString does, and the edit's single selection has index 0.
 */
#include "toolkit/app/ReadOnlyEditAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

namespace toolkit {

ReadOnlyEditAccessible::ReadOnlyEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* ReadOnlyEditAccessible::edit() const
{
    return static_cast<QLineEdit*>(widget());
}

QString ReadOnlyEditAccessible::text(QAccessible::Text t) const
{
    // Any echo mode but Normal yields an empty string, which also makes characterCount() 0 and
    // characterRect() null.
    if (t == QAccessible::Value)
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString();
    return QAccessibleWidget::text(t);
}

QAccessible::State ReadOnlyEditAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.readOnly = true;
    st.editable = false;
    st.selectableText = true;
    return st;
}

void* ReadOnlyEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The cast matters: the text interface is a second base, whose address can differ from this
    // object's, and the caller gets only a void*.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void ReadOnlyEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

int ReadOnlyEditAccessible::selectionCount() const
{
    return edit()->hasSelectedText() ? 1 : 0;
}

void ReadOnlyEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void ReadOnlyEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void ReadOnlyEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The end offset becomes a length: 2 to 5 selects three characters from 2.
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, endOffset - startOffset);
}

int ReadOnlyEditAccessible::cursorPosition() const
{
    return edit()->cursorPosition();
}

void ReadOnlyEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString ReadOnlyEditAccessible::text(int startOffset, int endOffset) const
{
    const QString all = text(QAccessible::Value);
    // An end past the text is allowed, as mid() stops at the last character: 2 to 9 in "abcde"
    // gives "cde".
    if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
        return QString();
    return all.mid(startOffset, endOffset - startOffset);
}

int ReadOnlyEditAccessible::characterCount() const
{
    return int(text(QAccessible::Value).size());
}

QRect ReadOnlyEditAccessible::characterRect(int offset) const
{
    // Where the character is drawn, worked out from the font: QLineEdit keeps its layout to itself.
    const QString all = text(QAccessible::Value);
    if (offset < 0 || offset >= all.size())
        return QRect();
    const QFontMetrics fm(edit()->font());
    const QRect area = edit()->contentsRect().marginsRemoved(edit()->textMargins()).adjusted(2, 0, -2, 0);
    const int whole = fm.horizontalAdvance(all);
    int x = area.left();
    // Swaps left and right for a right-to-left layout. In an area from x = 2, 100 wide, text 40
    // wide then starts at 101 + 1 - 40 = 62 when right-aligned and at 2 + 30 = 32 when centred;
    // text as wide as the area starts at its left.
    const Qt::Alignment align = QStyle::visualAlignment(edit()->layoutDirection(), edit()->alignment());
    if (whole < area.width() && (align & Qt::AlignRight))
        x = area.right() + 1 - whole;
    else if (whole < area.width() && (align & Qt::AlignHCenter))
        x = area.left() + (area.width() - whole) / 2;
    x += fm.horizontalAdvance(all.left(offset));
    const int y = area.top() + (area.height() - fm.height()) / 2;
    return QRect(edit()->mapToGlobal(QPoint(x, y)), QSize(fm.horizontalAdvance(all.mid(offset, 1)), fm.height()));
}

int ReadOnlyEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void ReadOnlyEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The last move decides: the end is brought into view first, then the start, where the caret
    // stays.
    edit()->setCursorPosition(endIndex);
    edit()->setCursorPosition(startIndex);
}

QString ReadOnlyEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

} // namespace toolkit
