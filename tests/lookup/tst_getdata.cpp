/*
 * Drives the lookup dialog TFrmgetdata through real widgets against a sample database and compares
 * what it finds with what isql finds for the same condition. A test usually builds an AccountList,
 * gets a dialog from it and hands runDialog a script, which a timer runs while Execute sits in its
 * modal loop. The script works the controls through search() and reads the result from
 * currentDataSet(), while g_errors and MessageCatcher collect what the dialog would have told the
 * user. The database and data module are shared by all tests and set up once. Closed dialogs are
 * freed between tests, and cleanup() checks that the dialog's globals went with them.
 */
#include <QApplication>

#include "data/AccountList.h"
#include "data/DataModPub.h"
#include "data/Statements.h"
#include "lookup/Getdata.h"
#include "tests/fixture/Accessible.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/ModelTester.h"
#include "tests/fixture/PaintedText.h"
#include "tests/fixture/ToolTips.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Format.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/DBNavButton.h"
#include "toolkit/widgets/GridColumn.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

using toolkit::ClientDataSet;
using toolkit::DataSet;
using toolkit::DataSource;
using toolkit::DBNavButton;
using toolkit::FieldDef;
using toolkit::FieldType;

namespace {

// init() empties it before every test function and every data row, so a size of 1 in a test means
// that this row's own search raised exactly one error.
QStringList g_errors; // what the default error box would have shown

// Installed as the error box hook by initTestCase. It only records the text and opens no window,
// so a refused search returns to the script without anyone having to press a button.
void collectError(QWidget*, const QString& message)
{
    g_errors << message;
}

const QString NoFieldChosen = QStringLiteral("請選擇查詢條件!");
const QString NothingFound = QStringLiteral("找不到該條件資料!");

// The analysis form's account list: "select * from ACC_KIND" with its designed, labelled fields.
// Without designed fields, the fields are the result's, named as the server describes them.
struct AccountList {
    // The members are declared in the order they depend on each other. Destruction runs backwards,
    // so cds goes before the provider it reads through, and the provider before its sql.
    toolkit::SqlDataSet sql;
    toolkit::DataSetProvider provider;
    ClientDataSet cds;
    DataSource source;

    // The defaults give the analysis form's list. With another statement and designedFields false,
    // the same chain browses any table under the server's own column names, as namesAsStored
    // needs.
    explicit AccountList(const QString& statement = statements::accountList(), bool designedFields = true)
    {
        // The connection is looked up through dataModPubConnection, so the list can only be built
        // after initTestCase has made the data module.
        sql.setConnectionResolver(&dataModPubConnection);
        sql.setCommandText(statement);
        provider.setDataSet(&sql);
        provider.setAllowCommandText(true);
        cds.setProvider(&provider);
        if (designedFields) {
            for (const FieldDef& d : accountList::fields())
                cds.addField(d);
        }
        // The watch starts before open(), so the model signals sent while the rows arrive are
        // covered too.
        fixture::watchAsModel(&cds);
        cds.open();
    }

    // A lookup over this list, its members set as the analysis form sets them.
    TFrmgetdata* createDialog()
    {
        // Nothing here owns the dialog. It is freed by a deferred delete after it has closed, so a
        // test that needs it later must hold it in a QPointer.
        TFrmgetdata* d = TFrmgetdata::CreateDialog();
        // Its result sets (a search's rows, and the one kept for the next search), through every
        // search, reset and re-pointing of the grid.
        for (ClientDataSet* results : d->findChildren<ClientDataSet*>())
            fixture::watchAsModel(results);
        // While a search result is on show the dialog points this source at its own result set,
        // and at cds again after a reset or once it is freed. Callers read the picked record
        // through it.
        d->SearchSource = &source;
        d->TableName = QStringLiteral("ACC_KIND");
        d->SearchDataSet = &cds;
        return d;
    }
};

// Finds a child by object name and type. A base type works as well: part<QToolButton> also finds a
// DBNavButton. Callers use the pointer without a check, so the name has to exist in the dialog;
// the warning tells which one did not.
template <typename T>
T* part(QObject* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no %s", name);
    return w;
}

// Presses OK on every plain message box that comes up while it lives, keeping their texts.
class MessageCatcher {
public:
    // Polls every 5 ms. A modal box runs its own event loop in which this timer still fires, so
    // the click that brought the box up returns with the box already answered and its text
    // recorded. A script can therefore check texts on its next line.
    MessageCatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Only the plain message box is answered; the dialog under test is modal too and must
            // be left alone. A box already clicked can still be the active modal widget at the
            // next tick, and m_seen keeps its text from being recorded twice.
            if (!box || box->objectName() != QLatin1String("PlainMessageBox") || m_seen.contains(box))
                return;
            // Everything is read from the box before the click, since the box closes on it and may
            // be gone afterwards.
            m_seen << box;
            texts << box->text();
            icons << box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    QTimer m_timer;
    // The QPointers turn null when a box is destroyed, so a later box that happens to get the same
    // address is not mistaken for one already seen.
    QList<QPointer<QMessageBox>> m_seen;
};

// Runs the dialog; the script runs once the dialog is up and has set itself up. Whatever the script
// leaves open is closed as with the window's close button. Returns what Execute returned.
bool runDialog(TFrmgetdata* dialog, const std::function<void(TFrmgetdata*)>& script)
{
    // Waits inside a script may free the dialog once it has closed.
    const QPointer<TFrmgetdata> alive = dialog;
    // Execute blocks until the dialog closes, so the script cannot simply follow it. This timer is
    // started first and fires inside the dialog's modal loop.
    QTimer poll;
    poll.setInterval(10);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        // Being the active modal window is not enough: the field chooser is filled by the dialog
        // itself, so its first item shows that the set-up is done. Without a SearchDataSet there
        // is nothing to fill it from, and the window alone counts.
        const bool ready = QApplication::activeModalWidget() == dialog && chooser
                           && (chooser->count() > 0 || !dialog->SearchDataSet);
        // The count goes up only on ticks that are not ready. After 1000 ticks of 10 ms, about ten
        // seconds, the wait is given up and reported as a failure.
        if (!ready && ++tries < 1000)
            return;
        // Stopped before the script runs, because scripts run event loops themselves (message
        // boxes, waits). A live timer would start the script a second time inside the first.
        poll.stop();
        if (ready) {
            // Focus and key events need an active window. The failure is recorded with qFail and
            // not with the QFAIL macro, whose return would skip the close() below and leave
            // Execute waiting.
            if (!QTest::qWaitForWindowActive(dialog))
                QTest::qFail("the dialog did not become active", __FILE__, __LINE__);
            else
                script(dialog);
        } else {
            QTest::qFail("the dialog did not come up", __FILE__, __LINE__);
        }
        // A failed QVERIFY or QCOMPARE in a script returns from the script only and lands here, so
        // the dialog still closes and Execute returns. The test function then carries on after
        // runDialog. A dialog the script closed itself is hidden or already freed and is left
        // alone.
        if (alive && alive->isVisible())
            alive->close();
    });
    poll.start();
    return dialog->Execute();
}

// The dataset's codes, sorted.
QStringList codesOf(const DataSet* ds)
{
    // A null or closed dataset gives an empty list, which makes the comparison in the test fail
    // instead of the test program crashing.
    QStringList out;
    if (!ds || !ds->active())
        return out;
    // The dataset must have a field ACC_NO, so this serves results from ACC_KIND and not those of
    // the other tables made in initTestCase.
    const int col = ds->fieldByName(QStringLiteral("ACC_NO"))->index();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, col).toString().trimmed();
    // The searches give no order of rows, so both sides of a comparison are sorted: here and in
    // isqlValues, which trims its values in the same way.
    std::sort(out.begin(), out.end());
    return out;
}

// The index is the field's position in the browsed dataset. For the account list 0 is ACC_NO and 1
// is ACC_NAME.
void chooseField(TFrmgetdata* d, int index)
{
    part<QComboBox>(d, "ComboBox1")->setCurrentIndex(index);
}

// Modes are 0 for exact, 1 for prefix and 2 for contains. The value indexes the array directly, so
// it has to stay within 0 to 2.
void setMode(TFrmgetdata* d, int mode)
{
    const char* names[] = {"RadioGroup1Item0", "RadioGroup1Item1", "RadioGroup1Item2"};
    part<QRadioButton>(d, names[mode])->setChecked(true);
}

