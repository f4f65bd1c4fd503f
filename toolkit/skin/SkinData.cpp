/*
 * Turns INI text into a table of elements by lower-case name and tells bound controls when to
 * repaint. New text, a new stored skin or the stored skin's destruction each lead to reload(),
 * which rebuilds the table from scratch and emits changed(). Lookups lower-case the name to match
 * the keys parse() produces.
 */
#include "toolkit/skin/SkinData.h"

#include "toolkit/skin/CompressedStoredSkin.h"

namespace toolkit {

SkinData::SkinData(QObject* parent)
    : QObject(parent)
{
}

SkinData::~SkinData() = default;

CompressedStoredSkin* SkinData::compressedStoredSkin() const
{
    return m_stored;
}

void SkinData::setCompressedStoredSkin(CompressedStoredSkin* skin)
{
    // Otherwise the old skin's destruction would still trigger a reload.
    if (m_stored)
        disconnect(m_stored, nullptr, this, nullptr);
    m_stored = skin;
    if (skin)
        connect(skin, &QObject::destroyed, this, &SkinData::reload);
    reload();
}

void SkinData::setSkinText(const QByteArray& text)
{
    m_text = text;
    reload();
}

void SkinData::setSkinnableForm(bool on)
{
    if (m_skinnableForm == on)
        return;
    m_skinnableForm = on;
    Q_EMIT changed();
}

void SkinData::setSkinEffects(bool on)
{
    if (m_skinEffects == on)
        return;
    m_skinEffects = on;
    Q_EMIT changed();
}

bool SkinData::hasElement(const QString& name) const
{
    return m_elements.contains(name.toLower());
}

SkinElement SkinData::element(const QString& name) const
{
    const auto it = m_elements.constFind(name.toLower());
    return it != m_elements.cend() ? *it : SkinElement::builtIn(name);
}

void SkinData::reload()
{
    QByteArray text = m_text;
    // Only a null text defers to the stored skin; an empty but non-null one wins and leaves the
    // table without elements.
    if (text.isNull() && m_stored)
        text = m_stored->data();

    m_elements.clear();
    const QHash<QString, Section> sections = parse(text);
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        // Each section starts from the built-in values, so keys it leaves out keep their defaults.
        SkinElement e = SkinElement::builtIn(it.key());
        for (const auto& [key, value] : it.value())
            e.set(key, value);
        m_elements.insert(it.key(), e);
    }
    Q_EMIT changed();
}

QHash<QString, SkinData::Section> SkinData::parse(const QByteArray& text)
{
    QHash<QString, Section> sections;
    QString current;
    bool inSection = false;
    QString all = QString::fromUtf8(text);
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    const QList<QStringView> lines = QStringView(all).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed(); // also drops the '\r' of CRLF files
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // An unclosed header also ends the section before it, so the keys below are dropped
            // rather than added to the wrong one.
            if (end < 0) {
                inSection = false;
                continue;
            }
            current = line.mid(1, end - 1).trimmed().toString().toLower();
            inSection = !current.isEmpty();
            if (inSection && !sections.contains(current))
                sections.insert(current, Section());
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        if (key.isEmpty())
            continue;
        // Only the first '=' splits the line: "a = b=c" gives key a and value b=c. Pairs stay in
        // file order, and repeated keys are kept.
        sections[current].append({key, line.mid(eq + 1).trimmed().toString()});
    }
    return sections;
}

} // namespace toolkit
