#include "analysis/FrmVantrel.h"

#include "ui_FrmVantrel.h"

#include "controls/zebdbgrid.h"
#include "data/AccountList.h"
#include "data/DataModPub.h"
#include "data/Statements.h"
#include "lookup/Getdata.h"
#include "toolkit/app/Abort.h"
#include "toolkit/app/Color.h"
#include "toolkit/app/FitToScreen.h"
#include "toolkit/app/Guard.h"
#include "toolkit/app/InputFence.h"
#include "toolkit/app/WaitCursor.h"
#include "toolkit/app/WaitFence.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartActions.h"
#include "toolkit/chart/ChartReport.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/Format.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/db/SqlQuery.h"
#include "toolkit/skin/CompressedStoredSkin.h"
#include "toolkit/skin/DesignFont.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinData.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/skin/SkinForm.h"
#include "toolkit/skin/SkinMessage.h"
#include "toolkit/skin/SkinPanel.h"
#include "toolkit/skin/SkinStdLabel.h"
#include "toolkit/widgets/GridActions.h"
#include "toolkit/widgets/GridColumn.h"
#include "toolkit/widgets/GridTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

namespace {

// The month grid's designed column widths.
constexpr int MonthWidth = 34;
constexpr int AmountWidth = 118;

const QStringList& sansSerif()
{
    static const QStringList families{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                      QStringLiteral("AR PL UMing TW")};
    return families;
}

const QStringList& arial()
{
    static const QStringList families{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("AR PL UMing TW")};
    return families;
}

const QStringList& ming()
{
    // 細明體 where it exists; the closest Ming face elsewhere.
    static const QStringList families{QStringLiteral("細明體"), QStringLiteral("PMingLiU"), QStringLiteral("MingLiU"),
                                      QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing HK"),
                                      QStringLiteral("Noto Serif CJK TC")};
    return families;
}

} // namespace

TFormVantrel::TFormVantrel(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::FrmVantrel>())
{
    ui->setupUi(this);
    bsSkinPanel1 = ui->bsSkinPanel1;
    bsSkinStdLabel1 = ui->bsSkinStdLabel1;
    bsSkinEdit1 = ui->bsSkinEdit1;
    bsSkinStdLabel3 = ui->bsSkinStdLabel3;
    Ed_AccNo = ui->Ed_AccNo;
    bsSkinEdit2 = ui->bsSkinEdit2;
    bsSkinButton1 = ui->bsSkinButton1;
    bsSkinButton2 = ui->bsSkinButton2;
    bsSkinPanel2 = ui->bsSkinPanel2;
    bsSkinPanel4 = ui->bsSkinPanel4;
    zebdbgrid1 = ui->zebdbgrid1;
    Chart1 = ui->Chart1;
    bsSkinPanel3 = ui->bsSkinPanel3;
    createComponents();
    connectHandlers();
    toolkit::guard(this, [this] { FormCreate(); });
    bsSkinEdit1->setFocus(Qt::OtherFocusReason);
}

TFormVantrel::~TFormVantrel() = default;

void TFormVantrel::createComponents()
{
    setFont(toolkit::designFont(sansSerif(), -11));
    createSkin();
    createMonthTable();
    createChart();
    createActions();
    createQueries();
}