// A complete search as a user does it: field, mode, text, then the search button. The outcome is
// in place when the click returns. A search that ends in a message box needs a living
// MessageCatcher, or nobody presses OK.
void search(TFrmgetdata* d, int field, int mode, const QString& text)
{
    chooseField(d, field);
    setMode(d, mode);
    part<QLineEdit>(d, "Edit1")->setText(text);
    QTest::mouseClick(part<QToolButton>(d, "SpeedButton1"), Qt::LeftButton);
}

// Rows of any statement, with the fields the result brings (no design fields).
struct Rows {
    toolkit::SqlDataSet sql;
    toolkit::DataSetProvider provider;
    ClientDataSet cds;
    DataSource source;

    // The same chain as AccountList without designed fields and without the model watch, for tests
    // that only need some rows to look at.
    explicit Rows(const QString& statement)
    {
        sql.setConnectionResolver(&dataModPubConnection);
        sql.setCommandText(statement);
        provider.setDataSet(&sql);
        provider.setAllowCommandText(true);
        cds.setProvider(&provider);
        cds.open();
    }
};

// The text painted in a data cell of a grid (runs in fonts of their own joined).
QString paintedInCell(toolkit::DBGrid* grid, int row, int col)
{
    // visualRect answers in the viewport's coordinates, while the painted texts are looked up in
    // the grid's. Shifting by the viewport's place in the grid accounts for the title row and
    // anything else beside the viewport.
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    return fixture::paintedTextsIn(grid, cell.translated(grid->viewport()->mapTo(grid, QPoint(0, 0)))).join(QString());
}

} // namespace

// Qt Test calls the private slots in the order of declaration. A slot named like a test with _data
// at its end supplies that test's rows, and init() and cleanup() run around each row.
class TestGetdata : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void design_data();
    void design();
    void sizeAndPlace();
    void fieldListsOnceEach();
    void matchModes_data();
    void matchModes();
    void searchOnChineseName();
    void emptyTextPrefixMatchesNonNull();
    void longPatternOnShortField();
    void namesAsStored_data();
    void namesAsStored();
    void tableNameMeansWhatIsqlReads();
    void extraConditionAppended();
    void noFieldChosen_data();
    void noFieldChosen();
    void nothingFoundKeepsRows();
    void resetAfterSearch();
    void resultColumnsCarryLabels();
    void keysAndSmallEvents();
    void radioGroupExitRunsSearch();
    void navigationButtons();
    void navigationButtonsOnEmptyDataSet();
    void escInChooserAfterConfirmedShowing();
    void enterInGridConfirmsAndNothingDangles();
    void ctrlCCopiesTheCurrentRow();
    void cancelAndCloseButtonAreNotConfirmations_data();
    void cancelAndCloseButtonAreNotConfirmations();
    void hostileNames_data();
    void hostileNames();
    void figuresAndTextsNeverShowCut();
    void screenReaderHearsTheGridAsPainted();
    void screenReaderFindsWhatIsShown();

private:
    // SQL through isql. An embedded database admits one process at a time, so our connection lets
    // go of it first; the next search attaches again.
    QString isql(const QString& sql);
    // The codes a LIKE pattern finds, as another desk's isql sees them.
    QStringList isqlCodes(const QString& where);
    // The values of a one-column SELECT, sorted.
    QStringList isqlValues(const QString& select);
    // Gives -1 if isql printed nothing, which is also what a failed statement leads to.
    int isqlCount(const QString& where);

    // Declared before m_module, so even without cleanupTestCase the module would be destroyed
    // first and the database after it.
    std::unique_ptr<fixture::TestDatabase> m_db;
    std::unique_ptr<TDataModPub> m_module;
    toolkit::ErrorBoxHook m_oldHook = nullptr;
};

// The order matters: the sample database is made and filled first, then announced with
// useDatabase, and only then is the data module created. The global DataModPub is set before any
// test builds a list, because the lists find their connection through it.
void TestGetdata::initTestCase()
{
    m_db = fixture::TestDatabase::sample(QStringLiteral("lookup"));
    QVERIFY(m_db);
    // Tables and columns whose names are not plain upper case; 31 characters is the longest name.
    m_db->execute(QStringLiteral(
        "create table \"MixedCase\" (\"Code\" varchar(10) not null, \"lowercol\" varchar(20), \"With Space\" varchar(20),\n"
        "  \"Column_Name_Of_31_Characters_Ab\" varchar(20), PLAIN varchar(20));\n"
        "insert into \"MixedCase\" values ('A1', 'alpha', 'one two', 'first', 'p1');\n"
        "insert into \"MixedCase\" values ('A2', 'beta', 'one', 'second', 'p2');\n"
        "insert into \"MixedCase\" values ('B1', 'alphabet', 'three', 'firstly', 'q1');\n"
        "create table \"lowercase\" (\"code\" varchar(10), \"name\" varchar(20));\n"
        "insert into \"lowercase\" values ('x1', 'lower one');\n"
        "insert into \"lowercase\" values ('x2', 'lower two');\n"
        "create table \"Spaced Table\" (\"Code\" varchar(10), NAME varchar(20));\n"
        "insert into \"Spaced Table\" values ('s1', 'spaced');\n"
        "insert into \"Spaced Table\" values ('s2', 'spacious');\n"
        "create table \"Table_Name_Of_31_Characters_Abc\" (\"Code_Of_A_Column_With_31_Chars_\" varchar(10));\n"
        "insert into \"Table_Name_Of_31_Characters_Abc\" values ('L1');\n"
        "insert into \"Table_Name_Of_31_Characters_Abc\" values ('L2');\n"
        "create table plain_lower (CODE varchar(10), NAME varchar(20));\n"
        "insert into plain_lower values ('P1', 'plain');\n"
        "create table \"Odd \"\"Q\"\" T\" (\"A \"\"quoted\"\" column\" varchar(10));\n"
        "insert into \"Odd \"\"Q\"\" T\" values ('o1');\n"));
    // Each row serves a match rule. 41 and 411 start with "41", while 5410 only contains it, which
    // tells prefix from contains. 9999 has a null name, which no LIKE pattern matches. 7001 has a
    // name too long for its column, and the two L1 amounts are one far too wide and one that fits.
    m_db->execute(QStringLiteral(
        "insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) values ('41', '營業收入總額', '4', '營業收入');\n"
        "insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) values ('411', '勞務收入合計', '4', '營業收入');\n"
        "insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) values ('5410', '其他營業成本', '5', '營業成本');\n"
        "insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) values ('9999', null, '9', null);\n"
        "insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME)"
        " values ('7001', '應收關係人款項長期投資評價調整及其他項目', '7', '其他');\n"
        "insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '01', 'L1', -9999999999999.99);\n"
        "insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '02', 'L1', 12.5);\n"));
    fixture::useDatabase(*m_db);
    m_module = std::make_unique<TDataModPub>();
    // A plain pointer to what m_module owns. cleanupTestCase clears it before the module goes, so
    // it does not outlive its target.
    DataModPub = m_module.get();
    m_oldHook = toolkit::setErrorBoxHook(&collectError);
}

// Undoes initTestCase backwards: first the hook, then the global pointer, then the module with its
// connection, and the database last, once nothing of ours holds it any more.
void TestGetdata::cleanupTestCase()
{
    toolkit::setErrorBoxHook(m_oldHook);
    DataModPub = nullptr;
    m_module.reset();
    m_db.reset();
}

void TestGetdata::init()
{
    g_errors.clear();
}

void TestGetdata::cleanup()
{
    // Dialogs freed after closing go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // CreateDialog sets both globals and the dialog's end must clear them. Checking after every
    // test pins a dialog that was not freed to the test that left it behind. The explicit call
    // above is needed because deferred deletes otherwise wait for an outer event loop to come
    // round.
    QCOMPARE(Getdata::Frmgetdata, nullptr);
    QCOMPARE(Getdata::SqlLines, nullptr);
}

