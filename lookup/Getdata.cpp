#include "lookup/Getdata.h"

#include "ui_Getdata.h"

#include "data/DataModPub.h"
#include "toolkit/app/Abort.h"
#include "toolkit/app/Accessibility.h"
#include "toolkit/app/FitToScreen.h"
#include "toolkit/app/Guard.h"
#include "toolkit/app/WaitCursor.h"
#include "toolkit/app/WaitFence.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/db/SqlIdentifier.h"
#include "toolkit/widgets/GridActions.h"
#include "toolkit/widgets/GridColumn.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <utility>

namespace Getdata {
bool Confirmed = false;
QStringList* SqlLines = nullptr;
TFrmgetdata* Frmgetdata = nullptr;
} // namespace Getdata

// Resources of a static library must be registered by hand, and only once the code runs.
static void initLookupResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(Getdata);
        done = true;
    }
}

namespace {

using toolkit::DBGrid;

const char* const NoFieldChosen = "請選擇查詢條件!";
const char* const NothingFound = "找不到該條件資料!";

enum MatchMode { Exact = 0, Prefix = 1, Contains = 2 };

// The longest VARCHAR the server takes in UTF8 (four bytes a character).
constexpr qsizetype MaxPattern = 8191;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void makeWhite(QWidget* panel)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    panel->setAutoFillBackground(true);
}

} // namespace

TFrmgetdata* TFrmgetdata::CreateDialog()
{
    auto* dialog = new TFrmgetdata;
    Getdata::Frmgetdata = dialog;
    return dialog;
}

TFrmgetdata::TFrmgetdata()
    : QDialog(nullptr),
      SQLDataSet1(new toolkit::SqlDataSet(this)),
      DataSetProvider1(new toolkit::DataSetProvider(this)),
      CDS_Query(new toolkit::ClientDataSet(this)),
      ui(std::make_unique<Ui::TFrmgetdata>()),
      m_standby(new toolkit::ClientDataSet(this)),
      m_matchMode(new QButtonGroup(this))
{
    initLookupResources();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    for (QWidget* panel : {static_cast<QWidget*>(ui->Panel1), static_cast<QWidget*>(ui->Panel2),
                           static_cast<QWidget*>(ui->Panel3), static_cast<QWidget*>(ui->Panel4)})
        makeWhite(panel);
    // For assistive tools: panels inside the dialog, without the hidden navigator and field list;
    // the chooser's box named as the chooser; the buttons without their keys ("確定", not "確定Y").
    for (QWidget* panel : {static_cast<QWidget*>(ui->Panel1), static_cast<QWidget*>(ui->Panel2),
                           static_cast<QWidget*>(ui->Panel3), static_cast<QWidget*>(ui->Panel4),
                           static_cast<QWidget*>(ui->Panel5)})
        toolkit::accessibility::showShownChildrenOnly(panel, QAccessible::Pane);
    if (QLineEdit* chooserText = ui->ComboBox1->lineEdit())
        chooserText->setAccessibleName(ui->Label1->text());
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->BTCMDOK), static_cast<QAbstractButton*>(ui->BDCMDNOT),
                               static_cast<QAbstractButton*>(ui->SpeedButton1), static_cast<QAbstractButton*>(ui->SpeedButton2)})
        toolkit::accessibility::nameWithoutMnemonic(b);

    m_matchMode->setExclusive(true);
    m_matchMode->addButton(ui->RadioGroup1Item0, Exact);
    m_matchMode->addButton(ui->RadioGroup1Item1, Prefix);
    m_matchMode->addButton(ui->RadioGroup1Item2, Contains);

    LookupGrid* grid = ui->DBGrid1;
    grid->setOptions(DBGrid::Titles | DBGrid::Indicator | DBGrid::ColumnResize | DBGrid::RowSelect
                     | DBGrid::AlwaysShowSelection);
    grid->setReadOnly(true);
    grid->setBorder(false);
    grid->setColor(toolkit::colors::Window);
    grid->setFixedColor(toolkit::colors::ButtonFace);
    grid->setAlternateColor(toolkit::colors::LightYellow);
    grid->setBackgroundImage(QImage(QStringLiteral(":/lookup/images/gridback.png")));
    // Ctrl+C: the current record, tab-separated, to take an account's code and name elsewhere.
    new toolkit::GridActions(grid, toolkit::GridTable::Rows::Current, toolkit::GridActions::Menu::None);

    SQLDataSet1->setObjectName(QStringLiteral("SQLDataSet1"));
    SQLDataSet1->setConnectionResolver(&dataModPubConnection);
    DataSetProvider1->setObjectName(QStringLiteral("DataSetProvider1"));
    DataSetProvider1->setDataSet(SQLDataSet1);
    DataSetProvider1->setAllowCommandText(true);
    CDS_Query->setObjectName(QStringLiteral("CDS_Query"));
    CDS_Query->setProvider(DataSetProvider1);
    m_standby->setObjectName(QStringLiteral("CDS_QueryStandby"));
    m_standby->setProvider(DataSetProvider1);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { toolkit::guard(this, [this] { SpeedButton1Click(); }); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { toolkit::guard(this, [this] { SpeedButton2Click(); }); });
    connect(ui->BTCMDOK, &QToolButton::clicked, this, [this] { toolkit::guard(this, [this] { BTCMDOK1Click(); }); });
    connect(ui->BDCMDNOT, &QToolButton::clicked, this, [this] { toolkit::guard(this, [this] { BDCMDNOTClick(); }); });
    connect(qApp, &QApplication::focusChanged, this, &TFrmgetdata::focusMoved);
    // Keys reach the chooser itself, which hands them to its line edit.
    ui->ComboBox1->installEventFilter(this);
    ui->Edit1->installEventFilter(this);
    ui->DBGrid1->installEventFilter(this);
    // The search text, with the wildcards around it, must fit the longest text the server compares.
    ui->Edit1->setMaxLength(int(MaxPattern) - 2);
    // A long search: only Esc (stops it), the cancel button and the frame (stop it and close).
    m_waitFence = new toolkit::WaitFence(this,
                                         {ui->Panel1, ui->Panel2, ui->Panel3, ui->Panel4, ui->Panel5},
                                         {ui->BDCMDNOT}, &dataModPubConnection);

    FormCreate();
}

