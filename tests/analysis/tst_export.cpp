// The figures leave the dialog: the month grid copied and saved as CSV, the chart copied, saved and
// printed, from the keyboard and through the save dialogs, over a real database.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/Pdf.h"
#include "tests/fixture/SmallDisk.h"

#include "controls/zebdbgrid.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartActions.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/app/SaveDialog.h"
#include "toolkit/widgets/GridActions.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QTemporaryDir>

#include <cerrno>

using harness::focusName;

namespace {

// Walks the menu from the keyboard to its item'th item (from 0) and takes it.
bool takeMenuItem(int item)
{
    QMenu* menu = fixture::openPopup();
    if (!menu)
        return false;
    for (int i = 0; i <= item; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}

// The month grid's cells as it shows them.
QList<QStringList> gridCells(const TFormVantrel* form)
{
    QList<QStringList> out;
    const QAbstractItemModel* m = form->zebdbgrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << QStringList{m->index(r, 0).data().toString(), m->index(r, 1).data().toString()};
    return out;
}

// Answers the save dialog titled title once it is up: records the name it proposes, saves in folder
// under name (the proposed one when empty) with Return in its name box.
void answerSaveDialog(const QString& title, const QString& folder, const QString& name, QString* proposed)
{
    fixture::whenModal(title, [=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        *proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->setDirectory(folder);
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(box);
        box->setText(name.isEmpty() ? *proposed : name);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

void shiftTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestDatabase> m_db;
    QTemporaryDir m_dir;
    QByteArray m_firstCsv; // the CSV of the first locale, which every other must equal

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = fixture::TestDatabase::sample(QStringLiteral("export"));
        QVERIFY(m_db);
        fixture::useDatabase(*m_db);
    }
    void init() { QGuiApplication::clipboard()->clear(); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Ctrl+C and 複製 (from the context-menu key): the twelve rows with their titles, each cell as
    // the grid shows it, tab-separated and as HTML.
    void gridCopy_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("how");
        for (const char* l : {"en_US", "de_DE", "zh_TW"}) {
            QTest::addRow("%s, Ctrl+C", l) << QString::fromLatin1(l) << "ctrl+c";
            QTest::addRow("%s, menu", l) << QString::fromLatin1(l) << "menu";
        }
    }
    void gridCopy()
    {
        QFETCH(QString, locale);
        QFETCH(QString, how);
        QLocale::setDefault(QLocale(locale));
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("7111"));
        form->zebdbgrid1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("zebdbgrid1"));
        if (how == QLatin1String("ctrl+c")) {
            QTest::keyClick(form->zebdbgrid1, Qt::Key_C, Qt::ControlModifier);
        } else {
            QTest::keyClick(form->zebdbgrid1, Qt::Key_Menu);
            QVERIFY(takeMenuItem(0));
        }
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasText());
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QString expected = QStringLiteral("月\t收支金額\n");
        QString rows;
        for (const QStringList& cells : gridCells(form.get())) {
            expected += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
            rows += QStringLiteral("<tr><td style=\"mso-number-format:'\\@'\">%1</td><td align=\"right\">%2</td></tr>")
                        .arg(cells.at(0), cells.at(1));
        }
        QCOMPARE(copied->text(), expected);
        QVERIFY(copied->html().contains(QStringLiteral("<tr><th>月</th><th>收支金額</th></tr>") + rows));
        // The totals have cents and signs: the locale's decimal point is in there.
        QVERIFY(copied->text().contains(QLocale().decimalPoint()));
        QVERIFY(copied->text().contains(QLatin1Char('-')));
        QVERIFY(form->isVisible());
    }

