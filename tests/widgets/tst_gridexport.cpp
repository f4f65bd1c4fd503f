/*
 * Builds small grids over an in-memory table and checks what leaves them by Ctrl+C, by the context
 * menu and by CSV export. Rows pass from a ClientDataSet through a DataSource into a DBGrid;
 * GridActions turns the grid into a GridTable, whose tab-separated text, HTML and CSV are compared
 * with fixed expectations. The tests share the clipboard, the default locale, the list of recorded
 * errors and one temporary directory. The first three are reset around each test, but files in the
 * directory are not, so a test that writes one removes it. Where fixed number text is expected,
 * the locale is set before the grid is built.
 */
#include <QApplication>

#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Format.h"
#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/GridActions.h"
#include "toolkit/widgets/GridColumn.h"
#include "toolkit/widgets/GridTable.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using toolkit::ClientDataSet;
using toolkit::DataSource;
using toolkit::DBGrid;
using toolkit::FieldType;
using toolkit::GridActions;
using toolkit::GridTable;

namespace {

// Filled by recordError while the hook is installed and emptied by init(), so a test sees only the
// messages raised during its own run.
QStringList g_errors;

void recordError(QWidget*, const QString& message)
{
    g_errors << message;
}

// The fields are variants so that a cell can be null as well as hold a value: QVariant() in a row
// comes out as an empty cell in the copies and the CSV.
struct Row {
    QVariant code;
    QVariant amount;
    // figures() gives this as text, not as a double: 123456789012345.678 has 18 significant
    // digits, more than a double can keep.
    QVariant exact;
    QVariant count;
};

// A table as grids show them: a text, a float, an exact decimal and an integer field, titled the
// way a form titles its columns.
struct Grid {
    // Members are destroyed in reverse order, so the source and the table go first and the window,
    // with the grid it owns, goes last. The destructor depends on this order.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::unique_ptr<ClientDataSet> table = std::make_unique<ClientDataSet>();
    std::unique_ptr<DataSource> source = std::make_unique<DataSource>();
    // Owned by the window through Qt's parent link, hence a plain pointer that is not deleted
    // here.
    DBGrid* grid = new DBGrid(window.get());
    GridActions* actions = nullptr;

    // The defaults suit a grid that copies all rows and has the full menu; currentRowOnly passes
    // the other values.
    explicit Grid(const QList<Row>& rows, GridTable::Rows which = GridTable::Rows::All,
                  GridActions::Menu menu = GridActions::Menu::CopyAndExport)
    {
        // The order of these definitions fixes the indexes used everywhere else: field(0) to
        // field(3) below, the grid's columns, and the cells that the tests pick out by number.
        table->addFieldDef(QStringLiteral("CODE"), FieldType::String, 40);
        table->addFieldDef(QStringLiteral("AMOUNT"), FieldType::Float);
        table->addFieldDef(QStringLiteral("EXACT"), FieldType::Bcd);
        table->addFieldDef(QStringLiteral("COUNT"), FieldType::Integer);
        table->createDataSet();
        for (const Row& r : rows) {
            table->append();
            table->field(0)->setValue(r.code);
            table->field(1)->setValue(r.amount);
            table->field(2)->setValue(r.exact);
            table->field(3)->setValue(r.count);
            table->post();
        }
        // Appending leaves the cursor on the last row. Tests count from the first one:
        // currentRowOnly expects row 01 before any key is pressed, and menu() presses Down twice
        // to reach row 03.
        table->first();
        source->setDataSet(table.get());
        window->resize(420, 260);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setGeometry(0, 0, 420, 260);
        grid->setDataSource(source.get());
        // Only the first two columns get a title. The other two stay as they are, and the expected
        // headings for them are the field names EXACT and COUNT.
        grid->column(0)->setTitle(QStringLiteral("月"));
        grid->column(1)->setTitle(QStringLiteral("收支金額"));
        actions = new GridActions(grid, which, menu);
        // The name has no suffix on purpose: exportAsksWhere expects the dialog to propose it with
        // .csv added.
        actions->setFileName([] { return QStringLiteral("收入費用分析_2025_4101"); });
    }
    // Detaches the grid while the source and the table still exist. Both are destroyed before the
    // window, so without this the grid would outlive the data it is attached to.
    ~Grid() { grid->setDataSource(nullptr); }

