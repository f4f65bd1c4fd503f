#pragma once

#include <QDialog>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace Ui {
class FrmVantrel;
}

namespace toolkit {
class BarSeries;
class InputFence;
class Chart;
class ChartActions;
class ChartReport;
class GridActions;
class ClientDataSet;
class CompressedStoredSkin;
class DataSetProvider;
class DataSource;
class SkinButton;
class SkinButtonEdit;
class SkinData;
class SkinEdit;
class SkinForm;
class SkinMessage;
class SkinPanel;
class SkinStdLabel;
class SqlDataSet;
class SqlQuery;
class WaitFence;
} // namespace toolkit
class Tzebdbgrid;

// The income and expense analysis dialog: a year and an account in, the account's total for
// each month of that year out, in the month grid and as a bar chart.
class TFormVantrel : public QDialog {
    Q_OBJECT
public:
    explicit TFormVantrel(QWidget* owner = nullptr);
    ~TFormVantrel() override;

    // Components, by their design names.
    toolkit::SkinPanel* bsSkinPanel1;
    toolkit::SkinStdLabel* bsSkinStdLabel1;
    toolkit::SkinEdit* bsSkinEdit1;
    toolkit::SkinStdLabel* bsSkinStdLabel3;
    toolkit::SkinButtonEdit* Ed_AccNo;
    toolkit::SkinEdit* bsSkinEdit2;
    toolkit::SkinButton* bsSkinButton1;
    toolkit::SkinButton* bsSkinButton2;
    toolkit::SkinPanel* bsSkinPanel2;
    toolkit::SkinPanel* bsSkinPanel4;
    Tzebdbgrid* zebdbgrid1;
    toolkit::Chart* Chart1;
    toolkit::BarSeries* Series1;
    toolkit::SkinPanel* bsSkinPanel3;
    // In the bottom panel: the month a long press is reading, or where it was stopped.
    toolkit::SkinStdLabel* Lb_Progress;
    // The figures taken elsewhere: the month grid copied or saved as CSV, the chart copied, saved
    // or printed, each from its context menu.
    toolkit::GridActions* zebdbgrid1Actions;
    toolkit::ChartActions* Chart1Actions;

    toolkit::SkinForm* bsBusinessSkinForm1;
    toolkit::SkinData* bsSkinData1;
    toolkit::CompressedStoredSkin* bsCompressedStoredSkin1;
    toolkit::SkinMessage* bsSkinMessage1;

    // The account list and the name query.
    toolkit::SqlDataSet* SQL_AccKind;
    toolkit::DataSetProvider* DSP_AccKind;
    toolkit::ClientDataSet* CDS_AccKind;
    toolkit::DataSource* DS_Search;
    toolkit::SqlQuery* SQLQuery1;
    // The totals query.
    toolkit::SqlDataSet* SQLDataSet1;
    toolkit::DataSetProvider* DataSetProvider1;
    toolkit::ClientDataSet* ClientDataSet1;
    // The month table.
    toolkit::ClientDataSet* CDS_TMP;
    toolkit::DataSource* DataSource1;

    // Event handlers. They may throw; the connections run them through the handler guard.
    void FormCreate();
    void bsSkinButton1Click();
    void bsSkinButton2Click();
    void Ed_AccNoExit();
    void Ed_AccNoButtonClick();
    // Enter steps to the next control in tab order, Esc to the previous one; true when handled.
    bool bsSkinEdit1KeyDown(int key);
    bool Ed_AccNoKeyDown(int key) { return bsSkinEdit1KeyDown(key); }
    bool bsSkinEdit2KeyDown(int key) { return bsSkinEdit1KeyDown(key); }

    // A press that has run this long (ms) shows each month as it arrives, and Esc, the exit button
    // or the frame's close stop it after the month being read.
    int progressDelay() const { return m_progressDelay; }
    void setProgressDelay(int ms) { m_progressDelay = ms; }
    bool isPressRunning() const { return m_pressing; }
    // What the printed page shows: the year, the account code and name of the totals on show, the
    // chart and the twelve totals.
    toolkit::ChartReport report() const;
    // The file name the save dialogs propose for the totals on show.
    QString exportName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // While a press runs, closing cancels the statement being read and waits for the press to stop;
    // while another action waits on the database, closing cancels that wait first.
    void done(int result) override;

private:
    void createComponents();
    void createSkin();
    void createMonthTable();
    void createChart();
    void createActions();
    void createQueries();
    void connectHandlers();
    // The account's name for the code in the account box; false when there is no such account.
    bool lookUpAccountName(QString* name);
    // Runs the account box's exit check before the focus would leave it: done, the code refused
    // (the focus stays), or failed on a database error (shown; the focus may go).
    enum class Leave { Done, Refused, Failed };
    Leave leaveAccountBox();
    // Enter and Esc in the three boxes: to the next or previous control of the design.
    void stepFocus(bool next);
    bool isInsideAccountBox(const QWidget* w) const;
    // The amount column as wide as the widest total needs, within the grid's panel.
    void fitAmountColumn();
    // Between two months of a long press: shows what was read and takes Esc and closing.
    void showProgress(const QString& nextMonth);
    void endPress();

    std::unique_ptr<Ui::FrmVantrel> ui;
    QPointer<QWindow> m_window; // watched for clicks that would move the focus
    bool m_checkingExit = false;
    bool m_centred = false;
    // The press: running, showing each month, asked to stop, asked to close (with the result).
    bool m_pressing = false;
    bool m_stopRequested = false;
    bool m_closeRequested = false;
    int m_closeResult = 0;
    int m_progressDelay = 250;
    // Months are read in order: those from m_monthsRead on are not the query's on show (when one was made).
    int m_monthsRead = 0;
    bool m_queried = false;
    int m_typedCodeLength = 0;
    toolkit::InputFence* m_fence = nullptr;
    toolkit::WaitFence* m_waitFence = nullptr;
    // What the last press queried: the grid and the chart show its totals, whatever the boxes say now.
    QString m_shownYear;
    QString m_shownCode;
    QString m_shownName;
};