    // The CSV read back is the grid, whatever the locale; the file is the same in each.
    void csvMatchesTheGrid_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("zh_TW") << "zh_TW";
    }
    void csvMatchesTheGrid()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("7111"));
        const QString path = m_dir.filePath(QStringLiteral("months.csv"));
        QString error;
        QVERIFY2(form->zebdbgrid1Actions->exportCsv(path, &error), qPrintable(error));
        const QByteArray bytes = fixture::readAll(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 14); // titles, twelve months, and the empty rest after the last CRLF
        QCOMPARE(lines.first(), QStringLiteral("月,收支金額"));
        QCOMPARE(lines.last(), QString());
        const QList<QStringList> grid = gridCells(form.get());
        for (int r = 0; r < 12; ++r) {
            const QStringList cells = lines.at(r + 1).split(QLatin1Char(','));
            QCOMPARE(cells.size(), 2);
            QCOMPARE(cells.at(0), grid.at(r).at(0));
            bool ok = false;
            const double inFile = QLocale::c().toDouble(cells.at(1), &ok);
            QVERIFY2(ok, qPrintable(cells.at(1)));
            QCOMPARE(inFile, toolkit::strToFloat(grid.at(r).at(1)));
            QCOMPARE(inFile, form->CDS_TMP->valueAt(r, 1).toDouble());
        }
        if (m_firstCsv.isEmpty())
            m_firstCsv = bytes;
        QCOMPARE(bytes, m_firstCsv);
        QVERIFY(QFile::remove(path));
    }

    // 匯出 CSV… from Shift+F10, through the save dialog, which proposes the query's name.
    void csvThroughTheMenuAndTheDialog()
    {
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("7111"));
        form->zebdbgrid1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("zebdbgrid1"));
        QString proposed;
        answerSaveDialog(QStringLiteral("匯出 CSV"), m_dir.path(), QString(), &proposed);
        QTest::keyClick(form->zebdbgrid1, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(takeMenuItem(1));
        const QString path = m_dir.filePath(QStringLiteral("收入費用分析_2025_7111.csv"));
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(proposed, QFileInfo(path).fileName());
        QCOMPARE(fixture::readAll(path), form->zebdbgrid1Actions->table(toolkit::GridTable::Rows::All).toCsv());
        QVERIFY(QFile::remove(path));
    }

    // 另存圖表… with the keyboard alone: Tab round to the chart, the context-menu key, the dialog.
    void chartPictureThroughTheMenuAndTheDialog()
    {
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("7111"));
        form->bsSkinEdit1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("bsSkinEdit1"));
        shiftTab();
        QTRY_COMPARE(focusName(), QStringLiteral("Chart1"));
        QString proposed;
        answerSaveDialog(QStringLiteral("另存圖表"), m_dir.path(), QString(), &proposed);
        QTest::keyClick(form->Chart1, Qt::Key_Menu);
        QVERIFY(takeMenuItem(1));
        const QString path = m_dir.filePath(QStringLiteral("收入費用分析_2025_7111.png"));
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(proposed, QFileInfo(path).fileName());
        QImage png;
        {
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
            png = reader.read();
        }
        QCOMPARE(png.size(), form->Chart1->size() * form->Chart1->devicePixelRatioF());
        // A pixel in the middle of each bar drawn with height: the bar's colour.
        int checked = 0;
        for (int i = 0; i < form->Series1->count(); ++i) {
            const QRectF bar = form->Chart1->barRect(0, i);
            if (bar.height() < 3)
                continue;
            QCOMPARE(png.pixelColor(int(bar.left() + bar.width() / 2), int(bar.top() + bar.height() / 2)),
                     toolkit::toQColor(form->Series1->color(i)));
            ++checked;
        }
        QVERIFY(checked >= 6);
        QVERIFY(QFile::remove(path));
    }

    // The printed page (through the print dialog's own call, into a PDF file): the year, code and
    // name of the totals on show, not what the boxes hold since; the chart; the twelve totals.
    void printedPageShowsWhatWasQueried()
    {
        harness::Form form;
        // The code typed and left, as a user does: the name box shows the account's name.
        form->Ed_AccNo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4101"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        QTRY_COMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("4101"));
        const QList<QStringList> grid = gridCells(form.get());
        form->bsSkinEdit1->setText(QStringLiteral("2024"));
        form->Ed_AccNo->setText(QStringLiteral("7111"));
        const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QVERIFY(form->Chart1Actions->printTo(&printer));
        QCOMPARE(form->report().heading,
                 (QStringList{QStringLiteral("收入費用分析"), QStringLiteral("查詢年度 2025　會計科目 4101 銷貨收入")}));
        fixture::pdf::Expected e;
        e.pages = 1;
        e.images = 0;
        e.phrases = form->report().heading;
        for (const QStringList& cells : grid) {
            e.words << cells.at(0) << cells.at(0) + QStringLiteral("月");
            e.twice << cells.at(1); // in the table and as the bar's mark
        }
        const QString wrong = fixture::pdf::check(path, e, QStringLiteral("printed"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!fixture::pdf::text(path).contains(QStringLiteral("2024")));
        QVERIFY(QFile::remove(path));
    }

    // On a full disk (a small tmpfs, filled) each save fails and says so, naming the file and the
    // reason, and loses nothing: a file it would have replaced keeps its bytes and nothing is left
    // beside it. The CSV is small enough that only its flush meets the full disk. With room
    // again, the same save writes every byte.
    void aFullDiskLosesNothing_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("replacing");
        for (const char* suffix : {"csv", "png", "pdf"}) {
            QTest::addRow("%s, a new file through the dialog", suffix) << QString::fromLatin1(suffix) << false;
            QTest::addRow("%s, over a file", suffix) << QString::fromLatin1(suffix) << true;
        }
    }
    void aFullDiskLosesNothing()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, replacing);
        fixture::SmallDisk disk;
        if (!disk.available())
            QSKIP(qPrintable(disk.why()));
        harness::ErrorBoxes errors;
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("7111"));
        const bool csv = suffix == QLatin1String("csv");
        const QString name = QStringLiteral("收入費用分析_2025_7111.") + suffix;
        const QString path = disk.path() + QLatin1Char('/') + name;
        const QByteArray before("saved before\r\n");
        if (replacing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(before), before.size());
        }
        QVERIFY(disk.fill());
        const auto save = [&] {
            QString error;
            const bool saved = csv ? form->zebdbgrid1Actions->exportCsv(path, &error) : form->Chart1Actions->save(path, &error);
            return saved ? QString() : error;
        };
        QString error;
        if (replacing) {
            error = save();
        } else {
            // As a user saves: the menu's item, the save dialog, the error box.
            QString proposed;
            answerSaveDialog(csv ? QStringLiteral("匯出 CSV") : QStringLiteral("另存圖表"), disk.path(), name, &proposed);
            if (csv)
                form->zebdbgrid1Actions->exportAction()->trigger();
            else
                form->Chart1Actions->saveAction()->trigger();
            QCOMPARE(errors.messages().size(), 1);
            error = errors.messages().constFirst();
        }
        // The device's reason, in the dialog's language.
        QCOMPARE(error, toolkit::SaveDialog::writeError(path, qt_error_string(ENOSPC)));
        QVERIFY2(error.endsWith(QStringLiteral("裝置上已無空間")), qPrintable(error));
        QStringList left{QStringLiteral("filler")};
        if (replacing)
            left << name;
        left.sort();
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        if (replacing)
            QCOMPARE(fixture::readAll(path), before);

        disk.empty();
        QCOMPARE(save(), QString());
        const QByteArray bytes = fixture::readAll(path);
        if (csv) {
            QCOMPARE(bytes, form->zebdbgrid1Actions->table(toolkit::GridTable::Rows::All).toCsv());
        } else if (suffix == QLatin1String("png")) {
            QImageReader reader(path);
            QCOMPARE(reader.read().size(), form->Chart1->size() * form->Chart1->devicePixelRatioF());
        } else {
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        }
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // A name with double quotes in it, which Qt's file dialog would read as a list of names and
    // save as another ('x "keep" y.csv' as keep.csv), is refused with a message; the dialog stays
    // open, and the name given next is the one saved.
    void aNameWithDoubleQuotesIsRefused_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("CSV") << "csv";
        QTest::newRow("chart") << "png";
    }
    void aNameWithDoubleQuotesIsRefused()
    {
        QFETCH(QString, suffix);
        const bool csv = suffix == QLatin1String("csv");
        harness::ErrorBoxes errors;
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("7111"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString typed = QStringLiteral("x \"keep\" y.") + suffix;
        bool stayedOpen = false;
        fixture::whenModal(csv ? QStringLiteral("匯出 CSV") : QStringLiteral("另存圖表"), [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            dialog->setDirectory(dir.path());
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(box);
            box->setText(typed);
            QTest::keyClick(box, Qt::Key_Return);
            stayedOpen = dialog->isVisible() && box->text() == typed;
            box->setText(QStringLiteral("plain.") + suffix);
            QTest::keyClick(box, Qt::Key_Return);
        });
        if (csv)
            form->zebdbgrid1Actions->exportAction()->trigger();
        else
            form->Chart1Actions->saveAction()->trigger();
        QVERIFY(stayedOpen);
        QCOMPARE(errors.messages(),
                 QStringList{QStringLiteral("檔名「%1」含有雙引號（\"），無法儲存：請改用其他檔名。").arg(typed)});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain.") + suffix});
        for (const QString& folder : {toolkit::SaveDialog::defaultFolder(), QDir::currentPath()})
            QVERIFY(!QFile::exists(folder + QStringLiteral("/keep.") + suffix));
    }

    // Before any query the grid's twelve zeros copy; the chart has nothing to copy, save or print.
    void beforeAnyQuery()
    {
        harness::Form form;
        form->zebdbgrid1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("zebdbgrid1"));
        QTest::keyClick(form->zebdbgrid1, Qt::Key_C, Qt::ControlModifier);
        QString zeros = QStringLiteral("月\t收支金額\n");
        for (int m = 1; m <= 12; ++m)
            zeros += QStringLiteral("%1\t0\n").arg(m, 2, 10, QLatin1Char('0'));
        QCOMPARE(QGuiApplication::clipboard()->text(), zeros);
        for (QAction* a : {form->Chart1Actions->copyAction(), form->Chart1Actions->saveAction(),
                           form->Chart1Actions->printAction()})
            QVERIFY(!a->isEnabled());
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("4101"));
        QVERIFY(form->Chart1Actions->copyAction()->isEnabled());
    }

    // The chart comes after the grid in the tab order, both ways; a click does not give it the focus.
    void chartFollowsTheGridInTheTabOrder()
    {
        harness::Form form;
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit1"));
        const QStringList back{QStringLiteral("Chart1"), QStringLiteral("zebdbgrid1"), QStringLiteral("bsSkinButton2"),
                               QStringLiteral("bsSkinButton1")};
        for (const QString& name : back) {
            shiftTab();
            QTRY_COMPARE(focusName(), name);
        }
        form->bsSkinButton2->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("bsSkinButton2"));
        for (const QString& name : {QStringLiteral("zebdbgrid1"), QStringLiteral("Chart1"), QStringLiteral("bsSkinEdit1")}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(focusName(), name);
        }
        // Enter and Esc on the chart do nothing: no query, no closing.
        form->Chart1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("Chart1"));
        QTest::keyClick(form->Chart1, Qt::Key_Return);
        QTest::keyClick(form->Chart1, Qt::Key_Escape);
        QCOMPARE(form->Series1->count(), 0);
        QVERIFY(form->isVisible());
        form->bsSkinEdit1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("bsSkinEdit1"));
        QTest::mouseClick(form->Chart1, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::qWait(50);
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit1"));
    }
};

FIXTURE_TEST_MAIN(TestExport)
#include "tst_export.moc"
