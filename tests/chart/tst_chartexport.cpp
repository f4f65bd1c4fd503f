/*
 * Drives a bar chart's copy, save, print and context-menu actions the way a user would, then
 * checks the pictures by their pixels and the PDF files by reading them back. Each test builds its
 * own FormChart, shows its window where focus or a dialog matters, triggers an action and inspects
 * the clipboard, the temporary folder or the open dialog. The tests share that folder, the
 * clipboard and the list of caught errors; the last two are emptied before each row. Files must be
 * removed by the test that made them, because saveFailures expects to find none.
 */
#include <QApplication>

#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/Pdf.h"
#include "toolkit/app/ContextMenu.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartActions.h"
#include "toolkit/chart/ChartReport.h"
#include "toolkit/db/Format.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using toolkit::BarSeries;
using toolkit::Chart;
using toolkit::ChartActions;
using toolkit::ChartReport;
namespace colors = toolkit::colors;

namespace {

// A file-level list, because recordError is installed as a plain function and has no object to
// write to. init() empties it, so what a test finds here was reported during its own row.
QStringList g_errors;

// Keeps the text and ignores the parent widget, so a test can assert on messages with no box to
// close.
void recordError(QWidget*, const QString& message)
{
    g_errors << message;
}

// Mixes large, tiny, fractional, negative and zero values. Tests pick bars by position: 0 is
// expected blue, 1 and 9 red, so a reordering has to keep those signs. The zeros sit at indices 2,
// 6 and 11.
QList<double> twelveMonths()
{
    return {1234567.89, -45000, 0, 250000, 980000.5, -1200.75, 0, 1500000, 3.2, -999999.99, 640000, 0};
}

// Takes a zero-based index: 0 gives 01月 and 11 gives 12月. The fixed width of two digits is what
// lets printedPage cut the month number off with left(2).
QString monthLabel(int i)
{
    return QStringLiteral("%1月").arg(i + 1, 2, 10, QLatin1Char('0'));
}

// The chart as the analysis form sets it up, with the twelve months in it, in a window of its own.
struct FormChart {
    // Declared first because members are initialised in declaration order, and chart and series
    // each need the one before. The unique_ptr takes down the window at the end, so the raw
    // pointers below are good for as long as the FormChart lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Chart* chart = new Chart(window.get());
    BarSeries* series = new BarSeries(chart);
    ChartActions* actions = nullptr;

    explicit FormChart(QSize size = QSize(590, 364), const QList<double>& values = twelveMonths())
    {
        window->setObjectName(QStringLiteral("window"));
        window->resize(size);
        chart->setObjectName(QStringLiteral("Chart1"));
        chart->setGeometry(QRect(QPoint(0, 0), size));
        chart->setGradientVisible(true);
        chart->setBackWallColor(colors::White);
        chart->setBackWallBrushClear(true);
        chart->setTitle({QString()});
        chart->setFocusPolicy(Qt::TabFocus);
        series->setMarksArrowLength(20);
        // The bar marks use the same floatToStr that savedPdfHasVectorText applies to its expected
        // values; changing one means changing the other.
        series->setMarkFormatter([](double v) { return toolkit::floatToStr(v); });
        chart->addSeries(series);
        chart->setReservedPoints(12);
        // Values above 0 become blue and the rest red, so 250000 is blue while -45000 and 0 are
        // both red.
        for (qsizetype i = 0; i < values.size(); ++i)
            series->add(values.at(i), monthLabel(int(i)), values.at(i) > 0 ? colors::Blue : colors::Red);
        // Made last, when the series is attached and filled. With an empty values list no bar has
        // been added by now, and the three actions are expected to start disabled.
        actions = new ChartActions(chart);
        actions->setFileName([] { return QStringLiteral("收入費用分析_2025_4101"); });
        // The callback captures this, so a FormChart must stay at the address where it was built
        // for as long as its actions may ask for the report.
        actions->setReport([this] {
            ChartReport r;
            r.heading = QStringList{QStringLiteral("收入費用分析"), QStringLiteral("查詢年度 2025　會計科目 4101 銷貨收入")};
            r.columnTitles = QStringList{QStringLiteral("月"), QStringLiteral("收支金額")};
            // Each amount is the bar's own mark text, which is why printedPage looks for it twice
            // on the page. The first row is 01 with the mark of bar 0.
            for (int i = 0; i < series->count(); ++i)
                r.rows << QStringList{QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), series->markText(i)};
            // Column indices count from zero: 1 is 收支金額, the amounts.
            r.figureColumns = {1};
            return r;
        });
    }
};

