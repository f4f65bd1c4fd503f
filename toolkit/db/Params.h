#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace toolkit {

// One value bound to a statement: never spliced into its text.
struct Param {
    QString name;
    QVariant value;
};

// The parameters of a statement, in the order of their placeholders.
class Params {
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    Param& add(const QString& name, const QVariant& value = QVariant());
    Param& at(int i) { return m_items.at(std::size_t(i)); }
    const Param& at(int i) const { return m_items.at(std::size_t(i)); }
    Param* find(const QString& name);
    // Finds the parameter or adds it at the end.
    Param& byName(const QString& name);
    // A string parameter, as the dialogs bind their edit boxes' text.
    void setString(const QString& name, const QString& value) { byName(name).value = value; }
    const std::vector<Param>& items() const { return m_items; }

private:
    std::vector<Param> m_items;
};

} // namespace toolkit