// The skinned frame and the skin it takes its look from, which every control takes too.
void TFormVantrel::createSkin()
{
    bsCompressedStoredSkin1 = new toolkit::CompressedStoredSkin(this);
    bsCompressedStoredSkin1->setObjectName(QStringLiteral("bsCompressedStoredSkin1"));
    bsSkinData1 = new toolkit::SkinData(this);
    bsSkinData1->setObjectName(QStringLiteral("bsSkinData1"));
    bsSkinData1->setSkinEffects(true);
    bsSkinData1->setCompressedStoredSkin(bsCompressedStoredSkin1);
    bsBusinessSkinForm1 = new toolkit::SkinForm(this);
    bsBusinessSkinForm1->setObjectName(QStringLiteral("bsBusinessSkinForm1"));
    bsBusinessSkinForm1->setBorderIcons(toolkit::SkinForm::SystemMenu | toolkit::SkinForm::Minimize
                                        | toolkit::SkinForm::Maximize | toolkit::SkinForm::RollUp);
    bsBusinessSkinForm1->setShowIcon(false);
    bsBusinessSkinForm1->setCaptionFont(toolkit::designFont(arial(), 14, true));
    bsBusinessSkinForm1->setInactiveCaptionTextColor(toolkit::colors::ButtonShadow);
    bsBusinessSkinForm1->setSkinData(bsSkinData1);
    bsSkinMessage1 = new toolkit::SkinMessage(this);
    bsSkinMessage1->setObjectName(QStringLiteral("bsSkinMessage1"));
    bsSkinMessage1->setSkinData(bsSkinData1);
    bsSkinMessage1->setButtonSkinDataName(QStringLiteral("button"));
    bsSkinMessage1->setMessageLabelSkinDataName(QStringLiteral("stdlabel"));
    bsSkinMessage1->setFont(toolkit::designFont(arial(), 14));

    bsSkinPanel1->setBevel(toolkit::SkinPanel::Bevel::Raised);
    bsSkinPanel2->setBevel(toolkit::SkinPanel::Bevel::Raised);
    for (toolkit::SkinPanel* p : {bsSkinPanel1, bsSkinPanel2, bsSkinPanel3})
        p->setSkinData(bsSkinData1);
    bsSkinStdLabel1->setSkinData(bsSkinData1);
    bsSkinStdLabel3->setSkinData(bsSkinData1);
    bsSkinEdit1->setSkinData(bsSkinData1);
    bsSkinEdit1->setFont(toolkit::designFont(arial(), 14));
    bsSkinEdit1->setMaxLength(statements::TypedTextLength);
    Ed_AccNo->setSkinData(bsSkinData1);
    bsSkinEdit2->setSkinData(bsSkinData1);
    bsSkinButton1->setSkinData(bsSkinData1);
    bsSkinButton2->setSkinData(bsSkinData1);
    Lb_Progress = new toolkit::SkinStdLabel(bsSkinPanel3);
    Lb_Progress->setObjectName(QStringLiteral("Lb_Progress"));
    Lb_Progress->setSkinData(bsSkinData1);
    Lb_Progress->setFont(toolkit::designFont(arial(), 14));
    auto* progressRow = new QHBoxLayout(bsSkinPanel3);
    progressRow->setContentsMargins(24, 0, 12, 0);
    progressRow->addWidget(Lb_Progress);
}

// The month table and its grid.
void TFormVantrel::createMonthTable()
{
    CDS_TMP = new toolkit::ClientDataSet(this);
    CDS_TMP->setObjectName(QStringLiteral("CDS_TMP"));
    DataSource1 = new toolkit::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(CDS_TMP);
    zebdbgrid1->setDataSource(DataSource1);
    zebdbgrid1->setColor(toolkit::colors::LightYellow);
    zebdbgrid1->setFixedColor(toolkit::colors::LightYellow);
    zebdbgrid1->setFlat(true);
    // Tab leaves the grid as it leaves every other control, instead of stepping through its cells.
    zebdbgrid1->setOptions(zebdbgrid1->options() & ~toolkit::DBGrid::Tabs);
    zebdbgrid1->setFont(toolkit::designFont(ming(), -15));
    zebdbgrid1->setTitleFont(toolkit::designFont(sansSerif(), -11));
    zebdbgrid1->setZebra(true);
    zebdbgrid1->setZebraColor(toolkit::colors::White);
    zebdbgrid1->setZebraFontColor(toolkit::colors::WindowText);
    // A month the query on show has not read (stopped, or ended by an error, before it) keeps the
    // total it had, marked: it is not this query's.
    zebdbgrid1->setCellNote([this](int record, int dataCol) {
        return dataCol == 1 && m_queried && record >= m_monthsRead ? QStringLiteral("未讀取") : QString();
    });
}

