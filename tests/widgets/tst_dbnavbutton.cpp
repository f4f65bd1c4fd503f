/*
 * Checks that navigation buttons enable themselves and move the cursor according to the dataset
 * behind their data source. Each cursor test builds an in-memory table, puts it behind a
 * DataSource and then compares button states or the record number after a click. The states are
 * read as a four-character string in the order first, prior, next, last. Tables are created before
 * the sources and widgets that use them, so they normally outlive them; one test destroys a table
 * early on purpose.
 */
#include <QApplication>

#include "tests/fixture/Fixture.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/widgets/DBNavButton.h"
#include "toolkit/widgets/DBNavigator.h"

#include <QTest>

#include <memory>

using toolkit::ClientDataSet;
using toolkit::DataSource;
using toolkit::DBNavButton;
using toolkit::DBNavigator;
using toolkit::FieldType;

namespace {

// Builds an open table with one string column holding "0", "1" and so on, each row posted. The
// cursor is left on row 0; with rows at 0 the table is open but empty.
std::unique_ptr<ClientDataSet> makeTable(int rows)
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->addFieldDef(QStringLiteral("CODE"), FieldType::String, 10);
    ds->createDataSet();
    for (int i = 0; i < rows; ++i) {
        ds->append();
        ds->field(0)->setAsString(QString::number(i));
        ds->post();
    }
    ds->first();
    return ds;
}

// The four buttons of the lookup dialog on one source.
struct Buttons {
    // Declared before the buttons, so it is destroyed after them and their pointer to it stays
    // valid throughout.
    DataSource source;
    DBNavButton first, prior, next, last;
    Buttons()
    {
        first.setNavAction(DBNavButton::First);
        prior.setNavAction(DBNavButton::Prior);
        next.setNavAction(DBNavButton::Next);
        last.setNavAction(DBNavButton::Last);
        for (DBNavButton* b : all())
            b->setDataSource(&source);
    }
    // The order matters twice: enabled() builds its string from it, and clickMovesCursor() uses an
    // action's enum value as an index into it.
    QList<DBNavButton*> all() { return {&first, &prior, &next, &last}; }
    // "1100": first and prior enabled, next and last not.
    QString enabled()
    {
        QString s;
        for (DBNavButton* b : all())
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

} // namespace

class TestDBNavButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot with the _data suffix first, then calls the slot of the same name once
    // for each row it added.
    void enabledStates_data();
    void enabledStates();
    void clickMovesCursor_data();
    void clickMovesCursor();
    void followsDataSource();
    void looksLikeASpeedButton();
    void navigatorDrivesItsDataSource();
};

void TestDBNavButton::enabledStates_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("after first()") << 5 << "first" << "0011";
    QTest::newRow("on row 0 by setRecNo") << 5 << "row0" << "0011";
    QTest::newRow("middle") << 5 << "row2" << "1111";
    QTest::newRow("after last()") << 5 << "last" << "1100";
    QTest::newRow("on the last row by setRecNo") << 5 << "row4" << "1100";
    QTest::newRow("next() past the end") << 5 << "pastEnd" << "1100";
    QTest::newRow("one row") << 1 << "first" << "0000";
    QTest::newRow("empty") << 0 << "first" << "0000";
    // An edit in progress disables all four, even on a middle row where each would otherwise have
    // somewhere to go.
    QTest::newRow("editing") << 5 << "edit" << "0000";
    QTest::newRow("closed") << 5 << "closed" << "0000";
    QTest::newRow("no dataset") << 5 << "none" << "0000";
}

void TestDBNavButton::enabledStates()
{
    QFETCH(int, rows);
    QFETCH(QString, situation);
    QFETCH(QString, expected);
    auto table = makeTable(rows);
    Buttons b;
    // The buttons were attached to the source while it had no dataset, so they have to pick up
    // this change through the source.
    b.source.setDataSet(table.get());
    if (situation == QLatin1String("first"))
        table->first();
    else if (situation == QLatin1String("row0")) {
        // The table already starts on row 0, so the cursor moves away first to make the return a
        // real move.
        table->setRecNo(3);
        table->setRecNo(0);
    } else if (situation == QLatin1String("row2"))
        table->setRecNo(2);
    else if (situation == QLatin1String("last"))
        table->last();
    else if (situation == QLatin1String("row4"))
        table->setRecNo(4);
    else if (situation == QLatin1String("pastEnd")) {
        // With five rows the first next() reaches row 4, the last one, and the second tries to go
        // beyond it.
        table->setRecNo(3);
        table->next();
        table->next();
    } else if (situation == QLatin1String("edit")) {
        table->setRecNo(2);
        table->edit();
    } else if (situation == QLatin1String("closed"))
        table->close();
    else if (situation == QLatin1String("none"))
        b.source.setDataSet(nullptr);
    QCOMPARE(b.enabled(), expected);
    if (situation == QLatin1String("edit")) {
        // Cancelling ends the edit on row 2 of 0 to 4, so there are rows on both sides and all
        // four buttons return.
        table->cancel();
        QCOMPARE(b.enabled(), QStringLiteral("1111"));
    }
}

