#pragma once

#include <QString>

// The statements the dialog runs on the accounting database. Values are always bound.
namespace statements {

// Every account of the chart of accounts.
inline QString accountList()
{
    return QStringLiteral("select * from ACC_KIND");
}

// One account by its code. Parameter: ACC_NO.
inline QString accountByCode()
{
    return QStringLiteral("select * from ACC_KIND where ACC_NO = :ACC_NO");
}

// The total of one account for one month of one year: no row when there are no amounts.
// Parameters: YY, MM, ACC_NO. The typed year and code are compared as text of their own length: a
// parameter takes its column's type otherwise, and text typed longer than the column would fail
// to bind instead of simply matching nothing. The year box holds at most that many characters.
constexpr int TypedTextLength = 1024;

inline QString monthTotal()
{
    return QStringLiteral("select sum(R_AMOUNT) from ACC_MAST"
                          " where YY = cast(:YY as varchar(%1)) and MM = :MM"
                          " and ACC_NO = cast(:ACC_NO as varchar(%1)) group by MM")
        .arg(TypedTextLength);
}

} // namespace statements