// Closes only the connection. Client datasets already loaded keep their rows, which is why
// searchOnChineseName can go on reading its result after calling this.
QString TestGetdata::isql(const QString& sql)
{
    m_module->SQLConnection1->close();
    QString error;
    const QString out = m_db->run(sql, &error);
    // A null string means that isql failed, an empty one that it printed nothing. qFail records
    // the failure but does not leave the calling test, which goes on with an empty list or a count
    // of -1.
    if (out.isNull())
        QTest::qFail(qPrintable(QStringLiteral("isql: ") + error), __FILE__, __LINE__);
    return out;
}

// The condition goes into the statement as written, so the caller supplies complete SQL with
// quotes, such as ACC_NO like '41%'.
QStringList TestGetdata::isqlCodes(const QString& where)
{
    return isqlValues(QStringLiteral("select ACC_NO from ACC_KIND where ") + where);
}

// Reads isql's layout: the column name, a line of "=" signs, then one value a line. Everything up
// to the "=" line is skipped, so "ACC_NO", "======", "41", "4101" gives 41 and 4101. A value must
// not be blank or begin with "=", or it would be dropped.
QStringList TestGetdata::isqlValues(const QString& select)
{
    const QString out = isql(select + QStringLiteral(";"));
    QStringList codes;
    bool body = false;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('='))) {
            body = true;
            continue;
        }
        if (body && !t.isEmpty())
            codes << t;
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The number is the last line isql prints, below the heading and its rule, so that line alone is
// converted.
int TestGetdata::isqlCount(const QString& where)
{
    const QString out = isql(QStringLiteral("select count(*) from ACC_KIND where ") + where + QStringLiteral(";"));
    const QStringList parts = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? -1 : parts.last().trimmed().toInt();
}

// Positions are relative to each widget's parent, as QWidget::geometry() gives them. The text and
// hint columns matter for labels and buttons only; for other widgets they are left empty and
// design() does not compare them.
void TestGetdata::design_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Label1") << "Label1" << QRect(26, 4, 78, 13) << "搜尋欄位選擇" << "";
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(24, 19, 129, 21) << "" << "";
    QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(158, 8, 211, 34) << "" << "";
    QTest::newRow("Edit1") << "Edit1" << QRect(372, 17, 128, 21) << "" << "";
    QTest::newRow("dbSBtnFirst") << "dbSBtnFirst" << QRect(23, 44, 45, 38) << "首筆" << "首筆記錄";
    QTest::newRow("dbSBtnPrior") << "dbSBtnPrior" << QRect(68, 44, 45, 38) << "前筆" << "前筆記錄";
    QTest::newRow("dbSBtnNext") << "dbSBtnNext" << QRect(113, 44, 45, 38) << "次筆" << "次筆記錄";
    QTest::newRow("dbSBtnLast") << "dbSBtnLast" << QRect(159, 44, 45, 38) << "末筆" << "末筆記錄";
    QTest::newRow("DBNavigator1") << "DBNavigator1" << QRect(232, 59, 80, 22) << "" << "";
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(326, 56, 81, 26) << "開始尋找" << "";
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(419, 56, 81, 26) << "條件重設" << "重設條件";
    QTest::newRow("BTCMDOK") << "BTCMDOK" << QRect(327, 8, 73, 22) << "確定&Y" << "";
    QTest::newRow("BDCMDNOT") << "BDCMDNOT" << QRect(418, 8, 73, 22) << "取消&C" << "";
}

void TestGetdata::design()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    // The dialog is only shown, without Execute and without any data, because the design has to be
    // right before a caller sets a member.
    TFrmgetdata* d = TFrmgetdata::CreateDialog();
    d->show();
    QWidget* w = d->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(w))
        QCOMPARE(label->text(), text);
    // The navigation buttons are QToolButtons as well, so they pass through this block and through
    // the next one, which looks at the place of their icon.
    if (auto* button = qobject_cast<QToolButton*>(w)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), hint);
        QVERIFY(button->autoRaise());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    if (auto* nav = qobject_cast<DBNavButton*>(w))
        QCOMPARE(nav->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The navigator keeps its designed place but stays hidden, even while the dialog is on show.
    if (name == QLatin1String("DBNavigator1"))
        QVERIFY(!w->isVisible());
    // Closing is enough to have the dialog freed: cleanup() then finds the globals cleared.
    d->close();
}

void TestGetdata::sizeAndPlace()
{
    AccountList list;
    // Set up by hand and not through createDialog, so that the globals and the missing parent can
    // be checked on a dialog that nothing has touched yet.
    QPointer<TFrmgetdata> d = TFrmgetdata::CreateDialog();
    QCOMPARE(Getdata::Frmgetdata, d.data());
    QVERIFY(Getdata::SqlLines);
    QCOMPARE(d->parent(), nullptr);
    d->SearchSource = &list.source;
    d->TableName = QStringLiteral("ACC_KIND");
    d->SearchDataSet = &list.cds;
    runDialog(d, [&](TFrmgetdata* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("資料查詢擷取"));
        QCOMPARE(dlg->size(), QSize(543, 415));
        const QRect screen = dlg->screen()->availableGeometry();
        // Centred before the window frame is known: within its width.
        QVERIFY(qAbs(dlg->frameGeometry().center().x() - screen.center().x()) <= 4);
        QVERIFY(qAbs(dlg->frameGeometry().center().y() - screen.center().y()) <= 4);
        // Margins and bars around the grid.
        QCOMPARE(part<QWidget>(dlg, "Panel1")->height(), 90);
        QCOMPARE(part<QWidget>(dlg, "Panel2")->height(), 41);
        QCOMPARE(part<QWidget>(dlg, "Panel3")->width(), 17);
        QCOMPARE(part<QWidget>(dlg, "Panel4")->width(), 20);
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        // The grid has to fill its panel completely, from the corner at 0,0 to the panel's full
        // size.
        QCOMPARE(grid->geometry(), part<QWidget>(dlg, "Panel5")->rect());
        QVERIFY(!grid->hasBorder());
        QVERIFY(grid->isReadOnly());
        // True only if neither flag is set; the mask tests both in one go.
        QVERIFY(!(grid->options() & (toolkit::DBGrid::RowLines | toolkit::DBGrid::ColLines)));
        QCOMPARE(grid->fixedColor(), toolkit::colors::ButtonFace);
        // The alignment may carry a vertical part too, so only the horizontal bits are compared.
        QCOMPARE(grid->column(0)->titleAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(grid->horizontalHeader()->height(), QFontMetrics(grid->titleFont()).height() + 4);
        // The field chooser has the focus and nothing chosen; the match mode is exact.
        QCOMPARE(QApplication::focusWidget(), part<QComboBox>(dlg, "ComboBox1"));
        QCOMPARE(part<QComboBox>(dlg, "ComboBox1")->currentText(), QString());
        QVERIFY(part<QRadioButton>(dlg, "RadioGroup1Item0")->isChecked());
        QVERIFY(!part<QComboBox>(dlg, "ComboBox2")->isVisible());
    });
}

// The dialog fills its field lists when it becomes active, and that happens again whenever a box
// over it closes. If a second activation appended to the lists, they would hold eight entries here
// instead of four.
void TestGetdata::fieldListsOnceEach()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* names = part<QComboBox>(dlg, "ComboBox1");
        // The hidden box holds the stored field names at the same positions as the labels in the
        // visible one, so a chosen position leads from 科目名稱 to ACC_NAME. Both lists have to keep
        // the same order and length.
        auto* fullNames = part<QComboBox>(dlg, "ComboBox2");
        const QStringList labels = {QStringLiteral("會計科目"), QStringLiteral("科目名稱"), QStringLiteral("類別"),
                                    QStringLiteral("類別名稱")};
        const QStringList fields = {QStringLiteral("ACC_NO"), QStringLiteral("ACC_NAME"), QStringLiteral("KIND_CODE"),
                                    QStringLiteral("KIND_CODE_NAME")};
        auto items = [](QComboBox* c) {
            QStringList s;
            for (int i = 0; i < c->count(); ++i)
                s << c->itemText(i);
            return s;
        };
        QCOMPARE(items(names), labels);
        QCOMPARE(items(fullNames), fields);
        // A message box over the dialog activates it again when it closes.
        QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{NoFieldChosen});
        // A second activation, asked for directly in case closing the box brought none.
        // processEvents then lets the dialog handle what is still queued before the lists are read
        // again.
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        QCoreApplication::processEvents();
        QCOMPARE(items(names), labels);
        QCOMPARE(items(fullNames), fields);
        QCOMPARE(dlg->currentDataSet(), &list.cds);
    });
}