void TFormVantrel::createChart()
{
    Chart1->setGradientVisible(true);
    Chart1->setBackWallColor(toolkit::colors::White);
    Chart1->setBackWallBrushClear(true);
    Chart1->setTitle({QString()});
    Series1 = new toolkit::BarSeries(Chart1);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setMarksVisible(true);
    Series1->setMarksArrowLength(20);
    Series1->setSeriesColor(toolkit::colors::Red);
    Series1->setXValuesOrderAscending(true);
    Series1->setXValuesDateTime(false);
    Series1->setYValuesName(QStringLiteral("Bar"));
    Series1->setYValuesOrdered(false);
    // A bar's mark reads as the amount does in the grid.
    Series1->setMarkFormatter([](double v) { return toolkit::floatToStr(v); });
    Chart1->addSeries(Series1);
    // Twelve months: while a long press adds them one by one, each bar appears where it stays.
    Chart1->setReservedPoints(12);
}

// Copy, export, save and print: each from its control's context menu, which the keyboard opens
// too. The chart comes after the grid in the tab order (Tab only: a click leaves the focus where
// it is).
void TFormVantrel::createActions()
{
    zebdbgrid1Actions = new toolkit::GridActions(zebdbgrid1, toolkit::GridTable::Rows::All,
                                                 toolkit::GridActions::Menu::CopyAndExport);
    zebdbgrid1Actions->setFileName([this] { return exportName(); });
    Chart1->setFocusPolicy(Qt::TabFocus);
    setTabOrder(zebdbgrid1, Chart1);
    Chart1Actions = new toolkit::ChartActions(Chart1);
    Chart1Actions->setReport([this] { return report(); });
    Chart1Actions->setFileName([this] { return exportName(); });
}

// The totals query; the account list, lent to the lookup dialog, and the name query.
void TFormVantrel::createQueries()
{
    auto connection = [] { return dataModPubConnection(); };
    SQLDataSet1 = new toolkit::SqlDataSet(this);
    SQLDataSet1->setObjectName(QStringLiteral("SQLDataSet1"));
    SQLDataSet1->setConnectionResolver(connection);
    SQLDataSet1->setMaxBlobSize(200);
    DataSetProvider1 = new toolkit::DataSetProvider(this);
    DataSetProvider1->setObjectName(QStringLiteral("DataSetProvider1"));
    DataSetProvider1->setDataSet(SQLDataSet1);
    DataSetProvider1->setAllowCommandText(true);
    ClientDataSet1 = new toolkit::ClientDataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    ClientDataSet1->setProvider(DataSetProvider1);

    // The account list, lent to the lookup dialog, and the name query.
    SQL_AccKind = new toolkit::SqlDataSet(this);
    SQL_AccKind->setObjectName(QStringLiteral("SQL_AccKind"));
    SQL_AccKind->setConnectionResolver(connection);
    SQL_AccKind->setCommandText(statements::accountList());
    SQL_AccKind->setMaxBlobSize(-1);
    DSP_AccKind = new toolkit::DataSetProvider(this);
    DSP_AccKind->setObjectName(QStringLiteral("DSP_AccKind"));
    DSP_AccKind->setDataSet(SQL_AccKind);
    DSP_AccKind->setAllowCommandText(true);
    CDS_AccKind = new toolkit::ClientDataSet(this);
    CDS_AccKind->setObjectName(QStringLiteral("CDS_AccKind"));
    CDS_AccKind->setProvider(DSP_AccKind);
    for (const toolkit::FieldDef& d : accountList::fields())
        CDS_AccKind->addField(d);
    DS_Search = new toolkit::DataSource(this);
    DS_Search->setObjectName(QStringLiteral("DS_Search"));
    DS_Search->setDataSet(CDS_AccKind);
    SQLQuery1 = new toolkit::SqlQuery(this);
    SQLQuery1->setObjectName(QStringLiteral("SQLQuery1"));
    SQLQuery1->setConnectionResolver(connection);
    SQLQuery1->setMaxBlobSize(200);
}

