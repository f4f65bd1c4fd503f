/*
 * Turns a name into a double-quoted SQL identifier: a plain ASCII name is put in upper case, any
 * other keeps its case.
 */
#include "toolkit/widgets/SqlIdentifier.h"

namespace toolkit {

namespace {
bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        // The first character must be a letter, so order_id is plain but _id is not.
        if (i == 0 ? !letter : !(letter || digit || c == u'_' || c == u'$'))
            return false;
    }
    return true;
}
} // namespace

QString sqlIdentifier(const QString& name)
{
    if (isPlainIdentifier(name))
        return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
    QString quoted = name;
    // An inner quote is doubled so that it doesn't end the identifier.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace toolkit