// For the text "41" the patterns are '41', '41%' and '%41%'. 5410 has 41 in the middle, so only
// the last finds it. 411 and 4101 start with it, so the exact mode alone leaves them out.
void TestGetdata::matchModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("like");
    QTest::addColumn<QStringList>("mustFind");
    QTest::addColumn<QStringList>("mustNotFind");
    QTest::newRow("exact") << 0 << "'41'" << QStringList{"41"} << QStringList{"4101", "411", "5410"};
    QTest::newRow("prefix") << 1 << "'41%'" << QStringList{"41", "4101", "411"} << QStringList{"5410"};
    QTest::newRow("contains") << 2 << "'%41%'" << QStringList{"41", "4101", "411", "5410"} << QStringList{};
}

// Every mode is checked twice: against isql with the same LIKE condition, and against fixed codes,
// so that both sides cannot agree on an empty or wrong result unnoticed.
void TestGetdata::matchModes()
{
    QFETCH(int, mode);
    QFETCH(QString, like);
    QFETCH(QStringList, mustFind);
    QFETCH(QStringList, mustNotFind);
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 0, mode, QStringLiteral("41"));
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(QLatin1Char('\n'))));
        QCOMPARE(dlg->currentDataSet(), dlg->CDS_Query);
        // The caller's own data source has to follow the search, since that is where it will read
        // the picked record.
        QCOMPARE(list.source.dataSet(), dlg->CDS_Query);
        const QStringList found = codesOf(dlg->currentDataSet());
        QCOMPARE(found, isqlCodes(QStringLiteral("ACC_NO like ") + like));
        for (const QString& c : mustFind)
            QVERIFY2(found.contains(c), qPrintable(c));
        for (const QString& c : mustNotFind)
            QVERIFY2(!found.contains(c), qPrintable(c));
        if (mode == 0)
            QCOMPARE(found, QStringList{QStringLiteral("41")});
        // The statement was assembled one piece a line, the names as quoted identifiers.
        QVERIFY(Getdata::SqlLines);
        // The parameter is cast to the pattern's own length: "41" is 2 characters, "41%" is 3 and
        // "%41%" is 4. Its size therefore does not depend on the width of the column searched.
        const QString condition = QStringLiteral("like cast(:PATTERN as varchar(%1))").arg(mode == 0 ? 2 : mode == 1 ? 3 : 4);
        QCOMPARE(*Getdata::SqlLines, (QStringList{"select * from", "\"ACC_KIND\" ", "where", "\"ACC_NO\"", condition, ""}));
    });
}

void TestGetdata::searchOnChineseName()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 1, 2, QStringLiteral("收入"));
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(QLatin1Char('\n'))));
        const DataSet* result = dlg->currentDataSet();
        QCOMPARE(result, dlg->CDS_Query);
        QCOMPARE(codesOf(result), isqlCodes(QStringLiteral("ACC_NAME like '%收入%'")));
        // Without this check an empty result would satisfy both the comparison and the loop below.
        // 營業收入總額 and 勞務收入合計, added in initTestCase, are two certain hits.
        QVERIFY(result->recordCount() > 1);
        const int name = result->fieldByName(QStringLiteral("ACC_NAME"))->index();
        for (int r = 0; r < result->recordCount(); ++r)
            QVERIFY(result->valueAt(r, name).toString().contains(QStringLiteral("收入")));
    });
}

// An empty text in prefix mode gives the pattern "%", which matches every value except null. One
// account has a null name, so the result is one row shorter than the whole list. The search button
// is used because Enter in an empty search box does nothing.
void TestGetdata::emptyTextPrefixMatchesNonNull()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 1, 1, QString());
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(QLatin1Char('\n'))));
        const QStringList found = codesOf(dlg->currentDataSet());
        QCOMPARE(found.size(), isqlCount(QStringLiteral("ACC_NAME is not null")));
        QCOMPARE(found.size(), list.cds.recordCount() - 1);
        QVERIFY(!found.contains(QStringLiteral("9999"))); // its name is null
    });
}

void TestGetdata::longPatternOnShortField()
{
    // "%" + 20 characters + "%" is longer than ACC_NO itself.
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        // The pattern is 22 characters long. A parameter limited to the column's width could not
        // take it and the database would raise an error; the right outcome is an ordinary search
        // that finds nothing.
        search(dlg, 0, 2, QStringLiteral("12345678901234567890"));
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(QLatin1Char('\n'))));
        QCOMPARE(boxes.texts, QStringList{NothingFound});
    });
}

void TestGetdata::namesAsStored_data()
{
    // The caller's table name as it writes it, the same table as a person writes it for isql, the
    // column as the server stores it (the browsed dataset's field) and as isql takes it.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("isqlTable");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("isqlColumn");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tableLine"); // the statement's table line
    QTest::addColumn<int>("found");

    const QString mixed = QStringLiteral("\"MixedCase\"");
    // The prefix A finds A1 and A2 but not B1, hence 2. The counts in the other rows follow in the
    // same way from the values inserted in initTestCase.
    QTest::newRow("mixed-case column") << mixed << mixed << "Code" << "\"Code\"" << 1 << "A" << "\"MixedCase\" " << 2;
    QTest::newRow("lower-case column") << mixed << mixed << "lowercol" << "\"lowercol\"" << 1 << "alpha" << "\"MixedCase\" " << 2;
    QTest::newRow("column with a space") << mixed << mixed << "With Space" << "\"With Space\"" << 0 << "one"
                                         << "\"MixedCase\" " << 1;
    QTest::newRow("column of 31 characters") << mixed << mixed << "Column_Name_Of_31_Characters_Ab"
                                             << "\"Column_Name_Of_31_Characters_Ab\"" << 1 << "first" << "\"MixedCase\" " << 2;
    QTest::newRow("plain column of a mixed-case table") << mixed << mixed << "PLAIN" << "PLAIN" << 2 << "1"
                                                        << "\"MixedCase\" " << 2;
    QTest::newRow("lower-case table, quoted") << "\"lowercase\"" << "\"lowercase\"" << "code" << "\"code\"" << 1 << "x"
                                              << "\"lowercase\" " << 2;
    QTest::newRow("spaced table, quoted") << "\"Spaced Table\"" << "\"Spaced Table\"" << "Code" << "\"Code\"" << 1 << "s"
                                          << "\"Spaced Table\" " << 2;
    // A name with a space cannot be a plain identifier, so it is taken letter for letter and
    // quoted, without being turned to upper case.
    QTest::newRow("spaced table, as it stands") << "Spaced Table" << "\"Spaced Table\"" << "NAME" << "NAME" << 2 << "pac"
                                                << "\"Spaced Table\" " << 2;
    QTest::newRow("table and column of 31 characters")
        << "\"Table_Name_Of_31_Characters_Abc\"" << "\"Table_Name_Of_31_Characters_Abc\"" << "Code_Of_A_Column_With_31_Chars_"
        << "\"Code_Of_A_Column_With_31_Chars_\"" << 0 << "L2" << "\"Table_Name_Of_31_Characters_Abc\" " << 1;
    // An unquoted plain name means its upper-case form, as it does in SQL, so the statement has to
    // quote PLAIN_LOWER.
    QTest::newRow("plain table written in lower case") << "plain_lower" << "plain_lower" << "CODE" << "CODE" << 0 << "P1"
                                                       << "\"PLAIN_LOWER\" " << 1;
    QTest::newRow("quotes in the table's and the column's names")
        << "\"Odd \"\"Q\"\" T\"" << "\"Odd \"\"Q\"\" T\"" << "A \"quoted\" column" << "\"A \"\"quoted\"\" column\"" << 1 << "o"
        << "\"Odd \"\"Q\"\" T\" " << 1;
}