void TFormVantrel::connectHandlers()
{
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { toolkit::guard(this, [this] { bsSkinButton1Click(); }); });
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { toolkit::guard(this, [this] { bsSkinButton2Click(); }); });
    connect(Ed_AccNo, &toolkit::SkinButtonEdit::buttonClicked, this,
            [this] { toolkit::guard(this, [this] { Ed_AccNoButtonClick(); }); });
    // A long wait on the database (any action's): the input rules of a long press; Esc cancels the
    // statement, the exit button and the frame cancel it and close.
    m_waitFence = new toolkit::WaitFence(this, {bsSkinPanel1, bsSkinPanel2, bsSkinPanel3}, {bsSkinButton2},
                                         [] { return dataModPubConnection(); });
    // Keys typed while a press waits come through once it is over, as they did when the press held
    // the thread; once it shows its progress (between months) they are dropped.
    m_waitFence->setKeepKeys([this] { return !m_pressing || !m_fence; });
    m_waitFence->setHoldKeys([this] { return m_pressing; });
    m_waitFence->setOnEscape([this] {
        if (m_pressing)
            m_stopRequested = true;
    });
    m_waitFence->setOnWaiting([this](bool waiting) {
        if (waiting && m_pressing && !CDS_TMP->eof())
            Lb_Progress->setText(QStringLiteral("正在讀取 %1月…　按 Esc 停止查詢")
                                     .arg(CDS_TMP->fieldByName(QStringLiteral("MM"))->asString()));
    });
    for (QWidget* w : {static_cast<QWidget*>(bsSkinEdit1), static_cast<QWidget*>(Ed_AccNo), static_cast<QWidget*>(bsSkinEdit2)})
        w->installEventFilter(this);
    // The account box's length limit is for typing: a longer code picked in the lookup stays whole
    // until it is edited or replaced.
    m_typedCodeLength = Ed_AccNo->maxLength();
    connect(Ed_AccNo, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int limit = qMax(m_typedCodeLength, int(text.size()));
        if (Ed_AccNo->maxLength() != limit) {
            const int cursor = Ed_AccNo->cursorPosition();
            Ed_AccNo->setMaxLength(limit);
            Ed_AccNo->setCursorPosition(cursor);
        }
    });
}