TFrmgetdata::~TFrmgetdata()
{
    // Our children are destroyed after this body, moving the focus as they go: no slot of ours may
    // run on what is left of this object then.
    disconnect(qApp, &QApplication::focusChanged, this, &TFrmgetdata::focusMoved);
    // Our own widgets let go of the caller's data source first.
    ui->DBGrid1->setDataSource(nullptr);
    ui->DBNavigator1->setDataSource(nullptr);
    for (toolkit::DBNavButton* b : {ui->dbSBtnFirst, ui->dbSBtnPrior, ui->dbSBtnNext, ui->dbSBtnLast})
        b->setDataSource(nullptr);
    // The caller's data source may point at a result set of ours, which dies with us: give it back
    // the dataset it browses.
    if (SearchSource) {
        const toolkit::DataSet* shown = SearchSource->dataSet();
        if (shown == CDS_Query || shown == m_standby)
            SearchSource->setDataSet(SearchDataSet);
    }
    if (Getdata::SqlLines && Getdata::SqlLines == m_sqlLines.get())
        Getdata::SqlLines = nullptr;
    if (Getdata::Frmgetdata == this)
        Getdata::Frmgetdata = nullptr;
}

bool TFrmgetdata::Execute()
{
    Getdata::Confirmed = false;
    if (m_closed)
        return false; // shown once: it is on its way out
    m_activated = false;
    centreOnScreen();
    exec();
    return Getdata::Confirmed;
}

toolkit::DataSet* TFrmgetdata::currentDataSet() const
{
    return ui->DBGrid1->dataSet();
}

void TFrmgetdata::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

bool TFrmgetdata::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        activateOnce();
    return QDialog::event(event);
}

void TFrmgetdata::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (toolkit::fitToScreen(this)) // scaled for a high DPI on a small screen: it scrolls
        centreOnScreen();
    // Where the window system never activates the dialog, it is still set up once it is shown.
    QMetaObject::invokeMethod(this, [this] { activateOnce(); }, Qt::QueuedConnection);
}

void TFrmgetdata::activateOnce()
{
    // Qt activates the dialog again whenever a box over it closes: set it up once per showing.
    if (m_activated || !isVisible())
        return;
    m_activated = true;
    toolkit::guard(this, [this] { FormActivate(); });
}

