#pragma once

#include "toolkit/skin/SkinElement.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace toolkit {

class CompressedStoredSkin;

// The skin that bound controls paint with: parsed from a stored skin, or from text given directly.
// Controls bound to it repaint when it changes.
class SkinData : public QObject {
    Q_OBJECT

public:
    explicit SkinData(QObject* parent = nullptr);
    ~SkinData() override;

    CompressedStoredSkin* compressedStoredSkin() const;
    // Reads the skin from there (again, if it is the same one). Null leaves only the built-in look.
    void setCompressedStoredSkin(CompressedStoredSkin* skin);

    // Uses this description instead of the stored skin (a null array goes back to the stored one).
    void setSkinText(const QByteArray& text);

    // Whether SkinForm frames take the skin's "form" element (else the built-in frame).
    bool skinnableForm() const { return m_skinnableForm; }
    void setSkinnableForm(bool on);
    // Whether controls show hover feedback.
    bool skinEffects() const { return m_skinEffects; }
    void setSkinEffects(bool on);

    bool hasElement(const QString& name) const;
    // The element as the skin describes it over the built-in values; the built-in element when
    // the skin has no such section.
    SkinElement element(const QString& name) const;

    // Sections of an INI text, names lower-cased. Lines are "[section]", "key = value",
    // or comments starting with ';' or '#'; values are taken literally (backslashes and commas
    // included), trimmed. Keys before the first section are ignored; a repeated section adds to
    // the first.
    using Section = QList<QPair<QString, QString>>;
    static QHash<QString, Section> parse(const QByteArray& text);

Q_SIGNALS:
    void changed();

private:
    void reload();

    QPointer<CompressedStoredSkin> m_stored;
    QByteArray m_text;
    QHash<QString, SkinElement> m_elements;
    bool m_skinnableForm = true;
    bool m_skinEffects = true;
};

} // namespace toolkit