void TFormVantrel::FormCreate()
{
    CDS_TMP->addFieldDef(QStringLiteral("MM"), toolkit::FieldType::String, 2);
    // Exact decimal digits: a total keeps every cent the statement returns, beyond what a double holds.
    CDS_TMP->addFieldDef(QStringLiteral("RAMT"), toolkit::FieldType::Bcd);
    CDS_TMP->addIndexDef(QStringLiteral("MMIndex"), QStringLiteral("MM"));
    CDS_TMP->createDataSet();
    for (int month = 1; month <= 12; ++month) {
        CDS_TMP->append();
        CDS_TMP->field(0)->setAsString(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
        CDS_TMP->field(1)->setAsInteger(0);
        CDS_TMP->post();
    }
    zebdbgrid1->column(0)->setTitle(QStringLiteral("月"));
    zebdbgrid1->column(1)->setTitle(QStringLiteral("收支金額"));
    zebdbgrid1->column(0)->setWidth(MonthWidth);
    zebdbgrid1->column(1)->setWidth(AmountWidth);
}

void TFormVantrel::bsSkinButton1Click()
{
    // One press at a time: a click while one runs starts nothing.
    if (m_pressing)
        return;
    m_pressing = true;
    if (toolkit::SqlConnection* c = SQLDataSet1->connection())
        c->expectCalls();
    m_stopRequested = false;
    m_monthsRead = 0;
    // However the press ends (done, stopped, a database error), the dialog is left as it was.
    struct PressScope {
        TFormVantrel* form;
        ~PressScope() { form->endPress(); }
    } scope{this};
    const toolkit::WaitCursor wait;
    // However the press ends, the totals it wrote are shown whole.
    const auto fitWhenDone = qScopeGuard([this] { fitAmountColumn(); });
    // One statement for the whole press, even while a long one lets events through between months.
    SQLDataSet1->keepStatement();
    const QString year = bsSkinEdit1->text();
    const QString code = Ed_AccNo->text();
    m_shownYear = year;
    m_shownCode = code;
    m_shownName = bsSkinEdit2->text();
    // From here every month is the earlier query's until this one has read it.
    m_queried = true;
    zebdbgrid1->notesChanged();
    QElapsedTimer clock;
    clock.start();
    Series1->clear();
    CDS_TMP->first();
    while (!CDS_TMP->eof()) {
        ClientDataSet1->close();
        ClientDataSet1->setCommandText(statements::monthTotal());
        ClientDataSet1->params().setString(QStringLiteral("YY"), year);
        ClientDataSet1->params().setString(QStringLiteral("MM"), CDS_TMP->fieldByName(QStringLiteral("MM"))->asString());
        ClientDataSet1->params().setString(QStringLiteral("ACC_NO"), code);
        try {
            ClientDataSet1->open();
        } catch (const toolkit::Cancelled&) {
            // Stopped in the middle of the month: the months read keep their totals.
            m_stopRequested = true;
            break;
        }
        // Read as text and converted with the same rules the text was made with. The month keeps
        // every digit the statement returned; the chart draws from the nearest double.
        const toolkit::Field* sum = ClientDataSet1->isEmpty() ? nullptr : ClientDataSet1->field(0);
        const QString text = sum ? sum->asString() : QString();
        bool isNumber = false;
        const double total = toolkit::strToFloat(text, &isNumber);
        QString exact = isNumber ? sum->plainTextOf(sum->value()) : QString();
        if (exact.isEmpty())
            exact = toolkit::floatToPlainStr(total);
        ++m_monthsRead;
        toolkit::Field* amount = CDS_TMP->fieldByName(QStringLiteral("RAMT"));
        CDS_TMP->edit();
        amount->setAsString(exact);
        CDS_TMP->post();
        const toolkit::TColor color = total > 0 ? toolkit::colors::Blue : toolkit::colors::Red;
        Series1->add(total, CDS_TMP->fieldByName(QStringLiteral("MM"))->asString() + QStringLiteral("月"), color,
                     amount->displayText());
        CDS_TMP->next();
        // Stopped as the month's answer came.
        if (m_stopRequested)
            break;
        // A quick press paints once, when it is over. A long one shows each month as it comes and
        // can be stopped here, between two statements: the one being read always finishes.
        if (!CDS_TMP->eof() && clock.elapsed() >= m_progressDelay) {
            showProgress(CDS_TMP->fieldByName(QStringLiteral("MM"))->asString());
            if (m_stopRequested)
                break;
        }
    }
}

void TFormVantrel::fitAmountColumn()
{
    // Never narrower than designed; never wider than the panel leaves beside the months, where a
    // total still too wide shows the overflow sign.
    toolkit::GridColumn* month = zebdbgrid1->column(0);
    toolkit::GridColumn* amount = zebdbgrid1->column(1);
    if (!month || !amount)
        return;
    const int room = zebdbgrid1->viewport()->width() - month->width();
    amount->setWidth(qMax(AmountWidth, qMin(zebdbgrid1->fullWidth(1), room)));
}

void TFormVantrel::showProgress(const QString& nextMonth)
{
    if (!m_fence) {
        // Only Esc, the exit button and the frame (move, minimise, close) take input meanwhile.
        m_fence = new toolkit::InputFence(this, {bsSkinPanel1, bsSkinPanel2, bsSkinPanel3}, {bsSkinButton2},
                                          [this] { m_stopRequested = true; }, this);
    }
    Lb_Progress->setText(QStringLiteral("正在讀取 %1月…　按 Esc 停止查詢").arg(nextMonth));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFormVantrel::endPress()
{
    SQLDataSet1->releaseKeep();
    // What was typed during its first waits, unless it showed its progress or was stopped.
    if (m_fence || m_stopRequested || m_closeRequested)
        m_waitFence->dropKeys();
    else
        m_waitFence->releaseKeys();
    delete m_fence;
    m_fence = nullptr;
    // Where a press stopped or failed stays said until the next press, beside the months it did not
    // read; a press that ran to the end says nothing.
    if (m_monthsRead >= 12) {
        if (!Lb_Progress->text().isEmpty())
            Lb_Progress->clear();
    } else {
        const QString read = m_monthsRead > 1    ? QStringLiteral("已讀取 01月至 %1月").arg(m_monthsRead, 2, 10, QLatin1Char('0'))
                             : m_monthsRead == 1 ? QStringLiteral("已讀取 01月")
                                                 : QStringLiteral("未讀取任何月份");
        Lb_Progress->setText((m_stopRequested ? QStringLiteral("查詢已停止：") : QStringLiteral("查詢未完成：")) + read);
    }
    m_pressing = false;
    if (m_closeRequested) {
        m_closeRequested = false;
        QDialog::done(m_closeResult);
    }
}

void TFormVantrel::done(int result)
{
    if (m_pressing) {
        m_closeRequested = true;
        m_closeResult = result;
        m_stopRequested = true;
        // The statement being read is cancelled; the press then ends and the dialog with it.
        if (toolkit::SqlConnection* c = dataModPubConnection())
            c->cancelWait();
        return;
    }
    // Any other action waiting on the database: cancelled, then the dialog closes.
    if (m_waitFence->deferClose(result))
        return;
    QDialog::done(result);
}

toolkit::ChartReport TFormVantrel::report() const
{
    toolkit::ChartReport r;
    r.heading << windowTitle();
    QStringList about;
    if (!m_shownYear.isEmpty())
        about << QStringLiteral("查詢年度 %1").arg(m_shownYear);
    const QString account = QStringList{m_shownCode, m_shownName}.join(QLatin1Char(' ')).trimmed();
    if (!account.isEmpty())
        about << QStringLiteral("會計科目 %1").arg(account);
    if (!about.isEmpty())
        r.heading << about.join(QStringLiteral("　"));
    const toolkit::GridTable table = toolkit::GridTable::of(*zebdbgrid1, toolkit::GridTable::Rows::All);
    r.columnTitles = table.titles();
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << table.text(row, c);
        r.rows << cells;
    }
    for (int c = 0; c < table.columnCount(); ++c)
        if (table.isFigureColumn(c))
            r.figureColumns << c;
    return r;
}

QString TFormVantrel::exportName() const
{
    QStringList parts{windowTitle()};
    for (const QString& s : {m_shownYear, m_shownCode})
        if (!s.trimmed().isEmpty())
            parts << s.trimmed();
    return parts.join(QLatin1Char('_'));
}

void TFormVantrel::bsSkinButton2Click()
{
    reject();
}

bool TFormVantrel::lookUpAccountName(QString* name)
{
    SQLQuery1->close();
    SQLQuery1->setSql(statements::accountByCode());
    SQLQuery1->params().setString(QStringLiteral("ACC_NO"), Ed_AccNo->text());
    SQLQuery1->open();
    if (SQLQuery1->fieldByName(QStringLiteral("ACC_NO"))->isNull())
        return false;
    *name = SQLQuery1->fieldByName(QStringLiteral("ACC_NAME"))->asString();
    return true;
}

void TFormVantrel::Ed_AccNoExit()
{
    const QString code = Ed_AccNo->text();
    if (code.isEmpty() || code.at(0) <= QLatin1Char('3')) {
        bsSkinMessage1->warning(QStringLiteral("科目不合法..!"));
        Ed_AccNo->clear();
        bsSkinEdit2->clear();
        Ed_AccNo->setFocus(Qt::OtherFocusReason);
        toolkit::abortSilently();
    }
    // The name beside a code is that code's: none for a code that has no account.
    bsSkinEdit2->clear();
    QString name;
    if (lookUpAccountName(&name))
        bsSkinEdit2->setText(name);
}

void TFormVantrel::Ed_AccNoButtonClick()
{
    if (!CDS_AccKind->active())
        CDS_AccKind->open();
    TFrmgetdata* dialog = TFrmgetdata::CreateDialog();
    dialog->SearchSource = DS_Search;
    dialog->TableName = QStringLiteral("ACC_KIND");
    dialog->SearchDataSet = CDS_AccKind;
    if (!dialog->Execute())
        return;
    const QString code = DS_Search->dataSet()->fieldByName(QStringLiteral("ACC_NO"))->asString();
    // Whole, also beyond the length typing is held to.
    Ed_AccNo->setMaxLength(qMax(m_typedCodeLength, int(code.size())));
    Ed_AccNo->setText(code);
    bsSkinEdit2->clear();
    QString name;
    if (lookUpAccountName(&name)) {
        bsSkinEdit2->setText(name);
        return;
    }
    bsSkinMessage1->warning(QStringLiteral("科目代號輸入錯誤..!"));
    Ed_AccNo->setFocus(Qt::OtherFocusReason);
}

bool TFormVantrel::bsSkinEdit1KeyDown(int key)
{
    if (key == 13) {
        stepFocus(true);
        return true;
    }
    if (key == 27) {
        stepFocus(false);
        return true;
    }
    return false;
}

void TFormVantrel::stepFocus(bool next)
{
    // Enter and Esc step among the designed controls: the chart's tab stop, there for its menu, is
    // Tab's alone, so that Esc in the year box wraps round to the grid.
    const Qt::FocusPolicy chartPolicy = Chart1->focusPolicy();
    Chart1->setFocusPolicy(Qt::NoFocus);
    const auto restore = qScopeGuard([&] { Chart1->setFocusPolicy(chartPolicy); });
    focusNextPrevChild(next);
}

bool TFormVantrel::isInsideAccountBox(const QWidget* w) const
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == Ed_AccNo)
            return true;
    return false;
}