void TFrmgetdata::keyPressEvent(QKeyEvent* event)
{
    // Only the field chooser closes the dialog with Esc.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmgetdata::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == ui->ComboBox1 && (isEnter(key) || key == Qt::Key_Escape)) {
            toolkit::guard(this, [&] { ComboBox1KeyDown(key); });
            return true;
        }
        if (watched == ui->Edit1 && isEnter(key)) {
            toolkit::guard(this, [&] { Edit1KeyDown(key); });
            return true;
        }
        if (watched == ui->DBGrid1 && isEnter(key)) {
            toolkit::guard(this, [&] { dbgrid1KeyDown(key); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmgetdata::focusMoved(QWidget* old, QWidget* now)
{
    // Leaving the match-mode group for another control of this dialog; a box over the dialog
    // taking the focus for a while is not leaving it.
    if (!old || !now || now->window() != this)
        return;
    if (ui->RadioGroup1->isAncestorOf(old) && !ui->RadioGroup1->isAncestorOf(now))
        toolkit::guard(this, [this] { RadioGroup1Exit(); });
}

void TFrmgetdata::done(int result)
{
    if (m_waitFence->deferClose(result))
        return;
    FormClose();
    QDialog::done(result);
}

int TFrmgetdata::matchMode() const
{
    const int id = m_matchMode->checkedId();
    return id < 0 ? Exact : id;
}

void TFrmgetdata::setMatchMode(int mode)
{
    if (QAbstractButton* b = m_matchMode->button(mode))
        b->setChecked(true);
}

int TFrmgetdata::chosenField() const
{
    const QString text = ui->ComboBox1->currentText();
    const int current = ui->ComboBox1->currentIndex();
    if (current >= 0 && ui->ComboBox1->itemText(current) == text)
        return current;
    // A typed name picks its entry whatever its case; one that matches none picks nothing.
    return ui->ComboBox1->findText(text, Qt::MatchFixedString);
}

void TFrmgetdata::relabelGrid()
{
    for (int i = 0; i < ui->ComboBox1->count(); ++i)
        if (toolkit::GridColumn* c = ui->DBGrid1->column(i))
            c->setTitle(ui->ComboBox1->itemText(i));
}

void TFrmgetdata::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("PlainMessageBox"));
    toolkit::accessibility::makeAlert(&box);
    box.exec();
}

void TFrmgetdata::FormCreate()
{
    m_sqlLines = std::make_unique<QStringList>();
    Getdata::SqlLines = m_sqlLines.get();
}

void TFrmgetdata::FormActivate()
{
    try {
        if (!SearchSource)
            throw toolkit::Error(QStringLiteral("查詢對話框沒有可瀏覽的資料來源"));
        SearchSource->setDataSet(SearchDataSet);
        ui->DBGrid1->setDataSource(SearchSource);
        ui->DBNavigator1->setDataSource(SearchSource);
        for (toolkit::DBNavButton* b : {ui->dbSBtnFirst, ui->dbSBtnPrior, ui->dbSBtnNext, ui->dbSBtnLast})
            b->setDataSource(SearchSource);
        // Each field once, position i of both lists describing the same field.
        ui->ComboBox1->clear();
        ui->ComboBox2->clear();
        if (const toolkit::DataSet* ds = SearchSource->dataSet()) {
            for (int i = 0; i < ds->fieldCount(); ++i) {
                ui->ComboBox1->addItem(ds->field(i)->displayName());
                ui->ComboBox2->addItem(ds->field(i)->fullName());
            }
        }
        ui->ComboBox1->setCurrentIndex(-1);
        SpeedButton2Click();
    } catch (...) {
        setMatchMode(Exact);
        throw;
    }
    setMatchMode(Exact);
}

void TFrmgetdata::FormClose()
{
    m_closed = true;
    if (Getdata::SqlLines == m_sqlLines.get())
        Getdata::SqlLines = nullptr;
    m_sqlLines.reset();
    // Freed once control is back in the event loop: the caller still reads the confirmed record.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFrmgetdata::SpeedButton1Click()
{
    if (ui->ComboBox1->currentText().isEmpty()) {
        showMessage(QString::fromUtf8(NoFieldChosen));
        toolkit::abortSilently();
    }
    const int position = chosenField();
    if (position < 0 || position >= ui->ComboBox2->count()) {
        showMessage(QString::fromUtf8(NoFieldChosen));
        toolkit::abortSilently();
    }
    if (!SearchSource)
        throw toolkit::Error(QStringLiteral("查詢對話框沒有可瀏覽的資料來源"));
    const QString fieldName = ui->ComboBox2->itemText(position);

    QString pattern = ui->Edit1->text();
    switch (matchMode()) {
    case Prefix:
        pattern = pattern + QLatin1Char('%');
        break;
    case Contains:
        pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
        break;
    default:
        break;
    }

    // The names reach the statement only as quoted identifiers, the text only as a parameter. The
    // field's name is the column's own, as the server stores it; the table's is SQL the caller
    // wrote. The server would take the parameter for a value of the field itself and refuse a
    // pattern longer than the field ("%" + a whole code + "%"), so it is given a type of its own
    // length.
    if (!m_sqlLines)
        m_sqlLines = std::make_unique<QStringList>();
    QStringList& lines = *m_sqlLines;
    lines.clear();
    lines << QStringLiteral("select * from") << toolkit::sqlIdentifierAsWritten(TableName) + QLatin1Char(' ')
          << QStringLiteral("where") << toolkit::sqlIdentifier(fieldName)
          << QStringLiteral("like cast(:PATTERN as varchar(%1))").arg(qBound(qsizetype(1), pattern.size(), MaxPattern))
          << ExtraCondition;

    toolkit::ClientDataSet* target = SearchSource->dataSet() == CDS_Query ? m_standby : CDS_Query;
    {
        toolkit::WaitCursor wait;
        target->close();
        target->setCommandText(lines.join(QLatin1Char('\n')));
        target->params().clear();
        target->params().setString(QStringLiteral("PATTERN"), pattern);
        try {
            target->open();
        } catch (...) {
            target->close();
            throw;
        }
    }

    if (target->recordCount() > 0) {
        if (target != CDS_Query) {
            std::swap(CDS_Query, m_standby);
            CDS_Query->setObjectName(QStringLiteral("CDS_Query"));
            m_standby->setObjectName(QStringLiteral("CDS_QueryStandby"));
        }
        SearchSource->setDataSet(CDS_Query);
        m_standby->close(); // the rows shown before
    } else {
        target->close();
        showMessage(QString::fromUtf8(NothingFound));
    }
    relabelGrid();
}

void TFrmgetdata::SpeedButton2Click()
{
    ui->Edit1->clear();
    const auto refreshNames = [this] {
        const toolkit::DataSet* ds = ui->DBGrid1->dataSet();
        if (!ds)
            return;
        for (int i = 0; i < ds->fieldCount(); ++i) {
            if (i < ui->ComboBox1->count())
                ui->ComboBox1->setItemText(i, ds->field(i)->displayName());
            if (i < ui->ComboBox2->count())
                ui->ComboBox2->setItemText(i, ds->field(i)->fullName());
        }
    };
    try {
        if (!SearchSource)
            throw toolkit::Error(QStringLiteral("查詢對話框沒有可瀏覽的資料來源"));
        SearchSource->setDataSet(SearchDataSet);
    } catch (...) {
        refreshNames();
        throw;
    }
    refreshNames();
}

void TFrmgetdata::ComboBox1KeyDown(int key)
{
    if (isEnter(key))
        ui->DBGrid1->setFocus();
    else if (key == Qt::Key_Escape)
        close();
}

void TFrmgetdata::Edit1KeyDown(int key)
{
    if (isEnter(key) && !ui->Edit1->text().isEmpty())
        SpeedButton1Click();
}

void TFrmgetdata::RadioGroup1Exit()
{
    if (!ui->Edit1->text().isEmpty() && !ui->ComboBox1->currentText().isEmpty())
        SpeedButton1Click();
}

void TFrmgetdata::dbgrid1KeyDown(int key)
{
    if (isEnter(key)) {
        Getdata::Confirmed = true;
        close();
    }
}

void TFrmgetdata::BTCMDOK1Click()
{
    Getdata::Confirmed = true;
    close();
}

void TFrmgetdata::BDCMDNOTClick()
{
    Getdata::Confirmed = false;
    close();
}
