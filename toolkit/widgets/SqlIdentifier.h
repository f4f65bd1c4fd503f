#pragma once

#include <QString>

namespace toolkit {

// A table or column name as a Firebird delimited identifier, so that no text in it can change
// what the statement does. A plain name ([A-Za-z][A-Za-z0-9_$]*) is upper-cased first, which is
// what it means unquoted; anything else is quoted as it stands, with every '"' doubled.
QString sqlIdentifier(const QString& name);

} // namespace toolkit