void TestGetdata::namesAsStored()
{
    QFETCH(QString, table);
    QFETCH(QString, isqlTable);
    QFETCH(QString, column);
    QFETCH(QString, isqlColumn);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, tableLine);
    QFETCH(int, found);

    // The expected pattern is built here and not taken from the dialog, so the values isql finds
    // are an independent answer.
    QString pattern = text;
    if (mode == 1)
        pattern = text + QLatin1Char('%');
    else if (mode == 2)
        pattern = QLatin1Char('%') + text + QLatin1Char('%');
    // arg() with three arguments fills in all places in one pass, so the pattern "%1%" of the
    // PLAIN row goes in as it is and is not taken for a place to fill.
    const QStringList expected = isqlValues(QStringLiteral("select %1 from %2 where %1 like '%3'").arg(isqlColumn, isqlTable, pattern));
    // Checks the reference itself. A mistyped isql name would otherwise give an empty list that an
    // equally empty search could match.
    QCOMPARE(expected.size(), found);

    // The browsed rows as the server describes them: their fields carry the columns' own names.
    AccountList list(QStringLiteral("select * from ") + isqlTable, false);
    QVERIFY(list.cds.active());
    QVERIFY(list.cds.findField(column));
    TFrmgetdata* d = list.createDialog();
    // Replaces the ACC_KIND that createDialog set; the search goes by this name and not by the
    // statement of the browsed list.
    d->TableName = table;
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        // Upper and lower case must count here, because names are compared as the server stores
        // them. The position found in the hidden box is then chosen in the visible one.
        const int position = part<QComboBox>(dlg, "ComboBox2")->findText(column, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(position >= 0);
        search(dlg, position, mode, text);
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(QLatin1Char('\n'))));
        QVERIFY(boxes.texts.isEmpty());
        const DataSet* result = dlg->currentDataSet();
        QCOMPARE(result, dlg->CDS_Query);
        QStringList values;
        const int field = result->findField(column)->index();
        for (int r = 0; r < result->recordCount(); ++r)
            values << result->valueAt(r, field).toString();
        std::sort(values.begin(), values.end());
        QCOMPARE(values, expected);
        QCOMPARE(Getdata::SqlLines->at(1), tableLine);
        // Inside a quoted identifier a quote is written twice, so A "quoted" column has to appear
        // as "A ""quoted"" column" in the statement.
        QString quoted = column;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QCOMPARE(Getdata::SqlLines->at(3), QLatin1Char('"') + quoted + QLatin1Char('"'));
    });
}

void TestGetdata::tableNameMeansWhatIsqlReads()
{
    // A plain name is the upper-case name: it is not the table created as "lowercase", for isql
    // either.
    QString isqlError;
    // m_db->run is called directly because the statement is meant to fail, and isql() would record
    // that as a failure of the test. The connection therefore has to be closed here by hand.
    m_module->SQLConnection1->close();
    QVERIFY(m_db->run(QStringLiteral("select * from lowercase;"), &isqlError).isNull());
    QVERIFY2(isqlError.contains(QStringLiteral("LOWERCASE")), qPrintable(isqlError));

    AccountList list(QStringLiteral("select * from \"lowercase\""), false);
    TFrmgetdata* d = list.createDialog();
    d->TableName = QStringLiteral("lowercase");
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 0, 1, QStringLiteral("x"));
        // One error and no message box: a statement the database refuses is reported as an error,
        // and the browsed rows stay on show.
        QCOMPARE(g_errors.size(), 1);
        QVERIFY2(g_errors.first().contains(QStringLiteral("LOWERCASE")), qPrintable(g_errors.first()));
        QCOMPARE(dlg->currentDataSet(), &list.cds);
    });
}

void TestGetdata::extraConditionAppended()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    // The text is put at the end of the statement unchanged, so it has to begin with its own
    // "and".
    d->ExtraCondition = QStringLiteral("and KIND_CODE = '5'");
    runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 0, 2, QStringLiteral("41"));
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(QLatin1Char('\n'))));
        QCOMPARE(codesOf(dlg->currentDataSet()), isqlCodes(QStringLiteral("ACC_NO like '%41%' and KIND_CODE = '5'")));
        // 5410 is of kind 5 and contains 41, while 41 and 411 match the text but are of kind 4.
        // Its presence shows that the condition narrowed the result without emptying it.
        QVERIFY(codesOf(dlg->currentDataSet()).contains(QStringLiteral("5410")));
        QCOMPARE(Getdata::SqlLines->last(), QStringLiteral("and KIND_CODE = '5'"));
    });
}

void TestGetdata::noFieldChosen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("nothing chosen") << "";
    QTest::newRow("a name that is no field") << "XYZ";
}

// The chooser can be typed into, and its current index stays at the last choice while the text
// changes. The dialog must therefore go by the text, since the index alone would still point at
// the first field.
void TestGetdata::noFieldChosen()
{
    QFETCH(QString, typed);
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* chooser = part<QComboBox>(dlg, "ComboBox1");
        chooser->setCurrentIndex(0); // chosen once, then typed over
        chooser->setEditText(QString());
        chooser->setFocus();
        // Typed key by key, as completion in the chooser works on keys. The next check makes sure
        // that nothing was added to what was typed.
        QTest::keyClicks(chooser, typed);
        QCOMPARE(chooser->currentText(), typed);
        part<QLineEdit>(dlg, "Edit1")->setText(QStringLiteral("41"));
        QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{NoFieldChosen});
        QCOMPARE(boxes.icons, QList<QMessageBox::Icon>{QMessageBox::Information});
        QVERIFY(g_errors.isEmpty());
        QCOMPARE(dlg->currentDataSet(), &list.cds);
        // The search has to stop before any statement is sent, so the result set was never opened.
        QVERIFY(!dlg->CDS_Query->active());
        QVERIFY(dlg->isVisible());
    });
}

// Rows on show may be replaced only once a new search has found some. Both ways to fail are tried,
// no hits and a refused statement, from the browsed list and from an earlier result.
void TestGetdata::nothingFoundKeepsRows()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        const int all = list.cds.recordCount();
        search(dlg, 0, 0, QStringLiteral("NOSUCH"));
        QCOMPARE(boxes.texts, QStringList{NothingFound});
        QCOMPARE(dlg->currentDataSet(), &list.cds);
        QCOMPARE(dlg->currentDataSet()->recordCount(), all);

        // After a search that found rows, one that finds none leaves those rows on show.
        search(dlg, 0, 1, QStringLiteral("41"));
        const QStringList shown = codesOf(dlg->currentDataSet());
        QVERIFY(shown.size() > 1);
        search(dlg, 0, 0, QStringLiteral("NOSUCH"));
        QCOMPARE(boxes.texts, (QStringList{NothingFound, NothingFound}));
        // CDS_Query has to go on naming the set whose rows are on show, and not one that the
        // unsuccessful search left empty.
        QCOMPARE(dlg->currentDataSet(), dlg->CDS_Query);
        QCOMPARE(codesOf(dlg->currentDataSet()), shown);
        // And so does a search the database refuses.
        dlg->TableName = QStringLiteral("NO_SUCH_TABLE");
        search(dlg, 0, 0, QStringLiteral("41"));
        QCOMPARE(g_errors.size(), 1);
        QCOMPARE(codesOf(dlg->currentDataSet()), shown);
        QVERIFY(dlg->isVisible());
    });
}

void TestGetdata::resetAfterSearch()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 0, 1, QStringLiteral("41"));
        QCOMPARE(dlg->currentDataSet(), dlg->CDS_Query);
        QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton2"), Qt::LeftButton);
        QCOMPARE(part<QLineEdit>(dlg, "Edit1")->text(), QString());
        QCOMPARE(dlg->currentDataSet(), &list.cds);
        QCOMPARE(list.source.dataSet(), &list.cds);
        // The field list and the titles are still there after the reset; only the search text and
        // the result are dropped.
        QCOMPARE(part<QComboBox>(dlg, "ComboBox1")->itemText(1), QStringLiteral("科目名稱"));
        QCOMPARE(part<toolkit::DBGrid>(dlg, "DBGrid1")->column(0)->title(), QStringLiteral("會計科目"));
    });
}

void TestGetdata::resultColumnsCarryLabels()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        // The prefix 4 is sure to find rows, so the grid really changes over to the result set and
        // has to build its columns anew.
        search(dlg, 0, 1, QStringLiteral("4"));
        QCOMPARE(grid->dataSet(), dlg->CDS_Query);
        QCOMPARE(grid->columnCount(), 4);
        // The result's own fields carry no labels; the columns take the browsed dataset's.
        QCOMPARE(dlg->CDS_Query->field(0)->displayLabel(), QString());
        const QStringList titles = {QStringLiteral("會計科目"), QStringLiteral("科目名稱"), QStringLiteral("類別"),
                                    QStringLiteral("類別名稱")};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(grid->column(i)->title(), titles.at(i));
    });
}

