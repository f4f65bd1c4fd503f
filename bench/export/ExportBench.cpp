// bench_export: how long the figures take to leave the dialog. The analysis form over the sample
// database (an embedded file made with sampledb/make-sample.sh), made as ShowDlg makes it, after one
// query (2025, 4101). Timed, interleaved round by round after a warm-up, on the offscreen platform:
//   menu -> file: the menu's action triggered, its save dialog answered as soon as it shows (the
//                dialog's own making and showing included, a person's choosing not), until the file
//                is complete on disk: CSV, PNG, PDF;
//   save alone:  the same files through the save functions the dialogs hand the path to;
//   copy:        the grid's rows (text and HTML) and the chart's picture to the clipboard;
//   print:       the page, through the print dialog's own call, into a PDF file (QPrinter, high
//                resolution); and the preview, from the menu's action until it has drawn the page.
// Prints medians, minimum and maximum in ms and the files' sizes; no pass or fail.
//
// Usage: bench_export [--rounds N]

#include "analysis/FrmVantrel.h"
#include "bench/common/BenchSupport.h"
#include "data/DataModPub.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartActions.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/widgets/GridActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const QString& message)
{
    std::fprintf(stderr, "bench_export: %s\n", qPrintable(message));
    std::exit(1);
}

void errorBoxHook(QWidget*, const QString& message)
{
    die(QStringLiteral("error box: ") + message);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Answers every save dialog as soon as it shows: the folder and name given, as Return in its name
// box would; and closes every print preview once it has drawn the page, noting when.
class Answerer : public QObject {
public:
    QString folder;
    QString name;
    Clock::time_point previewDrawn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
            QMetaObject::invokeMethod(dialog, [this, dialog] {
                dialog->setDirectory(folder);
                auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!box)
                    die(QStringLiteral("the save dialog has no name box"));
                box->setText(name);
                QTest::keyClick(box, Qt::Key_Return);
            }, Qt::QueuedConnection);
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(watched)) {
            // The preview draws the page as it is made visible, before it shows.
            previewDrawn = Clock::now();
            QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }
};

struct Series {
    std::vector<double> ms;
    qint64 bytes = -1;
};

struct Way {
    const char* name;
    std::function<double()> run;
    QString file; // whose size is printed
};

int parseRounds(int argc, char** argv)
{
    int rounds = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_export [--rounds N]\n");
            std::exit(2);
        }
    }
    return rounds;
}

// The sample database in root, and the definitions that name it.
void makeSampleDatabase(const QString& root)
{
    const QString db = root + QStringLiteral("/sample.fdb");
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(QStringLiteral("bash"), {fixture::sourceDir() + QStringLiteral("/sampledb/make-sample.sh"), db});
    if (!make.waitForFinished(120000) || make.exitCode() != 0)
        die(QStringLiteral("make-sample.sh failed"));
    fixture::setDefinitionsOverride(
        fixture::writeIni(root + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                          fixture::connectionLines(db, QStringLiteral("SYSDBA"), QStringLiteral("embedded"))),
        fixture::writeIni(root + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), fixture::driverLines()));
}

void pressOnce(TFormVantrel& form)
{
    form.show();
    if (!QTest::qWaitForWindowActive(&form))
        die(QStringLiteral("the form did not become active"));
    form.bsSkinEdit1->setText(QStringLiteral("2025"));
    form.Ed_AccNo->setText(QStringLiteral("4101"));
    form.bsSkinButton1->click();
    QCoreApplication::processEvents();
    if (form.Chart1Actions->report().rows.size() != 12 || !form.Chart1Actions->hasPoints())
        die(QStringLiteral("the query showed no totals"));
}

// From the menu's action, its save dialog answered, until the file is there.
std::function<double()> viaMenu(Answerer& answerer, QAction* action, const QString& out, const QString& file)
{
    return [&answerer, action, file, out] {
        QFile::remove(out + QLatin1Char('/') + file);
        answerer.name = file;
        const Clock::time_point start = Clock::now();
        action->trigger();
        const double ms = msSince(start);
        if (!QFileInfo(out + QLatin1Char('/') + file).isFile())
            die(QStringLiteral("no %1 after the menu's action").arg(file));
        return ms;
    };
}

// The save function the dialog hands its path to, alone.
std::function<double()> alone(std::function<bool(const QString&, QString*)> save, const QString& out, const QString& file)
{
    return [save = std::move(save), file, out] {
        const QString path = out + QStringLiteral("/alone-") + file;
        QString error;
        const Clock::time_point start = Clock::now();
        if (!save(path, &error))
            die(error);
        return msSince(start);
    };
}

