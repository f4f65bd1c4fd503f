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
// Parameters: YY, MM, ACC_NO.
inline QString monthTotal()
{
    return QStringLiteral("select sum(R_AMOUNT) from ACC_MAST where YY = :YY and MM = :MM and ACC_NO = :ACC_NO group by MM");
}

} // namespace statements
