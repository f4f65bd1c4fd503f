#pragma once

// The analysis form in a test: made as ShowDlg makes it (form, then the connection module),
// shown, and torn down in the same order. Its month table (CDS_TMP) and the month statement's
// dataset are checked as models all the while (fixture::watchAsModel).

#include "analysis/FrmVantrel.h"

#include <QStringList>

#include <memory>

class QAbstractButton;
class TDataModPub;

namespace fixture {
class TestDatabase;
}

namespace harness {

class Form {
public:
    // Shows the form and waits until it is the active window with its first focus.
    Form();
    ~Form();
    TFormVantrel* operator->() const { return m_form.get(); }
    TFormVantrel* get() const { return m_form.get(); }
    TDataModPub* module() const { return m_module.get(); }

private:
    std::unique_ptr<TFormVantrel> m_form;
    std::unique_ptr<TDataModPub> m_module;
};

// Every message the default error box would have shown, while one of these lives.
class ErrorBoxes {
public:
    ErrorBoxes();
    ~ErrorBoxes();
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;
    QStringList messages() const;
    void clear();
};

// The month grid's texts (MM, RAMT) row by row, and the chart's bars as "label=value#rrggbb".
QStringList gridAmounts(const TFormVantrel* form);
QStringList bars(const TFormVantrel* form);

// What the focused widget is called.
QString focusName();

// Types the year and the code, presses the query button and lets the action end.
void press(TFormVantrel* form, const QString& year, const QString& code);
// The month grid as gridAmounts reads it when every total is 0.
QStringList zeroMonths();
// Twelve totals of their own for account T301 in 2030 (month × 100 + month / 100), added to a
// database that has the schema; the month grid as gridAmounts reads them; and a press for them.
void addYearOfTotals(const fixture::TestDatabase& db);
QStringList yearOfTotals();
void pressYearOfTotals(TFormVantrel* form);
// The button inside the account box that opens the lookup.
QAbstractButton* lookupButton(TFormVantrel* form);

// Where the month grid differs from "its first monthsRead months are the query's, the others
// marked as not read": the marked ones keep their total, dimmed on screen, and say "未讀取" after
// it in their tooltip and to a screen reader; the copy, the CSV and the printed table carry
// "未讀取" instead of their figure. Empty when nothing differs.
QString unreadMismatches(TFormVantrel* form, int monthsRead);

} // namespace harness
