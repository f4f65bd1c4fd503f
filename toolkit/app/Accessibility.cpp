#include "toolkit/app/Accessibility.h"

#include "toolkit/app/ContainerAccessible.h"
#include "toolkit/app/ReadOnlyEditAccessible.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

namespace toolkit::accessibility {

namespace {

// Dynamic properties our factory reads: set on our own widgets only, so that the widgets of a Qt
// host keep what Qt gives them.
const char* const RoleProperty = "vantrelAccessibleRole";
const char* const ReadOnlyProperty = "vantrelReportReadOnly";

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (const QVariant role = w->property(RoleProperty); role.isValid())
        return new ContainerAccessible(w, QAccessible::Role(role.toInt()));
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly() && edit->property(ReadOnlyProperty).toBool())
        return new ReadOnlyEditAccessible(edit);
    return nullptr;
}

void installFactory()
{
    // On first use: the library must not run code at load time.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&factory);
        installed = true;
    }
}

// Qt makes a widget's interface the first time anything asks, and keeps it: one made before our
// marks were set goes, and the next question gets ours.
void renew(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return;
    const bool container = w->property(RoleProperty).isValid();
    const auto* edit = qobject_cast<QLineEdit*>(w);
    const bool readOnly = edit && edit->isReadOnly() && edit->property(ReadOnlyProperty).toBool();
    bool right = true;
    if (container)
        right = dynamic_cast<ContainerAccessible*>(iface) && iface->role() == QAccessible::Role(w->property(RoleProperty).toInt());
    else if (edit && edit->property(ReadOnlyProperty).isValid())
        right = (dynamic_cast<ReadOnlyEditAccessible*>(iface) != nullptr) == readOnly;
    if (right)
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const QChar key = text.at(i + 1);
        if (key == QLatin1Char('&')) {
            out += key;
            ++i;
            continue;
        }
        // "(&Y)" after the words, as Chinese and Japanese texts write it: the key is no word.
        const bool open = out.endsWith(QLatin1Char('(')) || out.endsWith(QChar(0xFF08));
        const bool closes = i + 2 < text.size() && (text.at(i + 2) == QLatin1Char(')') || text.at(i + 2) == QChar(0xFF09));
        if (open && closes) {
            out.chop(1);
            i += 2;
            continue;
        }
        // "確定&Y": a Latin key letter after words of another script is no word either.
        const bool afterOtherScript = !out.isEmpty() && out.back().unicode() > 0x7f;
        const bool endsThere = i + 2 >= text.size() || text.at(i + 2).unicode() > 0x7f || text.at(i + 2).isSpace();
        if (afterOtherScript && key.unicode() < 0x80 && key.isLetterOrNumber() && endsThere) {
            ++i;
            continue;
        }
        // "&Save": the key is a letter of the word.
    }
    return out.trimmed();
}

void nameWithoutMnemonic(QAbstractButton* button)
{
    // A button without text (a glyph) keeps the name it was given.
    if (!button->text().isEmpty())
        button->setAccessibleName(withoutMnemonic(button->text()));
}

void showShownChildrenOnly(QWidget* w, QAccessible::Role role)
{
    installFactory();
    w->setProperty(RoleProperty, int(role));
    renew(w);
}

void makeAlert(QWidget* box, const QString& message)
{
    showShownChildrenOnly(box, QAccessible::AlertMessage);
    box->setAccessibleDescription(message);
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        nameWithoutMnemonic(b);
    // A button box hands the focus on to its button and would say it has it too.
    for (QDialogButtonBox* buttons : box->findChildren<QDialogButtonBox*>())
        showShownChildrenOnly(buttons, QAccessible::Grouping);
}

void makeAlert(QMessageBox* box)
{
    makeAlert(box, box->text());
}

void reportReadOnly(QLineEdit* edit)
{
    installFactory();
    edit->setProperty(ReadOnlyProperty, true);
    renew(edit);
}

void readOnlyChanged(QLineEdit* edit)
{
    if (edit->property(ReadOnlyProperty).isValid())
        renew(edit);
}

} // namespace toolkit::accessibility