// Runs through the keyboard handling in one showing. The steps build on each other: the search box
// is still empty for the first Enter, and the 41 typed afterwards is the whole search text.
void TestGetdata::keysAndSmallEvents()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    MessageCatcher boxes;
    const bool result = runDialog(d, [&](TFrmgetdata* dlg) {
        auto* chooser = part<QComboBox>(dlg, "ComboBox1");
        auto* edit = part<QLineEdit>(dlg, "Edit1");
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        // Enter in the chooser moves to the grid.
        chooser->setFocus();
        QTest::keyClick(chooser, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), grid);
        // Enter in an empty search box does nothing.
        chooseField(dlg, 0);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(dlg->currentDataSet(), &list.cds);
        // With text, it searches.
        setMode(dlg, 0);
        QTest::keyClicks(edit, QStringLiteral("41"));
        // Key_Enter is the key on the number pad. Together with Key_Return above, both Enter keys
        // are covered.
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(codesOf(dlg->currentDataSet()), QStringList{QStringLiteral("41")});
        // Esc elsewhere than in the chooser leaves the dialog open.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(dlg->isVisible());
        // Alt+Y is the OK button (a shortcut clicks it a moment later).
        const QPointer<TFrmgetdata> alive = dlg;
        QTest::keyClick(dlg, Qt::Key_Y, Qt::AltModifier);
        // The dialog may be freed while this waits, so the pointer is tested before it is used.
        QTRY_VERIFY(!alive || !alive->isVisible());
    });
    // OK is the only way this dialog was closed; had the script left it open, runDialog would have
    // closed it and the result would be false.
    QVERIFY(result);
}

void TestGetdata::radioGroupExitRunsSearch()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* edit = part<QLineEdit>(dlg, "Edit1");
        auto* prefix = part<QRadioButton>(dlg, "RadioGroup1Item1");
        // Leaving the group without a search text does nothing.
        chooseField(dlg, 0);
        prefix->setFocus();
        QTest::mouseClick(prefix, Qt::LeftButton);
        edit->setFocus();
        QCOMPARE(dlg->currentDataSet(), &list.cds);
        // With both a field and a search text, leaving it runs the search.
        edit->setText(QStringLiteral("41"));
        // Entering the group must not search yet. Only the move to the chooser two lines on takes
        // the focus out of it and starts the search, without a click on the search button.
        prefix->setFocus();
        QCOMPARE(dlg->currentDataSet(), &list.cds);
        part<QComboBox>(dlg, "ComboBox1")->setFocus();
        QCOMPARE(dlg->currentDataSet(), dlg->CDS_Query);
        QCOMPARE(codesOf(dlg->currentDataSet()), isqlCodes(QStringLiteral("ACC_NO like '41%'")));
        QVERIFY(boxes.texts.isEmpty());
    });
}

void TestGetdata::navigationButtons()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* first = part<DBNavButton>(dlg, "dbSBtnFirst");
        auto* prior = part<DBNavButton>(dlg, "dbSBtnPrior");
        auto* next = part<DBNavButton>(dlg, "dbSBtnNext");
        auto* last = part<DBNavButton>(dlg, "dbSBtnLast");
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        // The order is first, prior, next, last. On the first record only the last two can do
        // anything, which reads false, false, true, true.
        const auto states = [&] {
            return QList<bool>{first->isEnabled(), prior->isEnabled(), next->isEnabled(), last->isEnabled()};
        };
        list.cds.first();
        QCOMPARE(states(), (QList<bool>{false, false, true, true}));
        QTest::mouseClick(next, Qt::LeftButton);
        // Record numbers start at 0, so one step from the first record gives 1, the same number as
        // the row in the grid.
        QCOMPARE(list.cds.recNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(states(), (QList<bool>{true, true, true, true}));
        QTest::mouseClick(last, Qt::LeftButton);
        QCOMPARE(list.cds.recNo(), list.cds.recordCount() - 1);
        QCOMPARE(grid->currentIndex().row(), list.cds.recordCount() - 1);
        QCOMPARE(states(), (QList<bool>{true, true, false, false}));
        QTest::mouseClick(prior, Qt::LeftButton);
        QCOMPARE(list.cds.recNo(), list.cds.recordCount() - 2);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(list.cds.recNo(), 0);
        // After a search they act on the result.
        search(dlg, 0, 1, QStringLiteral("41"));
        QCOMPARE(states(), (QList<bool>{false, false, true, true}));
        QTest::mouseClick(last, Qt::LeftButton);
        QCOMPARE(dlg->CDS_Query->recNo(), dlg->CDS_Query->recordCount() - 1);
        // Browsed list and result each keep their own position: going to the last row of the
        // result leaves the list where it was.
        QCOMPARE(list.cds.recNo(), 0);
        // While the record is edited, none of them moves.
        dlg->CDS_Query->edit();
        QCOMPARE(states(), (QList<bool>{false, false, false, false}));
        // Ends the edit before the dialog closes, so no half-edited record is left in the result
        // set.
        dlg->CDS_Query->cancel();
    });
}

void TestGetdata::navigationButtonsOnEmptyDataSet()
{
    // The condition 1 = 0 is never true, so the dataset opens with its designed fields but without
    // a row.
    AccountList list(QStringLiteral("select * from ACC_KIND where 1 = 0"));
    QCOMPARE(list.cds.recordCount(), 0);
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        for (const char* name : {"dbSBtnFirst", "dbSBtnPrior", "dbSBtnNext", "dbSBtnLast"})
            QVERIFY2(!part<DBNavButton>(dlg, name)->isEnabled(), name);
        // The field list still comes from the designed fields.
        QCOMPARE(part<QComboBox>(dlg, "ComboBox1")->count(), 4);
        // Searching the table itself finds rows all the same.
        search(dlg, 0, 1, QStringLiteral("41"));
        // The search reads the table named in TableName and not the browsed statement, so the
        // empty list does not limit it. The next button is enabled because the result has more
        // than one row.
        QVERIFY(part<DBNavButton>(dlg, "dbSBtnNext")->isEnabled());
    });
}

// Confirmed is global and still true after the first dialog. The second one has to clear it, or
// leaving with Esc would be reported as a confirmation.
void TestGetdata::escInChooserAfterConfirmedShowing()
{
    AccountList list;
    TFrmgetdata* d1 = list.createDialog();
    const bool first = runDialog(d1, [](TFrmgetdata* dlg) {
        QTest::mouseClick(part<QToolButton>(dlg, "BTCMDOK"), Qt::LeftButton);
    });
    QVERIFY(first);
    QVERIFY(Getdata::Confirmed);
    // Frees the first dialog before the second one is created, since both use the same globals.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TFrmgetdata* d2 = list.createDialog();
    bool closedByEsc = false;
    const bool second = runDialog(d2, [&](TFrmgetdata* dlg) {
        auto* chooser = part<QComboBox>(dlg, "ComboBox1");
        chooser->setFocus();
        QTest::keyClick(chooser, Qt::Key_Escape);
        // Has to be noted inside the script. runDialog closes a dialog that is still open, and
        // that also returns false, so the return value alone would not show that Esc worked.
        closedByEsc = !dlg->isVisible();
    });
    QVERIFY(closedByEsc);
    QVERIFY(!second);
    QVERIFY(!Getdata::Confirmed);
}

void TestGetdata::enterInGridConfirmsAndNothingDangles()
{
    AccountList list;
    QPointer<TFrmgetdata> d = list.createDialog();
    QPointer<ClientDataSet> result;
    const bool confirmed = runDialog(d, [&](TFrmgetdata* dlg) {
        search(dlg, 0, 1, QStringLiteral("41"));
        result = dlg->CDS_Query;
        // Moves to the second row, so that the confirmed record cannot pass merely by being the
        // first.
        QTest::mouseClick(part<QToolButton>(dlg, "dbSBtnNext"), Qt::LeftButton);
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    });
    QVERIFY(confirmed);
    // Right after Execute the dialog is still there and the caller reads the confirmed record.
    QVERIFY(d);
    QCOMPARE(d->currentDataSet(), result.data());
    const QString picked = d->SearchSource->dataSet()->fieldByName(QStringLiteral("ACC_NO"))->asString();
    // Confirming must not move the record: it is still the one reached with the next button, and
    // the caller reads the same code through its own source. A caller has to do so before it
    // returns to the event loop.
    QCOMPARE(result->recNo(), 1);
    QCOMPARE(picked, result->valueAt(1, 0).toString());
    QVERIFY(picked.startsWith(QStringLiteral("41")));

    // Once the event loop has run, the dialog and its result set are gone, and the caller's data
    // source points at its own dataset again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!d);
    QVERIFY(!result);
    QCOMPARE(list.source.dataSet(), &list.cds);
    QCOMPARE(list.source.dataSet()->fieldByName(QStringLiteral("ACC_NO"))->asString(),
             list.cds.fieldByName(QStringLiteral("ACC_NO"))->asString());
}

