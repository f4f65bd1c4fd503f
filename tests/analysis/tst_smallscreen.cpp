// The dialogs on screens too small for them at their scale: 192 DPI (a scale of 2) on a 1280 x 800
// screen leaves 640 x 400 for a dialog designed at 770 x 446. The offscreen platform plays the
// screen VANTREL_TEST_SCREEN names ("width,height,dpi,scrolls": its size in device pixels, its DPI,
// and 1 when the dialog cannot fit it); one run per screen. The dialog, the lookup dialog and the
// error box must stay on it and usable, and a dialog that fits must stay exactly as designed.
#include <QApplication>
#include <QTest>

#include "analysis/FrmVantrel.h"
#include "data/DataModPub.h"
#include "lookup/Getdata.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/FieldType.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>

#include <cstdlib>
#include <memory>

namespace {

struct Screen {
    int width = 1280;
    int height = 800;
    int dpi = 96;
    bool scrolls = false;
};

Screen g_screen;

// The offscreen platform's screen, from VANTREL_TEST_SCREEN, given before the application starts.
void useScreen()
{
    const QStringList parts = qEnvironmentVariable("VANTREL_TEST_SCREEN").split(QLatin1Char(','));
    if (parts.size() == 4) {
        g_screen.width = parts[0].toInt();
        g_screen.height = parts[1].toInt();
        g_screen.dpi = parts[2].toInt();
        g_screen.scrolls = parts[3] == QLatin1String("1");
    }
    const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("screen")}, {QStringLiteral("x"), 0}, {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), g_screen.width}, {QStringLiteral("height"), g_screen.height},
                             {QStringLiteral("logicalDpi"), g_screen.dpi}, {QStringLiteral("logicalBaseDpi"), 96},
                             {QStringLiteral("dpr"), 1.0}};
    // Named relative to the current folder: the platform's options are split at ":", which a drive
    // letter has.
    static const QString path = QStringLiteral("screen-%1.json").arg(QCoreApplication::applicationPid());
    std::atexit([] { QFile::remove(path); });
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("windowFrameMargins"), true}, {QStringLiteral("screens"), QJsonArray{screen}}}).toJson());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

QRect freeArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where w shows on the screen, clipped by every scroll area it is in.
QRect shownRect(const QWidget* w)
{
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
            r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    return r;
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), g_screen.dpi / 96.0);
    }

    void theDialogStaysUsable()
    {
        const bool scrolls = g_screen.scrolls;
        auto form = std::make_unique<TFormVantrel>(nullptr);
        auto module = std::make_unique<TDataModPub>(nullptr);
        DataModPub = module.get();
        const QSize designed = form->size();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY2(freeArea().contains(form->frameGeometry()), qPrintable(QStringLiteral("%1 x %2 at %3, %4 on %5 x %6")
            .arg(form->frameGeometry().width()).arg(form->frameGeometry().height()).arg(form->frameGeometry().x())
            .arg(form->frameGeometry().y()).arg(freeArea().width()).arg(freeArea().height())));
        const auto* area = form->findChild<QScrollArea*>(QStringLiteral("fitToScreen"));
        QCOMPARE(area != nullptr, scrolls);
        if (!scrolls)
            QCOMPARE(form->size(), designed);

        // The exit button by keyboard, back from the year box as on every screen, comes into view
        // and takes a click.
        auto* year = form->findChild<QLineEdit*>(QStringLiteral("bsSkinEdit1"));
        auto* exit = form->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"));
        QVERIFY(year && exit);
        year->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), exit);
        QApplication::processEvents();
        QVERIFY2(freeArea().contains(shownRect(exit)), qPrintable(QStringLiteral("exit at %1,%2 %3x%4 on %5x%6")
            .arg(shownRect(exit).x()).arg(shownRect(exit).y()).arg(shownRect(exit).width()).arg(shownRect(exit).height())
            .arg(freeArea().width()).arg(freeArea().height())));
        QCOMPARE(shownRect(exit).size(), exit->size());
        QTest::mouseClick(exit, Qt::LeftButton);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        form.reset();
        DataModPub = nullptr;
    }

    void theLookupDialogStaysUsable()
    {
        // An account list of its own, in memory.
        toolkit::ClientDataSet accounts;
        accounts.addFieldDef(QStringLiteral("ACC_NO"), toolkit::FieldType::String, 20);
        accounts.addFieldDef(QStringLiteral("ACC_NAME"), toolkit::FieldType::String, 40);
        accounts.createDataSet();
        toolkit::DataSource source;
        source.setDataSet(&accounts);
        QPointer<TFrmgetdata> lookup = TFrmgetdata::CreateDialog();
        lookup->SearchSource = &source;
        lookup->SearchDataSet = &accounts;
        lookup->TableName = QStringLiteral("ACC_KIND");
        const auto gone = qScopeGuard([&] { delete lookup.data(); });
        lookup->show();
        QVERIFY(QTest::qWaitForWindowExposed(lookup));
        QVERIFY(freeArea().contains(lookup->frameGeometry()));
        for (const char* name : {"BTCMDOK", "BDCMDNOT"}) {
            auto* button = lookup->findChild<QAbstractButton*>(QLatin1String(name));
            QVERIFY2(button, name);
            auto* area = lookup->findChild<QScrollArea*>(QStringLiteral("fitToScreen"));
            if (area)
                area->ensureWidgetVisible(button);
            QApplication::processEvents();
            QVERIFY2(freeArea().contains(shownRect(button)), name);
        }
    }

    // A box for a very long value (a path of thousands of characters, a server's message of many
    // lines) stays on the screen with its button, and still holds the whole text.
    void longErrorsStayOnTheScreen_data()
    {
        QTest::addColumn<QString>("message");
        const QString path = QStringLiteral("Driver/Connection Registry File 'C:\\%1dbxconnections.ini' not found")
                                 .arg(QStringLiteral("資料夾\\").repeated(1500));
        QStringList lines;
        for (int i = 1; i <= 400; ++i)
            lines << QStringLiteral("line %1 of the server's message").arg(i);
        const QString many = lines.join(QLatin1Char('\n'));
        QTest::newRow("a long path") << path;
        QTest::newRow("many lines") << many;
        QTest::newRow("a short message") << QStringLiteral("Missing Database property");
    }

    void longErrorsStayOnTheScreen()
    {
        QFETCH(QString, message);
        bool checked = false;
        fixture::whenModal(QStringLiteral("ErrorBox"), [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QCOMPARE(box->text(), message);
            const QRect frame = box->frameGeometry();
            QVERIFY2(freeArea().contains(frame), qPrintable(QStringLiteral("%1 x %2 at %3, %4").arg(frame.width()).arg(frame.height())
                                                                .arg(frame.x()).arg(frame.y())));
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QVERIFY(ok);
            QVERIFY(freeArea().contains(shownRect(ok)));
            QCOMPARE(shownRect(ok).size(), ok->size());
            checked = true;
            ok->click();
        });
        toolkit::showErrorBox(nullptr, message);
        QVERIFY(checked);
    }
};

int main(int argc, char** argv)
{
    fixture::initProcess();
    useScreen();
    QApplication app(argc, argv);
    fixture::initFonts();
    TestSmallScreen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_smallscreen.moc"
