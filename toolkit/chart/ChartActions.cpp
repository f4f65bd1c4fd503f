/*
 * Puts a chart on the clipboard, into a PNG or PDF file, or onto a printed page, and offers these
 * from its context menu. Each menu action runs through guard() into copy(), saveAs() or print(),
 * and these test hasPoints() themselves, so a direct call on an empty chart does nothing. saveAs()
 * settles path and format and leaves the writing to save(); print() opens a preview that calls
 * printTo() whenever it needs the page. The report and file name come from optional callbacks that
 * are asked at the moment of use, so they follow the chart's current content.
 */
#include "toolkit/chart/ChartActions.h"

#include "toolkit/app/ContextMenu.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/app/Guard.h"
#include "toolkit/app/SaveDialog.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace toolkit {

namespace {

// The order counts: saveAs() takes index 1 as PDF and any other index as PNG.
const QList<SaveDialog::Type>& pictureTypes()
{
    static const QList<SaveDialog::Type> types{{QStringLiteral("PNG 圖片 (*.png)"), QStringLiteral("png")},
                                               {QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf")}};
    return types;
}

} // namespace

// The chart is the QObject parent, so this object goes with the chart and m_chart needs no guarded
// pointer.
ChartActions::ChartActions(Chart* chart)
    : QObject(chart),
      m_chart(chart),
      m_menu(new ContextMenu(chart)),
      m_copy(new QAction(QStringLiteral("複製圖表"), this)),
      m_save(new QAction(QStringLiteral("另存圖表…"), this)),
      m_print(new QAction(QStringLiteral("列印…"), this))
{
    // The chart needs its object name before this runs; a chart named "sales" gives
    // "salesActions".
    setObjectName(chart->objectName() + QStringLiteral("Actions"));
    m_copy->setObjectName(QStringLiteral("copyChart"));
    m_save->setObjectName(QStringLiteral("saveChart"));
    m_print->setObjectName(QStringLiteral("printChart"));
    // Ctrl+C copies the chart only while it has the focus; the menu shows the key.
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut follows the focus of the widget that holds the action. Being in the menu
    // alone would not tie Ctrl+C to the chart.
    chart->addAction(m_copy);
    m_menu->menu()->addAction(m_copy);
    m_menu->menu()->addAction(m_save);
    m_menu->menu()->addSeparator();
    m_menu->menu()->addAction(m_print);
    connect(m_copy, &QAction::triggered, this, [this] { guard(m_chart->window(), [this] { copy(); }); });
    connect(m_save, &QAction::triggered, this, [this] { guard(m_chart->window(), [this] { saveAs(); }); });
    connect(m_print, &QAction::triggered, this, [this] { guard(m_chart->window(), [this] { print(); }); });
    connect(m_menu, &ContextMenu::aboutToPopup, this, &ChartActions::updateEnabled);
    // Covers the series the chart has at this moment. For one added later, the items are brought
    // up to date when the menu is about to open.
    for (int i = 0; i < chart->seriesCount(); ++i)
        connect(chart->series(i), &BarSeries::changed, this, &ChartActions::updateEnabled);
    updateEnabled();
}

ChartActions::~ChartActions() = default;

bool ChartActions::hasPoints() const
{
    for (int i = 0; i < m_chart->seriesCount(); ++i)
        if (m_chart->series(i)->count() > 0)
            return true;
    return false;
}

void ChartActions::updateEnabled()
{
    const bool on = hasPoints();
    for (QAction* a : {m_copy, m_save, m_print})
        a->setEnabled(on);
}

ChartReport ChartActions::report() const
{
    // Without a callback the report is empty: no heading, no columns, no rows.
    return m_report ? m_report() : ChartReport();
}

void ChartActions::copy() const
{
    // An empty chart leaves the clipboard with what it already holds.
    if (!hasPoints())
        return;
    QGuiApplication::clipboard()->setImage(m_chart->toImage(m_chart->devicePixelRatioF()));
}

bool ChartActions::save(const QString& path, QString* error) const
{
    // Only the part after the last dot is compared, in either case: "a.PDF" gives Pdf, "a.pdf.png"
    // gives Png, and so does a name without a suffix.
    const bool pdf = QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    return save(path, pdf ? Format::Pdf : Format::Png, error);
}

bool ChartActions::save(const QString& path, Format format, QString* error) const
{
    return SaveDialog::writeFile(path, [&](QIODevice* file, QString* reason) {
        if (format == Format::Png) {
            // Encoded in memory first: Qt's PNG writer leaks its image when the file refuses a
            // write half-way (a full disk), and the file's own write says why it failed.
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            QImageWriter writer(&png, "png");
            if (!writer.write(m_chart->toImage(m_chart->devicePixelRatioF()))) {
                *reason = writer.errorString();
                return false;
            }
            // A write that takes fewer bytes than the whole picture counts as a failure too.
            return file->write(png.data()) == png.data().size();
        }
        // A page the chart's size, at 96 a inch: the chart's pixels are the page's.
        const QSize size = m_chart->size().expandedTo(QSize(16, 16));
        // Writes straight to the file device, unlike the PNG branch, and is declared before the
        // painter so that it outlives it.
        QPdfWriter pdf(file);
        pdf.setResolution(96);
        // At 96 units an inch a chart of 960 by 480 pixels gets a page of 10 by 5 inches, which is
        // again 960 by 480 units to draw in. Portrait keeps width and height as given, so a wide
        // chart is not turned, and zero margins keep the origin at the page's corner.
        pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size) / 96.0, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
        const ChartReport r = report();
        pdf.setTitle(r.heading.join(QLatin1Char(' ')));
        pdf.setCreator(QStringLiteral("Vantrel"));
        QPainter p;
        bool written = p.begin(&pdf);
        if (written) {
            m_chart->draw(p, size);
            // Ended here and not by the destructor, because the result decides whether the file
            // counts as written.
            written = p.end();
        }
        if (!written)
            *reason = QStringLiteral("無法產生 PDF");
        return written;
    }, error);
}

QString ChartActions::proposedPath() const
{
    // The default folder serves until a first save has succeeded.
    const QString folder = m_folder.isEmpty() ? SaveDialog::defaultFolder() : m_folder;
    QString name = SaveDialog::fileName(m_fileName ? m_fileName() : QString());
    if (name.isEmpty())
        name = QStringLiteral("圖表");
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

void ChartActions::saveAs()
{
    if (!hasPoints())
        return;
    int chosen = 0;
    const QString path = SaveDialog::ask(m_chart->window(), QStringLiteral("另存圖表"), proposedPath(), pictureTypes(), &chosen);
    if (path.isEmpty())
        return;
    // The suffix typed decides; a name with some other suffix takes the type chosen in the dialog.
    int type = SaveDialog::typeOf(path, pictureTypes());
    // typeOf() is negative when the suffix fits neither type. With 1 chosen in the dialog the file
    // then becomes a PDF; a negative choice falls back to 0, PNG.
    if (type < 0)
        type = std::max(chosen, 0);
    QString error;
    // The format is passed explicitly, since the overload that goes by suffix would write PNG
    // under any suffix but .pdf.
    if (!save(path, type == 1 ? Format::Pdf : Format::Png, &error)) {
        showErrorBox(m_chart->window(), error);
        return;
    }
    // Remembered only after a successful save, so a cancelled or failed one does not move the next
    // proposal.
    m_folder = QFileInfo(path).absolutePath();
}

bool ChartActions::printTo(QPrinter* printer) const
{
    return report().print(printer, *m_chart);
}

void ChartActions::print()
{
    if (!hasPoints())
        return;
    // Declared before the preview, which keeps a pointer to it and so has to be destroyed first.
    QPrinter printer(QPrinter::HighResolution);
    // Used for the document name only; printTo() fetches the report again for the page itself.
    const ChartReport r = report();
    printer.setDocName(r.heading.isEmpty() ? QStringLiteral("圖表") : r.heading.join(QLatin1Char(' ')));
    QPrintPreviewDialog preview(&printer, m_chart->window());
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("預覽列印"));
    // The preview's toolbar takes no focus: its print button gets Ctrl+P, for the keyboard.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    // The button is found by its text as Qt translates it for this dialog. If no action matches,
    // the preview opens without the shortcut.
    for (QAction* a : preview.findChildren<QAction*>()) {
        if (a->text() == printText) {
            a->setShortcut(QKeySequence::Print);
            a->setToolTip(a->text() + QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText)
                          + QLatin1Char(')'));
        }
    }
    // The signal comes each time the preview needs the page, for display as well as for printing,
    // so one preview can paint several times. Capturing the local preview by reference works
    // because exec() returns only after the dialog has closed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &preview](QPrinter* target) {
        guard(&preview, [&] {
            if (!printTo(target))
                showErrorBox(&preview, QStringLiteral("無法列印：印表機無法開始這份文件"));
        });
    });
    preview.exec();
}

} // namespace toolkit