// Ctrl+C in the grid: the current record as the grid shows it, tab-separated, to take an
// account's code and name elsewhere; the dialog stays as it was.
void TestGetdata::ctrlCCopiesTheCurrentRow()
{
    AccountList list;
    QPointer<TFrmgetdata> d = list.createDialog();
    QStringList copied;
    QStringList shown;
    bool stillOpen = false;
    // Builds the expected line from the texts the grid's model displays, joined by tabs and ended
    // with a line break. With four columns that makes three tabs, as checked at the end.
    const auto rowOf = [](const toolkit::DBGrid* grid, int row) -> QString {
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells << grid->model()->index(row, c).data().toString();
        return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    const bool confirmed = runDialog(d, [&](TFrmgetdata* dlg) {
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        grid->setFocus();
        // Emptied first, so that text left from elsewhere cannot pass for a copied row.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        copied << QGuiApplication::clipboard()->text();
        shown << rowOf(grid, grid->dataSet()->recNo());
        search(dlg, 0, 1, QStringLiteral("41"));
        QTest::mouseClick(part<QToolButton>(dlg, "dbSBtnNext"), Qt::LeftButton);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        copied << QGuiApplication::clipboard()->text();
        // The search starts on row 0 and one step moves to row 1, so this is the row the second
        // copy has to hold.
        shown << rowOf(grid, 1);
        stillOpen = dlg->isVisible();
    });
    // Copying neither closes nor confirms the dialog. It was still open at the end of the script,
    // and runDialog then closed it like the window's close button.
    QVERIFY(!confirmed);
    QVERIFY(stillOpen);
    QCOMPARE(copied, shown);
    QVERIFY(copied.value(1).startsWith(QStringLiteral("41")));
    QCOMPARE(copied.value(1).count(QLatin1Char('\t')), 3);
}

void TestGetdata::cancelAndCloseButtonAreNotConfirmations_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "BDCMDNOT";
    QTest::newRow("Alt+C") << "alt+c";
    QTest::newRow("window's close button") << "close";
}

void TestGetdata::cancelAndCloseButtonAreNotConfirmations()
{
    QFETCH(QString, how);
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    bool closed = false;
    const bool result = runDialog(d, [&](TFrmgetdata* dlg) {
        // Searching first makes the caller's source point at the result set. Only then does the
        // last check of this test show that closing without a confirmation puts the source back.
        search(dlg, 0, 1, QStringLiteral("41"));
        if (how == QLatin1String("BDCMDNOT"))
            QTest::mouseClick(part<QToolButton>(dlg, "BDCMDNOT"), Qt::LeftButton);
        const QPointer<TFrmgetdata> alive = dlg;
        if (how == QLatin1String("alt+c")) {
            QTest::keyClick(dlg, Qt::Key_C, Qt::AltModifier);
            QTRY_VERIFY(!alive || !alive->isVisible());
        } else if (how == QLatin1String("close")) {
            dlg->close();
        }
        // Read in the script, because runDialog would close a dialog left open and so hide that
        // the button or key did nothing.
        closed = !alive || !alive->isVisible();
    });
    QVERIFY(closed);
    QVERIFY(!result);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(list.source.dataSet(), &list.cds);
}

// Each name holds SQL text of its own and has to be treated as one name. In the third row, for
// example, the quote inside the field name is doubled, so the whole text up to the closing quote
// is a single column name that the table does not have.
void TestGetdata::hostileNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("quote in the table name") << "ACC_KIND\" where 1=1 --" << "ACC_NO";
    QTest::newRow("statement in the field name") << "ACC_KIND" << "ACC_NO; delete from ACC_KIND";
    QTest::newRow("statement after a quote in the field name") << "ACC_KIND" << "ACC_NO\" like '%' or 1=1 --";
    QTest::newRow("statement in the table name") << "ACC_KIND; delete from ACC_KIND" << "ACC_NO";
    QTest::newRow("condition in the field name") << "ACC_KIND" << "ACC_NO like '%' or ACC_NO";
    QTest::newRow("quoted table name closed early") << "\"ACC_KIND\" where 1=1 or \"X\"" << "ACC_NO";
    QTest::newRow("quoted table name with a statement after it") << "\"ACC_KIND\"; delete from \"ACC_KIND\"" << "ACC_NO";
}

void TestGetdata::hostileNames()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    const int before = isqlCount(QStringLiteral("1 = 1"));
    // isqlCount gives -1 on failure. Without this check two failures would compare as equal at the
    // end.
    QVERIFY(before > 0);
    // A browsed dataset whose field carries the name.
    ClientDataSet browsed;
    // The browsed dataset lives in memory only, so its field can bear a name that no table has. It
    // gets one record, so that there is something on show to be kept.
    browsed.addFieldDef(field, FieldType::String, 20);
    browsed.createDataSet();
    browsed.append();
    browsed.field(0)->setAsString(QStringLiteral("41"));
    browsed.post();
    DataSource source;
    TFrmgetdata* d = TFrmgetdata::CreateDialog();
    d->SearchSource = &source;
    d->TableName = table;
    d->SearchDataSet = &browsed;
    MessageCatcher boxes;
    runDialog(d, [&](TFrmgetdata* dlg) {
        // No account has this code, so a correct statement finds nothing. If part of a name took
        // effect as a condition such as 1=1, rows would come back and currentDataSet() would be
        // the result set.
        search(dlg, 0, 0, QStringLiteral("NOSUCH"));
        // Refused by the database or nothing found; never rows of a statement it was turned into.
        QVERIFY2(!g_errors.isEmpty() || boxes.texts == QStringList{NothingFound},
                 qPrintable(boxes.texts.join(QLatin1Char(','))));
        QCOMPARE(dlg->currentDataSet(), &browsed);
        QVERIFY(dlg->isVisible());
    });
    // Counted again through isql, so that a delete carried inside a name would show in the table
    // itself.
    QCOMPARE(isqlCount(QStringLiteral("1 = 1")), before);
}