    // Needed before keys are sent: a widget has the keyboard focus only while its window is
    // active, so the window is awaited first and the focus set and awaited after it.
    void show()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(grid->hasFocus());
    }
};

// Each row covers a case: 01 a fraction with a trailing zero, 02 negatives, 03 zero written as
// 0.00, 04 an exponent, a long exact decimal and the largest 32-bit integer, 05 a tiny value and a
// negative fraction, 06 nulls. A row's index is its code less one, so index 1 is row 02.
QList<Row> figures()
{
    return {
        {QStringLiteral("01"), 1234.5, QStringLiteral("1234.50"), 3},
        {QStringLiteral("02"), -45000.25, QStringLiteral("-45000.25"), -2},
        {QStringLiteral("03"), 0.0, QStringLiteral("0.00"), 0},
        {QStringLiteral("04"), 1e15, QStringLiteral("123456789012345.678"), 2147483647},
        {QStringLiteral("05"), 0.000001, QStringLiteral("-0.10"), 1},
        {QStringLiteral("06"), QVariant(), QVariant(), QVariant()},
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows for the test of the same name. The temporary directory lasts for the whole
// run.
class TestGridExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The hook that was in place before the run, put back by cleanupTestCase().
    toolkit::ErrorBoxHook m_oldHook = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldHook = toolkit::setErrorBoxHook(&recordError);
    }
    void cleanupTestCase() { toolkit::setErrorBoxHook(m_oldHook); }
    // Runs before every test and every data row, so neither a message nor clipboard text left by
    // one can satisfy the next.
    void init()
    {
        g_errors.clear();
        QGuiApplication::clipboard()->clear();
    }
    // Runs after failed tests too. Tests that set no locale therefore run in the system's, and
    // take their expected grid text from floatToStr instead of writing it out.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Ctrl+C: the titles and every row, tab-separated; figures with the user's decimal point, no
    // grouping, ASCII digits, as a spreadsheet in that locale reads numbers; the same cells in HTML.
    void copyAllRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        const QString titles = QStringLiteral("月\t收支金額\tEXACT\tCOUNT\n");
        // Both 1234.5 and the exact "1234.50" are expected as 1234.5, and "0.00" as 0, so trailing
        // zeros go. 1e15 becomes 1E15, while the exact decimal keeps all its digits. Row 06 has
        // three null figures and so ends in three tabs with nothing between them.
        QTest::newRow("en_US") << "en_US"
                               << titles + QStringLiteral("01\t1234.5\t1234.5\t3\n02\t-45000.25\t-45000.25\t-2\n03\t0\t0\t0\n"
                                                          "04\t1E15\t123456789012345.678\t2147483647\n05\t1E-6\t-0.1\t1\n06\t\t\t\n");
        // Only the decimal separator differs from en_US: 1234,5 with no grouping point, and 1E15
        // unchanged.
        QTest::newRow("de_DE") << "de_DE"
                               << titles + QStringLiteral("01\t1234,5\t1234,5\t3\n02\t-45000,25\t-45000,25\t-2\n03\t0\t0\t0\n"
                                                          "04\t1E15\t123456789012345,678\t2147483647\n05\t1E-6\t-0,1\t1\n06\t\t\t\n");
        QTest::newRow("zh_TW") << "zh_TW"
                               << titles + QStringLiteral("01\t1234.5\t1234.5\t3\n02\t-45000.25\t-45000.25\t-2\n03\t0\t0\t0\n"
                                                          "04\t1E15\t123456789012345.678\t2147483647\n05\t1E-6\t-0.1\t1\n06\t\t\t\n");
        // Local digits and a minus sign with a direction mark in the grid; plain on the clipboard.
        QTest::newRow("ar_EG") << "ar_EG"
                               << titles + QStringLiteral("01\t1234٫5\t1234٫5\t3\n02\t-45000٫25\t-45000٫25\t-2\n03\t0\t0\t0\n"
                                                          "04\t1E15\t123456789012345٫678\t2147483647\n05\t1E-6\t-0٫1\t1\n06\t\t\t\n");
    }
    void copyAllRows()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        Grid g(figures());
        g.show();
        QTest::keyClick(g.grid, Qt::Key_C, Qt::ControlModifier);
        // The clipboard owns this object, and the pointer may become invalid once the contents
        // change, so nothing is copied again while it is in use.
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->text(), text);
        // The HTML holds the same cells, escaped, figures right-aligned.
        const QString html = copied->html();
        QVERIFY(html.contains(QStringLiteral("<th>月</th><th>收支金額</th>")));
        // The cells are taken from the expected text, not from the clipboard, so the HTML is
        // checked independently. Skipping empty parts drops the piece after the final line break;
        // a row of nulls still has its code and tabs and is kept.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
            // The \@ number format marks the code as text, so a spreadsheet keeps 01 and does not
            // turn it into 1. Row 01 in de_DE must give a text cell 01 followed by a right-aligned
            // 1234,5; row 06 gives an empty right-aligned cell.
            QVERIFY2(html.contains(QStringLiteral("<td style=\"mso-number-format:'\\@'\">%1</td><td align=\"right\">%2</td>")
                                       .arg(cells.at(0), cells.at(1))),
                     qPrintable(lines.at(i)));
        }
        // The grid itself shows what it always showed, in the locale.
        QCOMPARE(g.grid->model()->index(0, 1).data().toString(), toolkit::floatToStr(1234.5));
    }

    // CSV: the same file in every locale, figures with '.', RFC 4180, UTF-8 with a byte-order mark.
    void csvIsTheSameInEveryLocale_data()
    {
        // The locale is the only column: the expected bytes are written once in the test, so a
        // locale that leaked into the file would fail its own row.
        QTest::addColumn<QString>("locale");
        for (const char* l : {"en_US", "de_DE", "zh_TW", "fr_CH", "ar_EG", "he_IL", "fa_IR"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void csvIsTheSameInEveryLocale()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        Grid g(figures());
        const QString path = m_dir.filePath(QStringLiteral("export.csv"));
        QString error;
        QVERIFY2(g.actions->exportCsv(path, &error), qPrintable(error));
        // The byte-order mark is joined as raw bytes in front of the encoded text. Comparing
        // bytes, not decoded text, also checks the mark and the CRLF after every row, the last
        // included.
        const QByteArray expected = QByteArray("\xEF\xBB\xBF")
                                    + QStringLiteral("月,收支金額,EXACT,COUNT\r\n"
                                                     "01,1234.5,1234.5,3\r\n"
                                                     "02,-45000.25,-45000.25,-2\r\n"
                                                     "03,0,0,0\r\n"
                                                     "04,1E15,123456789012345.678,2147483647\r\n"
                                                     "05,1E-6,-0.1,1\r\n"
                                                     "06,,,\r\n")
                                          .toUtf8();
        QCOMPARE(fixture::readAll(path), expected);
        // Read back, the figures are the grid's, as the grid's locale reads them.
        for (int r = 0; r < 5; ++r) {
            // The loop stops after five rows because the amount in row 06 is null and has no
            // number to compare.
            const QString shown = g.grid->model()->index(r, 1).data().toString();
            const QString inFile = QString::fromUtf8(expected).split(QStringLiteral("\r\n")).at(r + 1).split(u',').at(1);
            // The two sides are parsed by different rules: the file's text in the C locale, the
            // grid's text by strToFloat in the current one.
            QCOMPARE(QLocale::c().toDouble(inFile), toolkit::strToFloat(shown));
        }
        QVERIFY(QFile::remove(path));
    }

    // Quotes where the format needs them; text in HTML escaped.
    void textThatNeedsQuoting_data()
    {
        // Each row gives one text and how it must look in the three formats. They differ because a
        // character needs quoting only where it would be misread.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << "abc" << "abc" << "abc" << "abc";
        QTest::newRow("comma") << "a,b" << "a,b" << "\"a,b\"" << "a,b";
        // A quote in the middle is left alone in tab-separated text, but in CSV it forces quotes
        // around the cell and is doubled: 5" disk becomes "5"" disk".
        QTest::newRow("quote inside") << "5\" disk" << "5\" disk" << "\"5\"\" disk\"" << "5&quot; disk";
        // At the start of a cell a quote would be read as opening a quoted one, so here the
        // tab-separated form is quoted and doubled as well.
        QTest::newRow("quote first") << "\"x\"" << "\"\"\"x\"\"\"" << "\"\"\"x\"\"\"" << "&quot;x&quot;";
        // A tab separates cells only in the tab-separated form, so CSV leaves this text unquoted;
        // the comma row is the reverse case.
        QTest::newRow("tab") << "a\tb" << "\"a\tb\"" << "a\tb" << "a\tb";
        QTest::newRow("line break") << "a\nb" << "\"a\nb\"" << "\"a\nb\"" << "a\nb";
        QTest::newRow("markup") << "<b>&</b>" << "<b>&</b>" << "<b>&</b>" << "&lt;b&gt;&amp;&lt;/b&gt;";
        // The full-width comma is a different character from the CSV separator and needs no
        // quotes.
        QTest::newRow("Chinese") << "銷貨收入，本期" << "銷貨收入，本期" << "銷貨收入，本期" << "銷貨收入，本期";
    }
    void textThatNeedsQuoting()
    {
        QFETCH(QString, code);
        QFETCH(QString, tab);
        QFETCH(QString, csv);
        QFETCH(QString, html);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Grid g({{code, 1.5, QStringLiteral("1.50"), 1}});
        // Asks for the table directly, so neither a visible window nor the clipboard is involved.
        const GridTable t = g.actions->table(GridTable::Rows::All);
        QCOMPARE(t.toTabSeparated(), QStringLiteral("月\t收支金額\tEXACT\tCOUNT\n") + tab + QStringLiteral("\t1.5\t1.5\t1\n"));
        // mid(3) drops the three bytes of the byte-order mark before decoding.
        QCOMPARE(QString::fromUtf8(t.toCsv().mid(3)),
                 QStringLiteral("月,收支金額,EXACT,COUNT\r\n") + csv + QStringLiteral(",1.5,1.5,1\r\n"));
        // The search text begins with the end of the text cell's style attribute and ends with the
        // closing tag, so the whole content of the code cell must match, not just a part of it.
        QVERIFY2(t.toHtml().contains(QStringLiteral("'\\@'\">") + html + QStringLiteral("</td>")), qPrintable(t.toHtml()));
    }

    // A figure too wide for its column shows "###" in the grid; the copy has it whole.
    void copiesAreNeverCut()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Grid g({{QStringLiteral("01"), -987654321.25, QStringLiteral("-987654321.25"), 1}});
        // Far too narrow for -987654321.25, which puts the column in the state where the grid
        // cannot show the figure.
        g.grid->column(1)->setWidth(20);
        g.show();
        QTest::keyClick(g.grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().split(u'\n').value(1).split(u'\t').value(1),
                 QStringLiteral("-987654321.25"));
    }

    // The lookup's way: the current row alone, no titles, follows the cursor; nothing when empty.
    void currentRowOnly()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        Grid g(figures(), GridTable::Rows::Current, GridActions::Menu::None);
        // Without a menu both accessors must return null, so code using them has to check before
        // it calls through them.
        QVERIFY(!g.actions->contextMenu());
        QVERIFY(!g.actions->exportAction());
        g.show();
        QTest::keyClick(g.grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("01\t1234,5\t1234,5\t3\n"));
        QTest::keyClick(g.grid, Qt::Key_Down);
        // Record numbers start at 0, so 1 is row 02. This shows that the key moved the data set's
        // cursor and not only the grid's selection.
        QCOMPARE(g.table->recNo(), 1);
        QTest::keyClick(g.grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("02\t-45000,25\t-45000,25\t-2\n"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->html().contains(QStringLiteral("-45000,25")));
        // No menu: the right button and the menu key do what they did before.
        QTest::keyClick(g.grid, Qt::Key_Menu);
        QVERIFY(!QApplication::activePopupWidget());

        Grid empty({}, GridTable::Rows::Current, GridActions::Menu::None);
        empty.show();
        QTest::keyClick(empty.grid, Qt::Key_C, Qt::ControlModifier);
        // The clipboard still held row 02 from the first grid, so copying from an empty grid must
        // replace the old text with nothing, not leave it there.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // The menu: from the context-menu key and Shift+F10 beside the current cell, from the mouse
    // where it was clicked; its items work from the keyboard.
    void menu_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu key") << "menu";
        QTest::newRow("Shift+F10") << "shift+f10";
        QTest::newRow("right button in the cells") << "mouse";
    }
    void menu()
    {
        QFETCH(QString, how);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Grid g(figures());
        g.show();
        // Moving to row 03 first makes the position check meaningful, and shows later that the
        // copy takes all rows and not just the current one.
        QTest::keyClick(g.grid, Qt::Key_Down);
        QTest::keyClick(g.grid, Qt::Key_Down);
        // Measured before the menu opens, in viewport coordinates, which is why the position is
        // mapped from the viewport below.
        const QRect current = g.grid->visualRect(g.grid->currentIndex());
        const QPoint at(30, 60);
        if (how == QLatin1String("menu")) {
            QTest::keyClick(g.grid, Qt::Key_Menu);
        } else if (how == QLatin1String("shift+f10")) {
            QTest::keyClick(g.grid, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // The event carries the same point twice, in viewport and in screen coordinates.
            // sendEvent delivers it before returning, so it can live on the stack.
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, g.grid->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(g.grid->viewport(), &click);
        }
        QMenu* menu = fixture::openPopup();
        QVERIFY(menu);
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << a->text();
        // Comparing the whole list checks the order too; the keyboard steps below depend on the
        // copy item being first.
        QCOMPARE(texts, (QStringList{QStringLiteral("複製"), QStringLiteral("匯出 CSV…")}));
        QCOMPARE(menu->actions().first()->shortcut(), QKeySequence(QKeySequence::Copy));
        if (how == QLatin1String("mouse"))
            QCOMPARE(menu->pos(), g.grid->viewport()->mapToGlobal(at));
        else
            QCOMPARE(menu->pos(), g.grid->viewport()->mapToGlobal(current.center()));
        // The first Down selects the first item, the copy, and Return triggers it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
        // The text must begin with the titles and row 01 although the cursor is on row 03.
        QTRY_VERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("月\t收支金額\tEXACT\tCOUNT\n01\t1234.5\t")));
    }

    // 匯出 CSV… asks where, proposing the name; a name typed without a suffix gets .csv.
    void exportAsksWhere_data()
    {
        // An empty entry stands for keeping the proposed name. A suffix that was typed is
        // respected: totals.txt must not become totals.txt.csv.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("as proposed") << "" << "收入費用分析_2025_4101.csv";
        QTest::newRow("no suffix") << "totals" << "totals.csv";
        QTest::newRow("other suffix") << "totals.txt" << "totals.txt";
    }
    void exportAsksWhere()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        Grid g(figures());
        g.show();
        QString proposed;
        QStringList filters;
        // Registered before the action is triggered, because trigger() is expected to return only
        // once the dialog has closed. The callback fills the two variables by reference and they
        // are checked afterwards.
        fixture::whenModal(QStringLiteral("匯出 CSV"), [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // Only the file name is kept, as the folder in which the dialog opens is not part of
            // the expectation. It is read before the directory and the name are changed.
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            filters = dialog->nameFilters();
            dialog->setDirectory(m_dir.path());
            // This is the object name of the line edit in Qt's own file dialog. A native dialog
            // has no such child, so the test needs the Qt one.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed.isEmpty() ? proposed : typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        g.actions->exportAction()->trigger();
        QCOMPARE(proposed, QStringLiteral("收入費用分析_2025_4101.csv"));
        QCOMPARE(filters, QStringList{QStringLiteral("CSV 檔案 (*.csv)")});
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(u'\n')));
        const QString path = m_dir.filePath(saved);
        // The menu action must write the same bytes as the table's CSV, even with de_DE as the
        // locale.
        QCOMPARE(fixture::readAll(path), g.actions->table(GridTable::Rows::All).toCsv());
        QVERIFY(QFile::remove(path));
    }

    // A cell with a note is not the figure it shows: the copies and the CSV take the note in its
    // place; the grid still shows the value, and its tooltip and a screen reader add the note.
    void aNoteTakesTheFiguresPlace()
    {
        Grid g(figures());
        g.show();
        // Record and column both count from 0, so the note covers AMOUNT and EXACT of row 02. An
        // empty string means that the cell has no note.
        g.grid->setCellNote([](int record, int dataCol) {
            return record == 1 && dataCol >= 1 && dataCol <= 2 ? QStringLiteral("未讀取") : QString();
        });
        const GridTable t = g.actions->table(GridTable::Rows::All);
        const QStringList csv = QString::fromUtf8(t.toCsv().mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(csv.value(2), QStringLiteral("02,未讀取,未讀取,-2"));
        QCOMPARE(t.toTabSeparated().split(QLatin1Char('\n')).value(2), QStringLiteral("02\t未讀取\t未讀取\t-2"));
        QVERIFY(t.toHtml().contains(QStringLiteral("<td align=\"right\">未讀取</td>")));
        // A cell with a note has no plain figure at all, so a caller cannot pick up the number
        // behind the note.
        QCOMPARE(t.plainFigure(1, 1), QString());
        QCOMPARE(csv.value(1), QStringLiteral("01,1234.5,1234.5,3")); // the others as they were
        const QModelIndex cell = g.grid->model()->index(1, 1);
        QCOMPARE(cell.data().toString(), toolkit::floatToStr(-45000.25));
        QCOMPARE(g.grid->cellToolTip(cell), toolkit::floatToStr(-45000.25) + QStringLiteral("（未讀取）"));
        QCOMPARE(QAccessible::queryAccessibleInterface(g.grid)->tableInterface()->cellAt(1, 1)->text(QAccessible::Name),
                 toolkit::floatToStr(-45000.25) + QStringLiteral("（未讀取）"));
        // COUNT in the same row has no note, so it has no tooltip either.
        QCOMPARE(g.grid->cellToolTip(g.grid->model()->index(1, 3)), QString());
        g.grid->setCellNote({});
        // An empty function removes the notes, and a table taken after that has the figure again.
        // text() gives it as the grid shows it, in the locale, unlike the plain form in the
        // copies.
        QCOMPARE(g.actions->table(GridTable::Rows::All).text(1, 1), toolkit::floatToStr(-45000.25));
    }

    // A name with double quotes, which Qt's file dialog would take for a list of names, is refused
    // with a message and the dialog stays open for another.
    void aNameWithDoubleQuotesIsRefused()
    {
        Grid g(figures());
        g.show();
        bool stayedOpen = false;
        fixture::whenModal(QStringLiteral("匯出 CSV"), [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            dialog->setDirectory(m_dir.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("\"quoted.csv\""));
            QTest::keyClick(name, Qt::Key_Return);
            // Sampled straight after Return, while the callback still runs. The reject() that
            // follows is what closes the dialog and lets trigger() return.
            stayedOpen = dialog->isVisible();
            dialog->reject();
        });
        g.actions->exportAction()->trigger();
        QVERIFY(stayedOpen);
        // Exactly one message is expected, with the name quoted as it was typed.
        QCOMPARE(g_errors, QStringList{QStringLiteral("檔名「\"quoted.csv\"」含有雙引號（\"），無法儲存：請改用其他檔名。")});
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("quoted.csv"))));
    }

    // A file that cannot be written: the error box names it; a file already there stays whole.
    void exportFailures()
    {
        Grid g(figures());
        // A directory with the target's name makes that export fail, while missing/x.csv fails
        // because its parent folder does not exist.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken.csv")));
        for (const QString& where : {QStringLiteral("missing/x.csv"), QStringLiteral("taken.csv")}) {
            QString error;
            QVERIFY(!g.actions->exportCsv(m_dir.filePath(where), &error));
            // Only the part up to the colon is compared, with the path in the platform's own
            // separators; the wording after it is left open.
            QVERIFY2(error.startsWith(QStringLiteral("無法儲存「%1」：").arg(QDir::toNativeSeparators(m_dir.filePath(where)))),
                     qPrintable(error));
        }
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("taken.csv"))).isDir());
        // Replacing a file goes through a copy beside it: the old one is whole until the new one is.
        const QString kept = m_dir.filePath(QStringLiteral("kept.csv"));
        // Closed again before the export, so that no open handle stands in the way of replacing
        // the file.
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QString error;
        QVERIFY(g.actions->exportCsv(kept, &error));
        QCOMPARE(fixture::readAll(kept), g.actions->table(GridTable::Rows::All).toCsv());
        // Hidden files are listed too, so a leftover temporary copy would show up. The directory
        // taken.csv is filtered out, and the check relies on earlier tests having removed their
        // files.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.csv")});
        QVERIFY(QFile::remove(kept));
    }
};

// The test class is declared in a source file, not a header, so the moc output for its Q_OBJECT is
// included after it, where the class is complete.
FIXTURE_TEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
