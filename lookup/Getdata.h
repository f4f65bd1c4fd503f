#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QKeyEvent;

namespace Ui {
class TFrmgetdata;
}

namespace toolkit {
class ClientDataSet;
class DataSet;
class DataSetProvider;
class DataSource;
class SqlDataSet;
class WaitFence;
} // namespace toolkit

// The record lookup dialog: browses a dataset lent by the caller, searches the caller's table by
// one field (exact, prefix or contains), and reports whether the user confirmed a record. The
// caller then reads the confirmed record from currentDataSet() before control returns to the
// event loop; the dialog frees itself after it has closed.
class TFrmgetdata : public QDialog {
    Q_OBJECT
public:
    // A new dialog with no owner window, also stored in Getdata::Frmgetdata.
    static TFrmgetdata* CreateDialog();
    ~TFrmgetdata() override;

    // Lent by the caller, who owns them.
    QPointer<toolkit::DataSource> SearchSource;
    QString TableName;                        // as written in SQL: ACC_KIND, acc_kind, "MixedCase"
    QPointer<toolkit::DataSet> SearchDataSet; // must be open
    QString ExtraCondition;                   // the caller's own SQL, appended after the match

    // Shows the dialog modally; true when a record was confirmed during this showing.
    bool Execute();
    // The dataset behind the grid: SearchDataSet, or the search result after a successful search.
    toolkit::DataSet* currentDataSet() const;

    toolkit::SqlDataSet* SQLDataSet1;
    toolkit::DataSetProvider* DataSetProvider1;
    // The result of the last search that found rows (or the one being run).
    toolkit::ClientDataSet* CDS_Query;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    TFrmgetdata();

    void FormCreate();
    void FormActivate();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void ComboBox1KeyDown(int key);
    void Edit1KeyDown(int key);
    void RadioGroup1Exit();
    void dbgrid1KeyDown(int key);
    void BTCMDOK1Click();
    void BDCMDNOTClick();

    void activateOnce();
    void focusMoved(QWidget* old, QWidget* now);
    int matchMode() const;
    void setMatchMode(int mode);
    int chosenField() const;
    void relabelGrid();
    void showMessage(const QString& text);
    void centreOnScreen();

    std::unique_ptr<Ui::TFrmgetdata> ui;
    std::unique_ptr<QStringList> m_sqlLines;
    // The result set a search runs into while CDS_Query is on show, so that a failed or empty
    // search leaves the rows on show untouched.
    toolkit::ClientDataSet* m_standby;
    QButtonGroup* m_matchMode;
    bool m_activated = false;
    bool m_closed = false;
    toolkit::WaitFence* m_waitFence = nullptr;
};

// The unit's module-level state.
namespace Getdata {
// The result of the last showing.
extern bool Confirmed;
// The lines the search statement is assembled in: made with a dialog, freed when it closes.
extern QStringList* SqlLines;
// The dialog made last; cleared when it is destroyed.
extern TFrmgetdata* Frmgetdata;
} // namespace Getdata