std::vector<Way> copyAndPrintWays(toolkit::GridActions* grid, toolkit::ChartActions* chart, Answerer& answerer,
                                  const QString& out)
{
    return {
        {"copy: grid rows",
         [grid] {
             const Clock::time_point start = Clock::now();
             grid->copyAction()->trigger();
             const double ms = msSince(start);
             if (!QGuiApplication::clipboard()->text().startsWith(QStringLiteral("月\t收支金額")))
                 die(QStringLiteral("the grid's rows are not on the clipboard"));
             return ms;
         },
         QString()},
        {"copy: chart picture",
         [chart] {
             const Clock::time_point start = Clock::now();
             chart->copyAction()->trigger();
             const double ms = msSince(start);
             if (QGuiApplication::clipboard()->image().isNull())
                 die(QStringLiteral("no picture on the clipboard"));
             return ms;
         },
         QString()},
        {"print: page into PDF",
         [chart, out] {
             QPrinter printer(QPrinter::HighResolution);
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(out + QStringLiteral("/printed.pdf"));
             const Clock::time_point start = Clock::now();
             if (!chart->printTo(&printer))
                 die(QStringLiteral("printing failed"));
             return msSince(start);
         },
         QStringLiteral("printed.pdf")},
        {"print: menu -> preview drawn",
         [chart, &answerer] {
             answerer.previewDrawn = Clock::time_point();
             const Clock::time_point start = Clock::now();
             chart->printAction()->trigger();
             if (answerer.previewDrawn == Clock::time_point())
                 die(QStringLiteral("the preview drew nothing"));
             return std::chrono::duration<double, std::milli>(answerer.previewDrawn - start).count();
         },
         QString()},
    };
}

std::vector<Way> allWays(TFormVantrel& form, Answerer& answerer, const QString& out)
{
    toolkit::GridActions* grid = form.zebdbgrid1Actions;
    toolkit::ChartActions* chart = form.Chart1Actions;
    std::vector<Way> ways{
        {"menu -> file: CSV", viaMenu(answerer, grid->exportAction(), out, QStringLiteral("months.csv")),
         QStringLiteral("months.csv")},
        {"menu -> file: PNG", viaMenu(answerer, chart->saveAction(), out, QStringLiteral("chart.png")),
         QStringLiteral("chart.png")},
        {"menu -> file: PDF", viaMenu(answerer, chart->saveAction(), out, QStringLiteral("chart.pdf")),
         QStringLiteral("chart.pdf")},
        {"save alone: CSV",
         alone([grid](const QString& p, QString* e) { return grid->exportCsv(p, e); }, out, QStringLiteral("months.csv")),
         QString()},
        {"save alone: PNG",
         alone([chart](const QString& p, QString* e) { return chart->save(p, toolkit::ChartActions::Format::Png, e); },
               out, QStringLiteral("chart.png")),
         QString()},
        {"save alone: PDF",
         alone([chart](const QString& p, QString* e) { return chart->save(p, toolkit::ChartActions::Format::Pdf, e); },
               out, QStringLiteral("chart.pdf")),
         QString()},
    };
    for (Way& w : copyAndPrintWays(grid, chart, answerer, out))
        ways.push_back(std::move(w));
    return ways;
}

// Round by round, every way once a round, after the warm-up.
std::map<std::string, Series> measure(const std::vector<Way>& ways, int rounds, int warmup, const QString& out)
{
    std::map<std::string, Series> results;
    for (int round = 0; round < warmup + rounds; ++round) {
        for (const Way& w : ways) {
            const double ms = w.run();
            QCoreApplication::processEvents();
            if (round >= warmup)
                results[w.name].ms.push_back(ms);
        }
    }
    for (const Way& w : ways)
        if (!w.file.isEmpty())
            results[w.name].bytes = QFileInfo(out + QLatin1Char('/') + w.file).size();
    return results;
}

void print(const std::vector<Way>& ways, std::map<std::string, Series>& results, const TFormVantrel& form,
           int rounds, int warmup)
{
    std::printf("bench_export: the analysis form over the sample database, 2025 / 4101, offscreen, %d rounds (+%d warm-up)\n",
                rounds, warmup);
    std::printf("chart %dx%d px; ms per way: median, min, max; bytes of the file made\n", form.Chart1->width(),
                form.Chart1->height());
    std::printf("%-30s %9s %9s %9s %10s\n", "", "median", "min", "max", "bytes");
    for (const Way& w : ways) {
        const Series& s = results[w.name];
        const auto [lo, hi] = std::minmax_element(s.ms.begin(), s.ms.end());
        std::printf("%-30s %9.2f %9.2f %9.2f %10s\n", w.name, bench::median(s.ms), *lo, *hi,
                    s.bytes >= 0 ? std::to_string(s.bytes).c_str() : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = parseRounds(argc, argv);
    const int warmup = 2;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietQtNoise();
    fixture::initProcess();
    int qtArgc = 1;
    char arg0[] = "bench_export";
    char* qtArgv[] = {arg0, nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QCoreApplication::addLibraryPath(fixture::binaryDir());
    toolkit::setErrorBoxHook(&errorBoxHook);

    const QString root = fixture::tempRoot();
    makeSampleDatabase(root);

    // As ShowDlg makes them: the form, then the module.
    auto form = std::make_unique<TFormVantrel>(nullptr);
    auto module = std::make_unique<TDataModPub>(nullptr);
    DataModPub = module.get();
    pressOnce(*form);

    const QString out = root + QStringLiteral("/out");
    QDir().mkpath(out);
    Answerer answerer;
    answerer.folder = out;
    app.installEventFilter(&answerer);

    const std::vector<Way> ways = allWays(*form, answerer, out);
    std::map<std::string, Series> results = measure(ways, rounds, warmup, out);
    print(ways, results, *form, rounds, warmup);

    app.removeEventFilter(&answerer);
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.reset();
    DataModPub = nullptr;
    return 0;
}