// A figure too wide for its column shows "#" and never some of its digits, a long name ends in
// "…"; the whole text is the tooltip and what a screen reader hears.
void TestGetdata::figuresAndTextsNeverShowCut()
{
    // Ordered by month, row 0 is the wide figure -9999999999999.99 and row 1 is 12.5.
    Rows amounts(QStringLiteral("select YY, MM, ACC_NO, R_AMOUNT from ACC_MAST where ACC_NO = 'L1' order by MM"));
    TFrmgetdata* d = TFrmgetdata::CreateDialog();
    d->SearchSource = &amounts.source;
    d->TableName = QStringLiteral("ACC_MAST");
    d->SearchDataSet = &amounts.cds;
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
        const int amount = amounts.cds.fieldByName(QStringLiteral("R_AMOUNT"))->index();
        // The field's own display text is the reference for the tooltip and the accessible name,
        // so the check does not depend on how amounts are formatted.
        const QString wide = amounts.cds.field(amount)->displayTextOf(amounts.cds.valueAt(0, amount));
        grid->column(amount)->setWidth(70);
        const QString painted = paintedInCell(grid, 0, amount);
        // All painted characters are "#" exactly if their number equals the length. The test for
        // an empty text is needed because an unpainted cell would satisfy that with 0 equal to 0.
        QVERIFY2(!painted.isEmpty() && painted.count(QLatin1Char('#')) == painted.size(), qPrintable(painted));
        const QPoint cell = grid->visualRect(grid->model()->index(0, amount)).center();
        QCOMPARE(fixture::toolTipAt(grid->viewport(), cell), wide);
        QCOMPARE(table->cellAt(0, amount)->text(QAccessible::Name), wide);
        // The amount that fits shows whole and has no tooltip.
        QCOMPARE(paintedInCell(grid, 1, amount), amounts.cds.field(amount)->displayTextOf(amounts.cds.valueAt(1, amount)));
        QCOMPARE(fixture::toolTipAt(grid->viewport(), grid->visualRect(grid->model()->index(1, amount)).center()), QString());
    });

    // Ordered by code, row 0 is 4101, whose name fits, and row 1 is 7001, whose name does not.
    AccountList list(QStringLiteral("select * from ACC_KIND where ACC_NO in ('7001', '4101') order by ACC_NO"));
    runDialog(list.createDialog(), [&](TFrmgetdata* dlg) {
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        const QString name = QStringLiteral("應收關係人款項長期投資評價調整及其他項目");
        QCOMPARE(list.cds.valueAt(1, 1).toString(), name);
        const QString painted = paintedInCell(grid, 1, 1);
        // Without its last character, the ellipsis, the painted text must be the beginning of the
        // full name. More than two characters means that a readable part of it is left.
        QVERIFY2(painted.size() > 2 && painted.endsWith(QChar(0x2026)) && name.startsWith(painted.chopped(1)), qPrintable(painted));
        QCOMPARE(fixture::toolTipAt(grid->viewport(), grid->visualRect(grid->model()->index(1, 1)).center()), name);
        QCOMPARE(QAccessible::queryAccessibleInterface(grid)->tableInterface()->cellAt(1, 1)->text(QAccessible::Name), name);
        QCOMPARE(paintedInCell(grid, 0, 1), QStringLiteral("銷貨收入"));
    });
}

// The painted titles are the column headers, before and after a search (whose result has no
// labels of its own); the current record's row is selected and its indicator says so.
void TestGetdata::screenReaderHearsTheGridAsPainted()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* grid = part<toolkit::DBGrid>(dlg, "DBGrid1");
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table && table->tableInterface());
        const QStringList titles = {QStringLiteral("會計科目"), QStringLiteral("科目名稱"), QStringLiteral("類別"),
                                    QStringLiteral("類別名稱")};
        QCOMPARE(fixture::columnHeaders(table), titles);
        list.cds.first();
        QCOMPARE(table->tableInterface()->selectedRows(), QList<int>{0});
        QCOMPARE(table->tableInterface()->rowDescription(0), QStringLiteral("目前記錄"));
        QTest::mouseClick(part<DBNavButton>(dlg, "dbSBtnNext"), Qt::LeftButton);
        QCOMPARE(table->tableInterface()->selectedRows(), QList<int>{1});
        for (int c = 0; c < 4; ++c) {
            QVERIFY(table->tableInterface()->cellAt(1, c)->state().selected);
            QVERIFY(!table->tableInterface()->cellAt(0, c)->state().selected);
        }
        // One empty text for each record: only the row of the current record has an indicator
        // text, here row 1 after a single step.
        QStringList indicators(list.cds.recordCount());
        indicators[1] = QStringLiteral("目前記錄");
        QCOMPARE(fixture::rowHeaders(table), indicators);
        QCOMPARE(table->tableInterface()->cellAt(1, 0)->text(QAccessible::Name), list.cds.valueAt(1, 0).toString());

        search(dlg, 0, 1, QStringLiteral("41"));
        QCOMPARE(grid->dataSet(), dlg->CDS_Query);
        QCOMPARE(dlg->CDS_Query->field(0)->displayLabel(), QString());
        // The same accessible object is asked again after the grid has changed to another dataset,
        // so it has to answer from the grid as it is now and not from what it held before.
        QCOMPARE(fixture::columnHeaders(table), titles);
        QCOMPARE(table->tableInterface()->rowCount(), dlg->CDS_Query->recordCount());
        QCOMPARE(table->tableInterface()->selectedRows(), QList<int>{dlg->CDS_Query->recNo()});
    });
}

// The dialog as a screen reader finds it: it opens on the field chooser, named by its label; the
// search box and the table have names; the buttons are named without their keys; the hidden
// navigator and field list are not there; its message box is an alert with one focused object.
void TestGetdata::screenReaderFindsWhatIsShown()
{
    AccountList list;
    TFrmgetdata* d = list.createDialog();
    runDialog(d, [&](TFrmgetdata* dlg) {
        auto* chooser = part<QComboBox>(dlg, "ComboBox1");
        // The chooser can be typed into, so the focus may be on the box or on the line edit inside
        // it.
        QVERIFY(chooser->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == chooser);
        QAccessibleInterface* chooserIface = QAccessible::queryAccessibleInterface(chooser);
        QCOMPARE(chooserIface->role(), QAccessible::ComboBox);
        QCOMPARE(chooserIface->text(QAccessible::Name), QStringLiteral("搜尋欄位選擇"));
        const auto labelledBy = chooserIface->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.at(0).first->object(), part<QLabel>(dlg, "Label1"));
        // The inner line edit is an accessible object of its own. It needs the label's name too,
        // as it may be the one that has the focus.
        QCOMPARE(QAccessible::queryAccessibleInterface(chooser->lineEdit())->text(QAccessible::Name),
                 QStringLiteral("搜尋欄位選擇"));
        // The button texts carry their key, as in 確定&Y, while the expected names do not.
        const QList<QPair<const char*, QString>> named = {{"Edit1", QStringLiteral("搜尋文字")},
                                                          {"DBGrid1", QStringLiteral("資料清單")},
                                                          {"RadioGroup1", QStringLiteral("比對方式")},
                                                          {"BTCMDOK", QStringLiteral("確定")},
                                                          {"BDCMDNOT", QStringLiteral("取消")},
                                                          {"SpeedButton1", QStringLiteral("開始尋找")},
                                                          {"SpeedButton2", QStringLiteral("條件重設")}};
        for (const auto& [name, expected] : named)
            QCOMPARE(QAccessible::queryAccessibleInterface(part<QWidget>(dlg, name))->text(QAccessible::Name), expected);

        // Everything there is shown and has a size (the chooser's list pops up from it, the grid's
        // cells scroll into view), and nothing speaks English.
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(dlg);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(part<QWidget>(dlg, "DBGrid1"));
        QList<QObject*> objects;
        for (QAccessibleInterface* i : fixture::accessibleTree(root)) {
            objects << i->object();
            // Looks for the chooser or the grid among the ancestors. Neither is its own ancestor,
            // so both are checked themselves and only their contents are left out, because a
            // closed list or a cell scrolled away is rightly not visible.
            bool inside = false;
            for (QAccessibleInterface* p = i->parent(); p; p = p->parent())
                inside = inside || p == chooserIface || p == table;
            if (inside)
                continue;
            QVERIFY2(!i->state().invisible, qPrintable(i->text(QAccessible::Name)));
            QVERIFY2(!i->rect().isEmpty(), qPrintable(i->text(QAccessible::Name)));
            // Names that a toolkit supplies by itself are usually English, so a Latin letter in a
            // name or description points to one that was not set.
            for (const QString& text : {i->text(QAccessible::Name), i->text(QAccessible::Description)})
                QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
        }
        QVERIFY(!objects.contains(part<QWidget>(dlg, "DBNavigator1")));
        QVERIFY(!objects.contains(part<QWidget>(dlg, "ComboBox2")));

        // The plain message box.
        struct {
            // The starting values differ from all the expected ones, so the checks below fail if
            // the box never came up or never became active.
            QAccessible::Role role = QAccessible::NoRole;
            QString description;
            int focused = -1;
        } box;
        // Registered before the click, because the click does not return until the box has been
        // closed. What the box says is read before OK is pressed, as it is gone after that.
        fixture::whenModal(QStringLiteral("PlainMessageBox"), [&](QWidget* w) {
            if (!QTest::qWaitForWindowActive(w))
                return;
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(w);
            box.role = alert->role();
            box.description = alert->text(QAccessible::Description);
            box.focused = int(fixture::focusedIn(alert).size());
            static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(box.role, QAccessible::AlertMessage);
        QCOMPARE(box.description, NoFieldChosen);
        QCOMPARE(box.focused, 1);
    });
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below, where the class is known.
FIXTURE_TEST_MAIN(TestGetdata)
#include "tst_getdata.moc"
