/*
 * Turns table and column names into double-quoted SQL identifiers. Stored names are quoted
 * unchanged, while names written by a caller are first sorted into plain, already delimited or
 * other.
 */
#include "toolkit/db/SqlIdentifier.h"

namespace toolkit {

namespace {

// What the server reads unquoted and folds to upper case: ASCII letters only.
bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        // A digit, underscore or dollar sign may follow the first letter but not start the name.
        if (i == 0 ? !letter : !(letter || digit || c == u'_' || c == u'$'))
            return false;
    }
    return true;
}

// "..." around a name that is not empty, each quote inside it doubled.
bool isDelimitedIdentifier(const QString& name)
{
    if (name.size() < 3 || !name.startsWith(QLatin1Char('"')) || !name.endsWith(QLatin1Char('"')))
        return false;
    const qsizetype end = name.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        if (name.at(i) != QLatin1Char('"'))
            continue;
        // A quote must be followed by its twin before the closing one: "A""B" passes, while "A""
        // fails because its inner quote would pair with the closing quote.
        if (i + 1 >= end || name.at(i + 1) != QLatin1Char('"'))
            return false;
        ++i;
    }
    return true;
}

} // namespace

QString sqlIdentifier(const QString& storedName)
{
    QString quoted = storedName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString sqlIdentifierAsWritten(const QString& name)
{
    // Thus emp_1 becomes "EMP_1", while my col keeps its case and becomes "my col".
    if (isPlainIdentifier(name))
        return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
    if (isDelimitedIdentifier(name))
        return name;
    return sqlIdentifier(name);
}

} // namespace toolkit
