#pragma once

#include <QString>

namespace toolkit {

// Table and column names as Firebird delimited identifiers, so that no text in them can change what
// the statement does.

// A name exactly as the server stores it (a column name from a result's metadata): quoted as it
// stands, every '"' doubled. Case and spaces are kept: "Code" stays Code, not CODE.
QString sqlIdentifier(const QString& storedName);

// A name as a caller writes it in SQL, keeping the meaning it has there: a plain name
// ([A-Za-z][A-Za-z0-9_$]*) is the upper-case name the server folds it to; a well-formed delimited
// name ("MixedCase", "A ""B""") is the name it delimits, as written; anything else is taken as the
// name it spells, quoted as it stands with every '"' doubled.
QString sqlIdentifierAsWritten(const QString& name);

} // namespace toolkit