void TestDBNavButton::clickMovesCursor_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 3 << int(DBNavButton::First) << 0;
    QTest::newRow("prior") << 3 << int(DBNavButton::Prior) << 2;
    QTest::newRow("next") << 3 << int(DBNavButton::Next) << 4;
    // Record numbers count from 0, so the last of ten rows is 9.
    QTest::newRow("last") << 1 << int(DBNavButton::Last) << 9;
}

void TestDBNavButton::clickMovesCursor()
{
    QFETCH(int, start);
    QFETCH(int, action);
    QFETCH(int, expected);
    auto table = makeTable(10);
    Buttons b;
    b.source.setDataSet(table.get());
    table->setRecNo(start);
    DBNavButton* button = b.all().at(action);
    // A disabled button ignores clicks, so this separates a wrong state from a click that moves
    // the cursor wrongly.
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(table->recNo(), expected);
}

void TestDBNavButton::followsDataSource()
{
    auto full = makeTable(3);
    auto empty = makeTable(0);
    Buttons b;
    b.source.setDataSet(full.get());
    QCOMPARE(b.enabled(), QStringLiteral("0011"));
    b.source.setDataSet(empty.get());
    QCOMPARE(b.enabled(), QStringLiteral("0000"));
    // Rows arriving in the dataset on show enable the buttons.
    empty->append();
    empty->field(0)->setAsString(QStringLiteral("a"));
    empty->post();
    empty->append();
    empty->field(0)->setAsString(QStringLiteral("b"));
    empty->post();
    // The cursor stays on the second row just posted, which is the last, so only first and prior
    // have a target.
    QCOMPARE(b.enabled(), QStringLiteral("1100"));
    b.source.setDataSet(full.get());
    full->last();
    QCOMPARE(b.enabled(), QStringLiteral("1100"));
    full.reset(); // the dataset goes: nothing to move
    QCOMPARE(b.enabled(), QStringLiteral("0000"));
    // The source outlives its dataset here. The click has no result to compare; it only has to get
    // through with the table gone.
    QTest::mouseClick(&b.first, Qt::LeftButton);
}

void TestDBNavButton::looksLikeASpeedButton()
{
    DBNavButton b;
    QVERIFY(b.autoRaise());
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(b.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    // Each action has a glyph of its own, and a greyed one when disabled.
    QList<QImage> glyphs;
    // Images are compared by content: the disabled rendering must differ from the normal one, and
    // each normal glyph from those collected before it.
    for (auto a : {DBNavButton::First, DBNavButton::Prior, DBNavButton::Next, DBNavButton::Last}) {
        const QIcon icon = DBNavButton::glyph(a);
        QVERIFY(!icon.isNull());
        const QImage normal = icon.pixmap(16, 16).toImage();
        QVERIFY(normal != icon.pixmap(16, 16, QIcon::Disabled).toImage());
        QVERIFY(!glyphs.contains(normal));
        glyphs << normal;
    }
}

void TestDBNavButton::navigatorDrivesItsDataSource()
{
    auto table = makeTable(4);
    DataSource source;
    source.setDataSet(table.get());
    DBNavigator nav;
    nav.setDataSource(&source);
    QCOMPARE(nav.dataSource(), &source);
    // On row 0 of four First has nowhere to go. Last then moves to row 3 and Prior to row 2, which
    // leaves row 3 ahead and so Next enabled.
    QVERIFY(!nav.button(DBNavButton::First)->isEnabled());
    QTest::mouseClick(nav.button(DBNavButton::Last), Qt::LeftButton);
    QCOMPARE(table->recNo(), 3);
    QTest::mouseClick(nav.button(DBNavButton::Prior), Qt::LeftButton);
    QCOMPARE(table->recNo(), 2);
    QVERIFY(nav.button(DBNavButton::Next)->isEnabled());
}

// The test class is declared in this source file with Q_OBJECT, so the moc output has to be
// included here, after the class, for its slots to be found.
FIXTURE_TEST_MAIN(TestDBNavButton)
#include "tst_dbnavbutton.moc"