TFormVantrel::Leave TFormVantrel::leaveAccountBox()
{
    if (m_checkingExit)
        return Leave::Done;
    m_checkingExit = true;
    const auto done = qScopeGuard([this] { m_checkingExit = false; });
    try {
        Ed_AccNoExit();
        return Leave::Done;
    } catch (const toolkit::Abort&) {
        return Leave::Refused;
    } catch (...) {
        // A database error says nothing against the code: it is shown, and the focus may go, or
        // a database out of reach would hold it in the box.
        toolkit::reportException(this, std::current_exception());
        return Leave::Failed;
    }
}

bool TFormVantrel::focusNextPrevChild(bool next)
{
    if (isInsideAccountBox(focusWidget()) && leaveAccountBox() == Leave::Refused)
        return true; // the focus stays in the account box
    return QDialog::focusNextPrevChild(next);
}

bool TFormVantrel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == bsSkinEdit1 || watched == Ed_AccNo || watched == bsSkinEdit2)) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            code = 13;
        else if (key->key() == Qt::Key_Escape)
            code = 27;
        // Both Enter keys give code 13, with or without Shift or Ctrl held.
        const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier);
        if (code && held == Qt::NoModifier) {
            bool handled = false;
            toolkit::guard(this, [&] {
                if (watched == bsSkinEdit1)
                    handled = bsSkinEdit1KeyDown(code);
                else if (watched == Ed_AccNo)
                    handled = Ed_AccNoKeyDown(code);
                else
                    handled = bsSkinEdit2KeyDown(code);
            });
            // Consumed here: the dialog would otherwise take Esc as Cancel.
            return handled;
        }
    }
    // A click that would take the focus out of the account box runs its exit check first. It is
    // caught at the window, before Qt moves the focus to the clicked control.
    if (watched == m_window && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && isInsideAccountBox(focusWidget())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* target = childAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        // The control that would take the focus: the clicked one or the first of its parents that takes it.
        while (target && target != this && !(target->isEnabled() && (target->focusPolicy() & Qt::ClickFocus)))
            target = target->parentWidget();
        // The exit button closes the dialog whatever the box holds: it is not checked.
        if (target && target != this && target != bsSkinButton2 && !isInsideAccountBox(target)) {
            switch (leaveAccountBox()) {
            case Leave::Done:
                break;
            case Leave::Refused:
                return true; // the click is dropped: the focus stays and the other control's action does not run
            case Leave::Failed:
                // The error box took the button's release: the focus goes where the click sent it,
                // and a second click acts.
                target->setFocus(Qt::MouseFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormVantrel::keyPressEvent(QKeyEvent* event)
{
    // There is no Cancel button: Esc does not close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormVantrel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWindow* w = windowHandle(); w && w != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = w;
        w->installEventFilter(this);
    }
    if (!m_centred) {
        m_centred = true;
        toolkit::fitToScreen(this); // scaled for a high DPI on a small screen: it scrolls
        if (QScreen* screen = this->screen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
}
