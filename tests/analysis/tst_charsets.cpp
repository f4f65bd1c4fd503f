// Chinese account names through the whole dialog, whatever character set the database keeps them
// in: declared UTF8, declared BIG_5, and an old NONE database whose columns hold Big5 bytes.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

using fixture::TestDatabase;

namespace {

// Returns an empty string when the file cannot be opened, the same result as for an empty file.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The rows of the lookup grid as "code name kind" lines.
QStringList gridRows(QWidget* dlg)
{
    QStringList rows;
    auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
    const QAbstractItemModel* m = grid->model();
    // Column 2 is left out, so a row reads like "4101 銷貨收入 營業收入".
    for (int r = 0; r < m->rowCount(); ++r)
        rows << QStringLiteral("%1 %2 %3").arg(m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                                              m->index(r, 3).data().toString());
    return rows;
}

} // namespace

// Runs one scenario over four pairings of database and connection character set. The expected
// texts are identical in each, so a conversion that goes wrong anywhere between the stored bytes
// and the widgets shows up as a differing string.
class TestCharsets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first column is what the database declares, the second what the connection asks for;
    // empty means that the connection names no character set. The NONE database gets BIG_5 on the
    // connection, because its declaration does not say how its bytes are to be read.
    void namesReadTheSameEverywhere_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("serverCharSet");
        QTest::newRow("UTF8 database") << "UTF8" << "";
        QTest::newRow("BIG_5 database") << "BIG_5" << "";
        QTest::newRow("BIG_5 database, BIG_5 connection") << "BIG_5" << "BIG_5";
        QTest::newRow("NONE database holding Big5 bytes") << "NONE" << "BIG_5";
    }

    void namesReadTheSameEverywhere()
    {
        QFETCH(QString, declared);
        QFETCH(QString, serverCharSet);
        // The name joins both values, so the two BIG_5 rows get databases of their own:
        // charset-BIG_5 and charset-BIG_5BIG_5.
        auto db = TestDatabase::create(QStringLiteral("charset-") + declared + serverCharSet, declared);
        QVERIFY(db);
        const QString sample = readFile(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"))
                               + readFile(fixture::sourceDir() + QStringLiteral("/sampledb/data.sql"));
        // The sample text is encoded as Big5 but sent over a NONE connection, so the columns hold
        // the raw bytes without a declared character set.
        if (declared == QLatin1String("NONE"))
            db->executeEncoded(sample, QStringLiteral("BIG5"), QStringLiteral("NONE")); // a Big5 program's bytes
        else
            db->execute(sample);
        const QString dir = fixture::useDatabase(*db);
        fixture::Lines conn = db->connectionLines();
        // Replaces the value of an existing ServerCharSet entry; nothing is added if the entry is
        // absent.
        for (auto& l : conn)
            if (l.first == QLatin1String("ServerCharSet"))
                l.second = serverCharSet;
        // Written before the form is made, so the settings are in place when it connects.
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), conn);

        // Declared before the form and so destroyed after it, which lets it collect errors from
        // the form's construction to its teardown.
        harness::ErrorBoxes errors;
        harness::Form form;
        // The name box.
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("6109"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("水電瓦斯費"));
        // The lookup's grid, and a search typed in Chinese.
        QStringList listed, found;
        // Runs inside the click further down, so listed and found are filled by the time that
        // click returns. The full list is read before the search narrows it.
        fixture::whenModal(QStringLiteral("資料查詢擷取"), [&](QWidget* dlg) {
            listed = gridRows(dlg);
            auto* chooser = dlg->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
            // Searches by account name rather than by another column.
            chooser->setCurrentIndex(chooser->findText(QStringLiteral("科目名稱")));
            dlg->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item2"))->setChecked(true); // 其中有
            dlg->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("收入"));
            dlg->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
            found = gridRows(dlg);
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
        });
        QTest::mouseClick(form->Ed_AccNo->findChild<QAbstractButton*>(), Qt::LeftButton);
        // One account from each of two kinds, checked by name and kind text together.
        QVERIFY(listed.contains(QStringLiteral("4101 銷貨收入 營業收入")));
        QVERIFY(listed.contains(QStringLiteral("7111 兌換損益 營業外收支")));
        // The full result in order. 7101 and 7102 match through their names alone, as their kind
        // "營業外收支" does not contain "收入".
        QCOMPARE(found, (QStringList{QStringLiteral("4101 銷貨收入 營業收入"), QStringLiteral("4111 勞務收入 營業收入"),
                                     QStringLiteral("4191 其他營業收入 營業收入"), QStringLiteral("7101 利息收入 營業外收支"), QStringLiteral("7102 租金收入 營業外收支")}));
        // And the figures.
        form->bsSkinEdit1->setText(QStringLiteral("2026"));
        form->Ed_AccNo->setText(QStringLiteral("4101"));
        form->bsSkinButton1->click();
        // The January total is the same for every character set, so the query by code works there
        // too.
        QCOMPARE(harness::gridAmounts(form.get())[0], QStringLiteral("01=2861674.81"));
        // Checked last, so it covers the name lookup, the search and the query together.
        QCOMPARE(errors.messages(), QStringList());
    }
};

FIXTURE_TEST_MAIN(TestCharsets)
#include "tst_charsets.moc"