// The rectangle is in the chart's coordinates and the picture in device pixels, hence the factor.
// A bar from x = 100 with a width of 20 is sampled at 110 at ratio 1, and at 220 at ratio 2.
QColor middleOf(const QImage& image, const QRectF& r, qreal dpr = 1)
{
    return image.pixelColor(int((r.left() + r.width() / 2) * dpr), int((r.top() + r.height() / 2) * dpr));
}

// Largest difference of any channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    // In RGB32 a scan line can be read as an array of QRgb whatever format the picture came in.
    // Alpha plays no part in the comparison.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    // The loops run over the first picture's size and read the second at the same places, so
    // callers must make sure the sizes agree first. Pixels (0, 0, 255) and (2, 0, 250) differ by
    // 5, the largest of the three channels.
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col]))});
        }
    }
    return worst;
}

// Leaves separators out, so the menu's grouping can change without touching the expected list.
QStringList itemTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Gives an empty array when the file cannot be opened and fewer than n bytes when it is short, so
// a missing file shows up as a failed comparison with the expected first bytes.
QByteArray head(const QString& path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

// Qt Test runs initTestCase() once and then init() and cleanup() around each row. A slot ending in
// _data supplies the rows for the slot of the same name without that ending.
class TestChartExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The hook that was in force before this suite; cleanupTestCase() puts it back.
    toolkit::ErrorBoxHook m_oldHook = nullptr;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldHook = toolkit::setErrorBoxHook(&recordError);
        fixture::pdf::startSuite();
    }
    void cleanupTestCase() { toolkit::setErrorBoxHook(m_oldHook); }
    void init()
    {
        // A fixed default locale keeps number texts the same on every machine; cleanup() goes back
        // to the system's.
        QLocale::setDefault(QLocale::c());
        g_errors.clear();
        // The clipboard outlives a test, and a picture left there by an earlier one could satisfy
        // the size checks of the next.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // The picture the menu copies and saves is what the screen shows, without the focus frame.
    void pictureIsWhatTheScreenShows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("designed") << QSize(590, 364) << 1.0;
        QTest::newRow("small") << QSize(260, 170) << 1.0;
        QTest::newRow("wide") << QSize(1400, 300) << 1.0;
        QTest::newRow("twice as sharp") << QSize(590, 364) << 2.0;
    }
    void pictureIsWhatTheScreenShows()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        FormChart f(size);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Alone in its window, the chart took the focus; without it, no focus frame on screen.
        f.chart->clearFocus();
        QVERIFY(!f.chart->hasFocus());
        const QImage picture = f.chart->toImage(dpr);
        // At ratio 2 the picture of a 590 by 364 chart has 1180 by 728 pixels, while its bar
        // rectangles stay in chart coordinates.
        QCOMPARE(picture.size(), size * dpr);
        QCOMPARE(picture.devicePixelRatio(), dpr);
        for (int i = 0; i < f.series->count(); ++i) {
            // Bars of value 0 are passed over; they have no height to sample a colour from.
            if (f.series->value(i) == 0)
                continue;
            QCOMPARE(middleOf(picture, f.chart->barRect(0, i), dpr), toolkit::toQColor(f.series->color(i)));
        }
        if (dpr != 1)
            return; // the widget paints at the screen's own ratio
        QImage screen(size, QImage::Format_ARGB32_Premultiplied);
        f.chart->render(&screen);
        // The background is a gradient brush in one and rows of colour in the other.
        QVERIFY2(largestDifference(picture, screen) <= 2, qPrintable(QString::number(largestDifference(picture, screen))));
        // With the focus, the screen gets a dotted frame and the picture does not.
        f.window->activateWindow();
        // A widget gets the keyboard focus only while its window is the active one, so setFocus()
        // has to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.chart->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.chart->hasFocus());
        QImage focused(size, QImage::Format_ARGB32_Premultiplied);
        f.chart->render(&focused);
        // At least one channel must change by more than 40, far above the tolerance of 2 allowed
        // for the gradient, so rounding in the background cannot pass for the focus frame.
        QVERIFY(largestDifference(focused, screen) > 40);
        // Taken while the chart still has the focus, and expected to equal the picture taken
        // without it.
        QCOMPARE(f.chart->toImage(dpr), picture);
    }

    void copyPutsThePictureOnTheClipboard()
    {
        FormChart f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.actions->copyAction()->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), f.chart->size());
        QCOMPARE(largestDifference(copied, f.chart->toImage()), 0);
        QCOMPARE(middleOf(copied, f.chart->barRect(0, 0)), QColor(Qt::blue));
        QCOMPARE(middleOf(copied, f.chart->barRect(0, 1)), QColor(Qt::red));
    }

    // Ctrl+C while the chart has the focus copies it; nothing to copy before there are bars.
    void ctrlCCopiesOnlyWhenThereAreBars()
    {
        // The empty list gives a chart with its series in place but no bars.
        FormChart f(QSize(590, 364), {});
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.chart->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.chart->hasFocus());
        for (QAction* a : {f.actions->copyAction(), f.actions->saveAction(), f.actions->printAction()})
            QVERIFY(!a->isEnabled());
        QTest::keyClick(f.chart, Qt::Key_C, Qt::ControlModifier);
        // init() emptied the clipboard, so a null image here means the key press copied nothing.
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        // Adding to the series is enough to enable the actions, and clear() below to disable them;
        // the test makes no call on the actions in between.
        f.series->add(100, QStringLiteral("01月"), colors::Blue);
        for (QAction* a : {f.actions->copyAction(), f.actions->saveAction(), f.actions->printAction()})
            QVERIFY(a->isEnabled());
        QTest::keyClick(f.chart, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->image().size(), f.chart->size());
        f.series->clear();
        QVERIFY(!f.actions->copyAction()->isEnabled());
    }

    void savedPng_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("designed") << QSize(590, 364) << "chart.png";
        QTest::newRow("upper-case suffix") << QSize(590, 364) << "CHART.PNG";
        QTest::newRow("no suffix") << QSize(400, 250) << "chart";
        QTest::newRow("Chinese name") << QSize(590, 364) << "收入費用分析_2025_4101.png";
    }
    void savedPng()
    {
        QFETCH(QSize, size);
        QFETCH(QString, name);
        FormChart f(size);
        const QString file = path(name);
        QString error;
        QVERIFY2(f.actions->save(file, &error), qPrintable(error));
        QImage png;
        {
            // Closed before the file goes: Windows keeps an open file.
            QImageReader reader(file);
            // A name without a suffix tells the reader nothing, so in that row the format is
            // recognised from the file's contents. PNG is what save() is expected to write then.
            QCOMPARE(reader.format(), QByteArray("png"));
            png = reader.read();
        }
        QCOMPARE(png.size(), size);
        QCOMPARE(middleOf(png, f.chart->barRect(0, 0)), QColor(Qt::blue));
        QCOMPARE(middleOf(png, f.chart->barRect(0, 9)), QColor(Qt::red));
        // PNG loses nothing, so no tolerance is allowed here.
        QCOMPARE(largestDifference(png, f.chart->toImage()), 0);
        // Also keeps the rows apart: where the file system ignores case, chart.png and CHART.PNG
        // are one file.
        QVERIFY(QFile::remove(file));
    }

    // Lines and text, not a picture: the labels and the marks read back as text, no raster image;
    // a page the chart's size, at 96 pixels an inch.
    void savedPdfHasVectorText()
    {
        FormChart f;
        const QString file = path(QStringLiteral("chart.pdf"));
        QString error;
        QVERIFY2(f.actions->save(file, &error), qPrintable(error));
        // A failed check returns from the function at once; the guard removes the file on that way
        // out too.
        const auto removeFile = qScopeGuard([&] { QFile::remove(file); });
        QCOMPARE(head(file, 5), QByteArray("%PDF-"));
        fixture::pdf::Expected e;
        e.pages = 1;
        e.images = 0;
        // A PDF measures in points, 72 to the inch. At 96 pixels an inch the factor is 72 / 96 =
        // 0.75, which makes the page 442.5 by 273 points.
        e.pageSize = QSizeF(590 * 0.75, 364 * 0.75);
        for (int i = 0; i < 12; ++i)
            e.words << monthLabel(i);
        for (const double v : twelveMonths())
            e.words << toolkit::floatToStr(v);
        // check() answers with a description of what does not fit; an empty one is a pass.
        const QString wrong = fixture::pdf::check(file, e, QStringLiteral("chart"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The page the print dialog prints, here into a PDF file through the same call: one page with
    // the heading, the chart and the twelve totals, whatever the paper.
    void printedPage_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::newRow("A4-portrait") << int(QPageSize::A4) << int(QPageLayout::Portrait);
        QTest::newRow("Letter-portrait") << int(QPageSize::Letter) << int(QPageLayout::Portrait);
        QTest::newRow("A4-landscape") << int(QPageSize::A4) << int(QPageLayout::Landscape);
        QTest::newRow("A5-landscape") << int(QPageSize::A5) << int(QPageLayout::Landscape);
    }
    void printedPage()
    {
        QFETCH(int, paper);
        QFETCH(int, orientation);
        FormChart f;
        const QString file = path(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
        printer.setPageOrientation(QPageLayout::Orientation(orientation));
        QVERIFY(f.actions->printTo(&printer));
        const auto removeFile = qScopeGuard([&] { QFile::remove(file); });
        fixture::pdf::Expected e;
        e.pages = 1;
        e.images = 0;
        // Taken from the printer's layout, margins included, so the orientation is already
        // applied: A4 is 595 by 842 points upright and 842 by 595 in landscape.
        e.pageSize = printer.pageLayout().fullRect(QPageLayout::Point).size();
        // The second heading line has spaces in it, so the headings are looked for as phrases and
        // not as single words.
        e.phrases = QStringList{QStringLiteral("收入費用分析"), QStringLiteral("查詢年度 2025　會計科目 4101 銷貨收入")};
        e.words << QStringLiteral("收支金額");
        for (int i = 0; i < 12; ++i) {
            e.words << monthLabel(i) << monthLabel(i).left(2); // the chart's labels, the table's months
            e.twice << f.series->markText(i);                  // the bar's mark and the table's cell
        }
        const QString wrong = fixture::pdf::check(file, e, QStringLiteral("printed-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The preview is the print dialog's way in: it shows the same page, and Ctrl+P there opens the
    // print dialog, its toolbar taking no focus. Windows' print and file dialogs are the system's,
    // which no Qt event loop sees: there the shortcut is checked, not pressed.
    void printShowsThePreview()
    {
        FormChart f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        bool shown = false;
        int pages = -1;
        QString next; // the window Ctrl+P brought up over the preview
        QTimer poll;
        QPointer<QWidget> preview;
        // Triggering the print action does not return while the preview is open, so the checks on
        // the dialogs run from this timer inside their event loops. It captures the locals by
        // reference, which holds because the timer is stopped before they go.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Taken once: setting preview sends later ticks to the other branch, which waits for a
            // second modal window on top of this one.
            if (!preview && modal->objectName() == QLatin1String("PrintPreview")) {
                preview = modal;
                shown = modal->windowTitle() == QStringLiteral("預覽列印");
                auto* widget = modal->findChild<QPrintPreviewWidget*>();
                pages = widget ? widget->pageCount() : -1;
#ifdef Q_OS_WIN
                // Finding an action with the Print shortcut counts as success; next gets the class
                // name that the check at the end accepts on the other platforms.
                for (QAction* a : modal->findChildren<QAction*>()) {
                    if (a->shortcut() == QKeySequence(QKeySequence::Print))
                        next = QStringLiteral("QPrintDialog");
                }
                modal->close();
#else
                // Queued: the print dialog's own loop must run this timer again to close it.
                QTimer::singleShot(0, modal, [modal] { QTest::keyClick(modal, Qt::Key_P, Qt::ControlModifier); });
#endif
            } else if (preview && modal != preview && next.isEmpty()) {
                // The print dialog lies on top, so it is closed first and the preview after it.
                // That ends the wait in trigger() below.
                next = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
                preview->close();
            }
        });
        // Has to run before the trigger, which comes back only after the dialogs are closed.
        poll.start(20);
        f.actions->printAction()->trigger();
        poll.stop();
        QVERIFY(shown);
        QCOMPARE(pages, 1);
        // If no print dialog was found, next is still empty and the check fails.
        QVERIFY2(next == QLatin1String("QPrintDialog") || next == QLatin1String("QUnixPrintDialog"),
                 qPrintable(next));
        QVERIFY(g_errors.isEmpty());
    }

    // The menu from the keyboard (the context-menu key, Shift+F10) and from the mouse; its items
    // work from the keyboard.
    void menuFromKeysAndMouse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu key") << "menu";
        QTest::newRow("Shift+F10") << "shift+f10";
        QTest::newRow("right button") << "mouse";
    }
    void menuFromKeysAndMouse()
    {
        QFETCH(QString, how);
        FormChart f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.chart->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.chart->hasFocus());
        const QPoint at(100, 120);
        if (how == QLatin1String("menu")) {
            QTest::keyClick(f.chart, Qt::Key_Menu);
        } else if (how == QLatin1String("shift+f10")) {
            QTest::keyClick(f.chart, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // The event carries the same point twice, relative to the chart and on the screen; the
            // menu's position is compared with the second.
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, f.chart->mapToGlobal(at));
            QCoreApplication::sendEvent(f.chart, &click);
        }
        // The key press or event has already returned and the menu is still up, so it must be
        // opened without blocking.
        QMenu* menu = fixture::openPopup();
        QVERIFY(menu);
        QCOMPARE(itemTexts(menu), (QStringList{QStringLiteral("複製圖表"), QStringLiteral("另存圖表…"), QStringLiteral("列印…")}));
        QCOMPARE(menu->actions().first()->shortcut(), QKeySequence(QKeySequence::Copy));
        // From the mouse it opens where the click was; from the keys over the chart.
        if (how == QLatin1String("mouse"))
            QCOMPARE(menu->pos(), f.chart->mapToGlobal(at));
        else
            QVERIFY(f.chart->rect().contains(f.chart->mapFromGlobal(menu->pos())));
        // One Down selects the first item, 複製圖表, and Return triggers it, which is why a picture on
        // the clipboard is the proof.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
        QTRY_COMPARE(QGuiApplication::clipboard()->image().size(), f.chart->size());
    }

    // 另存圖表… asks where: the dialog proposes the name, and the type chosen there gives a name
    // typed without a suffix its suffix.
    void saveAsAsksWhere_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("magic");
        // P is no hexadecimal digit, so the escape ends before it and the expected beginning is
        // four bytes: 0x89, P, N, G.
        QTest::newRow("PNG as proposed") << "" << 0 << "收入費用分析_2025_4101.png" << QByteArray("\x89PNG");
        QTest::newRow("PDF chosen, no suffix") << "picture" << 1 << "picture.pdf" << QByteArray("%PDF-");
        QTest::newRow("PNG chosen, no suffix") << "picture" << 0 << "picture.png" << QByteArray("\x89PNG");
        QTest::newRow("suffix typed wins") << "typed.pdf" << 0 << "typed.pdf" << QByteArray("%PDF-");
    }
    void saveAsAsksWhere()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, saved);
        QFETCH(QByteArray, magic);
        FormChart f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QString proposed;
        // Registered before the action is triggered, because the trigger waits in the dialog until
        // this handler has answered it.
        fixture::whenModal(QStringLiteral("另存圖表"), [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("PNG 圖片 (*.png)"), QStringLiteral("PDF 文件 (*.pdf)")}));
            dialog->setDirectory(m_dir.path());
            dialog->selectNameFilter(dialog->nameFilters().at(filter));
            // selectNameFilter() does not emit this signal as a user's choice would, so it is sent
            // by hand for code that listens for it.
            Q_EMIT dialog->filterSelected(dialog->nameFilters().at(filter));
            // This is the object name of the line edit in Qt's own file dialog; a system dialog
            // has no such child.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            // An empty typed value stands for accepting the proposal, which was read before the
            // folder and the filter were changed.
            name->setText(typed.isEmpty() ? proposed : typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        f.actions->saveAction()->trigger();
        QCOMPARE(proposed, QStringLiteral("收入費用分析_2025_4101.png"));
        QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(u'\n')));
        QCOMPARE(head(path(saved), magic.size()), magic);
        QVERIFY(QFile::remove(path(saved)));
    }

    // A file that cannot be written is said so, naming it; what was there is left alone.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("no such folder, PNG") << "missing/chart.png";
        QTest::newRow("no such folder, PDF") << "missing/chart.pdf";
        QTest::newRow("a folder, PNG") << "folder.png";
        QTest::newRow("a folder, PDF") << "folder.pdf";
    }
    void saveFailures()
    {
        QFETCH(QString, where);
        // Folders that bear the names of picture files: the path exists, but no file can be
        // written there. mkpath() also succeeds when the folder is already present, so each row
        // can repeat it.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.png")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.pdf")));
        FormChart f;
        QString error;
        QVERIFY(!f.actions->save(path(where), &error));
        // Compares the beginning up to the colon; the reason that follows is left open.
        QVERIFY2(error.startsWith(QStringLiteral("無法儲存「%1」：").arg(QDir::toNativeSeparators(path(where)))), qPrintable(error));
        QVERIFY(!QFileInfo(path(where)).isFile());
        // No file may remain, not even a hidden or temporary one. Folders are not listed, so the
        // two made above do not count, but a file left over from an earlier test would.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' '), QString());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
FIXTURE_TEST_MAIN(TestChartExport)
#include "tst_chartexport.moc"
