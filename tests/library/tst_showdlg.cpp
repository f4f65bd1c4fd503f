// ShowDlg as hosts call it: from a Qt host (this test, whose application object the library
// must use), from a plain host, from a host that cannot show windows, and called re-entrantly.
#include <QApplication>
#include <QTest>

#include "tests/fixture/Accessible.h"
#include "tests/fixture/Fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

using ShowDlgFn = std::int32_t (*)();

// Runs step once the dialog captioned title is the active modal window (polled: exec() starts later).
void whenModal(const QString& title, std::function<void(QWidget*)> step, int budgetMs = 20000)
{
    // On the heap, as whenModal returns before the first tick. The timer has no parent: the branch
    // that ends the wait also frees it and the counter.
    auto* timer = new QTimer;
    // Behind a pointer because the lambda's copies are const, while the count must grow from tick
    // to tick.
    auto* waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        *waited += 20;
        // Ends the wait when the dialog is up or the budget is spent: at 20 ms a tick, 20000 ms
        // are exceeded at tick 1001. After a timeout without that dialog, step does not run, so
        // callers start their results with values that fail the comparison.
        if ((w && w->windowTitle() == title && w->isVisible()) || *waited > budgetMs) {
            // Stopped before step runs: step may click buttons or call ShowDlg, whose event loops
            // would let this timer tick again and use the freed counter. The timer itself goes by
            // deleteLater because its own signal is being handled.
            timer->stop();
            timer->deleteLater();
            delete waited;
            if (w && w->windowTitle() == title)
                step(w);
        }
    });
    timer->start(20);
}

// Runs a host program in a changed copy of this process's environment and sums it up in one string
// to compare, such as "ShowDlg returned 0 exit=0", with " crashed" added after a crash.
QString runHost(const QString& program, const QStringList& args, const QStringList& unset, const QStringList& set)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removal comes first, so a name in both lists ends up with its new value: DISPLAY is dropped,
    // then set to ":987".
    for (const QString& v : unset)
        env.remove(v);
    // Split at the first '=' only, so that a value may hold more of them: "A=b=c" gives the name A
    // and the value "b=c".
    for (const QString& kv : set)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // Keeps Qt's warnings on stderr out of the text that is compared.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    // A host stuck in a dialog that nobody can see ends here after a minute instead of hanging the
    // test. A program that could not be started gives "timeout" too.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("timeout");
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QStringLiteral(" exit=") + QString::number(p.exitCode())
           + (p.exitStatus() == QProcess::CrashExit ? QStringLiteral(" crashed") : QString());
}

// Presses the query button of a dialog that ShowDlg runs, answering an error box if one comes up
// (its text goes to *errors), and returns the month grid's amounts.
QStringList pressQuery(QWidget* dlg, QStringList* errors)
{
    dlg->findChild<QLineEdit*>(QStringLiteral("bsSkinEdit1"))->setText(QStringLiteral("2025"));
    dlg->findChild<QLineEdit*>(QStringLiteral("Ed_AccNo"))->setText(QStringLiteral("4101"));
    // click() below returns only when the query is over, error box included. The box's own event
    // loop drives this timer, so it must be running before the click; as a local it ends with the
    // function.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [errors] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Other message boxes are left alone, so an unexpected one is not answered unnoticed.
        if (box && box->objectName() == QLatin1String("ErrorBox")) {
            errors->append(box->text());
            box->accept();
        }
    });
    poll.start(20);
    dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton1"))->click();
    QCoreApplication::processEvents();
    QStringList amounts;
    auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("zebdbgrid1"));
    // Column 1 holds the amounts. Without the grid the list stays empty, which matches no expected
    // list of twelve.
    for (int r = 0; grid && r < grid->model()->rowCount(); ++r)
        amounts << grid->model()->index(r, 1).data().toString();
    return amounts;
}

// A Qt host's own translator: its words for Qt's OK, nothing else.
class HostTranslator : public QTranslator {
public:
    // A null string tells Qt that this translator has no text, and Qt goes on to the next one or
    // to the source text. That is why "Look in:" stays as it is for the host.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QByteArray(context) == "QPlatformTheme" && QByteArray(source) == "OK" ? QStringLiteral("Host OK") : QString();
    }
    // No file is loaded, so the base class would report itself empty, and installTranslator
    // returns false for an empty translator.
    bool isEmpty() const override { return false; }
};

} // namespace

// ShowDlg blocks until its dialog closes, so a test first queues what to do with whenModal, then
// calls ShowDlg, and compares what the step noted once the call has returned. The steps close the
// dialog with bsSkinButton2; without that the call would not return. Because the test function
// waits inside the call, steps may capture its locals by reference. Hosts that need another
// environment or application object run as processes of their own.
class TestShowDlg : public QObject {
    Q_OBJECT

    QLibrary m_lib;
    ShowDlgFn m_showDlg = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // The library is loaded at run time from the path in the environment, as a host would do.
        // If a check fails in here, QTest runs none of the tests.
        m_lib.setFileName(qEnvironmentVariable("VANTREL_LIBRARY"));
        QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
        m_showDlg = reinterpret_cast<ShowDlgFn>(m_lib.resolve("ShowDlg"));
        QVERIFY(m_showDlg);
        fixture::setDefinitionsOverride(QString(), QString());
    }

    // QTest calls this after each test and data row, failed ones included, so one test's
    // definitions do not reach the next.
    void cleanup() { fixture::setDefinitionsOverride(QString(), QString()); }

    // The first call types into the dialog and calls ShowDlg again from inside it; the second must
    // find empty fields and an unfilled grid.
    void twoCallsFromAQtHostEachStartFresh()
    {
        bool reentered = false;
        // Not 0, so that the comparison fails if the inner call was never made.
        std::int32_t inner = 99;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* dlg) {
            dlg->findChild<QLineEdit*>(QStringLiteral("bsSkinEdit1"))->setText(QStringLiteral("2025"));
            dlg->findChild<QLineEdit*>(QStringLiteral("Ed_AccNo"))->setText(QStringLiteral("4101"));
            // The host's own events calling again while the dialog runs: refused, nothing replaced.
            inner = m_showDlg();
            // The refused call must leave the same dialog in front, neither closed nor covered by
            // a second one.
            reentered = QApplication::activeModalWidget() == dlg && dlg->isVisible();
            dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
        });
        QCOMPARE(m_showDlg(), 0);
        QCOMPARE(inner, 0);
        QVERIFY(reentered);

        // Starts as "x" because the expected value is empty: a step that never ran would otherwise
        // pass.
        QString year = QStringLiteral("x"), code = QStringLiteral("x");
        QStringList amounts;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* dlg) {
            year = dlg->findChild<QLineEdit*>(QStringLiteral("bsSkinEdit1"))->text();
            code = dlg->findChild<QLineEdit*>(QStringLiteral("Ed_AccNo"))->text();
            auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("zebdbgrid1"));
            for (int r = 0; grid && r < grid->model()->rowCount(); ++r)
                amounts << grid->model()->index(r, 1).data().toString();
            dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
        });
        QCOMPARE(m_showDlg(), 0);
        QCOMPARE(year, QString());
        QCOMPARE(code, QString());
        // Twelve rows of "0": the grid as it is before any query.
        QCOMPARE(amounts, QStringList(12, QStringLiteral("0")));
    }

    // The error box runs its own event loop inside the button's click, so the steps are chained by
    // timers: wait for the box, note its text, accept it, then look at the dialog and close it.
    void aFailingQueryShowsItsErrorAndTheDialogStaysOpen()
    {
        // No definitions file anywhere: the query button fails, the dialog does not.
        QString message;
        bool stillOpen = false;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* dlg) {
            auto* query = dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton1"));
            // Queued before the click, which blocks: the shot fires in the error box's event loop
            // and starts the polling there.
            QTimer::singleShot(0, [&, dlg] {
                auto* poll = new QTimer;
                // dlg and poll are copied because they belong to lambdas that may have returned by
                // the next tick. message and stillOpen belong to the test function, which is still
                // waiting in ShowDlg.
                QObject::connect(poll, &QTimer::timeout, [&, dlg, poll] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box || box->objectName() != QLatin1String("ErrorBox"))
                        return;
                    poll->stop();
                    poll->deleteLater();
                    message = box->text();
                    box->accept();
                    // The delay lets the box's event loop and the click return first; only then is
                    // the dialog the active modal window again.
                    QTimer::singleShot(50, [&, dlg] {
                        stillOpen = dlg->isVisible() && QApplication::activeModalWidget() == dlg;
                        dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
                    });
                });
                poll->start(20);
            });
            query->click();
        });
        QCOMPARE(m_showDlg(), 0);
        // With no definitions anywhere, the message names the file beside the host's program,
        // written with the platform's separators.
        const QString beside = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/dbxconnections.ini"));
        QCOMPARE(message, QStringLiteral("Driver/Connection Registry File '%1' not found").arg(beside));
        QVERIFY(stillOpen);
    }

    // While the dialog runs, Qt's own texts are in its language (the error box's button among them),
    // in front of the host's translator, which is there as before once ShowDlg has returned. The
    // error box is an alert with its message and one focused object, its button.
    void qtSpeaksTheDialogsLanguageAndTheHostKeepsItsOwn()
    {
        // Installed before the call, as a host would have it. Qt asks the translator installed
        // last first, so those added later for the dialog come before this one.
        HostTranslator host;
        QVERIFY(QCoreApplication::installTranslator(&host));
        QStringList during;
        // The box is gone when the comparisons run, so its properties are copied here. NoRole and
        // -1 are values that a box actually read does not leave.
        struct {
            QString button;
            QString buttonName;
            QAccessible::Role role = QAccessible::NoRole;
            QString description;
            int focused = -1;
        } box;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* dlg) {
            // The host's translator knows the first text only, so the other two show that the
            // dialog brings translations of its own and does not merely replace the host's.
            during << QCoreApplication::translate("QPlatformTheme", "OK")
                   << QCoreApplication::translate("QFileDialog", "Look in:")
                   << QCoreApplication::translate("QPrintPreviewDialog", "Zoom in");
            fixture::activateAccessibility();
            auto* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [&, dlg, poll] {
                auto* error = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // Waits for the box to be the active window as well: before that its button need
                // not have the focus, and the count of focused objects could be 0.
                if (!error || error->objectName() != QLatin1String("ErrorBox") || !error->isActiveWindow())
                    return;
                poll->stop();
                poll->deleteLater();
                QAbstractButton* ok = error->button(QMessageBox::Ok);
                box.button = ok->text();
                box.buttonName = QAccessible::queryAccessibleInterface(ok)->text(QAccessible::Name);
                QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(error);
                box.role = alert->role();
                box.description = alert->text(QAccessible::Description);
                box.focused = int(fixture::focusedIn(alert).size());
                // Accepted only after all readings, since the button and the accessible objects
                // belong to the box.
                error->accept();
                // dlg is the context object: if the dialog is destroyed within the 50 ms, the shot
                // is dropped and does not touch it.
                QTimer::singleShot(50, dlg, [dlg] { dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click(); });
            });
            poll->start(20);
            dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton1"))->click();
        });
        QCOMPARE(m_showDlg(), 0);
        QCOMPARE(during, QStringList({QStringLiteral("確定"), QStringLiteral("尋找於："), QStringLiteral("放大")}));
        QCOMPARE(box.button, QStringLiteral("確定"));
        QCOMPARE(box.buttonName, QStringLiteral("確定"));
        QCOMPARE(box.role, QAccessible::AlertMessage);
        QVERIFY2(box.description.startsWith(QStringLiteral("Driver/Connection Registry File '")), qPrintable(box.description));
        QCOMPARE(box.focused, 1);
        // The host's own word is back, and the text its translator does not know is Qt's English
        // again, so none of the dialog's translations is still installed.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("Host OK"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        // Returns true only for a translator that is still installed, so this also checks that
        // ShowDlg left the host's in place.
        QVERIFY(QCoreApplication::removeTranslator(&host));
    }

    // Two copies of the library, loaded from two paths, each with its own dialog open at once: each
    // keeps its own connection (Qt's connection names are the whole process's).
    void twoCopiesOfTheLibraryKeepTheirConnections()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs Firebird's client and a copy of the ELF library");
#endif
        auto db = fixture::TestDatabase::sample(QStringLiteral("two-copies"));
        QVERIFY(db);
        fixture::useDatabase(*db);
        QLibrary copies[2];
        ShowDlgFn show[2] = {nullptr, nullptr};
        // The loader gives one file one image however often it is loaded. Real copies,
        // copy-0/libVantrel.so and copy-1/libVantrel.so, get static data of their own.
        for (int i = 0; i < 2; ++i) {
            const QString dir = fixture::tempRoot() + QStringLiteral("/copy-%1").arg(i);
            QDir().mkpath(dir);
            const QString file = dir + QStringLiteral("/libVantrel.so");
            // QFile::copy does not overwrite, so a file left from an earlier run would make it
            // fail.
            QFile::remove(file);
            QVERIFY(QFile::copy(m_lib.fileName(), file));
            copies[i].setFileName(file);
            QVERIFY2(copies[i].load(), qPrintable(copies[i].errorString()));
            show[i] = reinterpret_cast<ShowDlgFn>(copies[i].resolve("ShowDlg"));
            QVERIFY(show[i]);
        }
        // Different addresses prove that two images are loaded; with a single one the rest of the
        // test would show nothing.
        QVERIFY(show[0] != show[1]);

        QStringList errors;
        QStringList firstBefore, second, firstAfter;
        bool secondRan = false;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* first) {
            firstBefore = pressQuery(first, &errors);
            // The second copy's dialog over the first's.
            const auto inSecond = [&](QWidget* dlg) {
                second = pressQuery(dlg, &errors);
                dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
            };
            // whenModal would not do here: both dialogs have the same caption, and the first is
            // the active modal window until the second opens. This timer passes over the first by
            // its pointer.
            auto* timer = new QTimer;
            QObject::connect(timer, &QTimer::timeout, [=, &secondRan] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w || w == first || w->windowTitle() != QStringLiteral("收入費用分析"))
                    return;
                // Stopped before the step, because the query and its event processing would let
                // the timer fire again.
                timer->stop();
                timer->deleteLater();
                secondRan = true;
                inSecond(w);
            });
            timer->start(20);
            // Blocks until the second dialog is closed, so the query after it runs when the other
            // copy has already used its connection and ended.
            show[1]();
            firstAfter = pressQuery(first, &errors);
            first->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
        });
        QCOMPARE(show[0](), 0);
        QVERIFY(secondRan);
        QCOMPARE(errors, QStringList());
        // Without this, three grids that were never filled would be equal and pass.
        QVERIFY(firstBefore != QStringList(12, QStringLiteral("0")));
        QCOMPARE(second, firstBefore);
        // The first copy gives the same amounts after the second has come and gone, so its
        // connection was neither replaced nor closed.
        QCOMPARE(firstAfter, firstBefore);
    }

    // The password the definitions hold leaves no copy in the host once ShowDlg returned: a host of
    // its own (password-host) runs one query, then looks through its memory for the password.
    void thePasswordLeavesNoCopy()
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_PASSWORD_HOST"))
            QSKIP("the host that reads its own memory is Linux's (/proc/self/mem)");
        auto db = fixture::TestDatabase::sample(QStringLiteral("password"));
        QVERIFY(db);
        const QString dir = fixture::useDatabase(*db);
        // "Pw-" and 24 random letters, 27 characters in all: too long to turn up in memory by
        // chance. All are ASCII, which password-host relies on when it builds its UTF-16 form.
        QString secret = QStringLiteral("Pw-");
        for (int i = 0; i < 24; ++i)
            secret += QChar(u'a' + QRandomGenerator::global()->bounded(26));
        // Only the password is exchanged; the other connection lines stay those of the test
        // database.
        fixture::Lines lines = db->connectionLines();
        for (auto& l : lines)
            if (l.first == QLatin1String("Password"))
                l.second = secret;
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), lines);
        // The host is given the path and not the password, since its arguments lie in the very
        // memory it searches.
        const QString secretFile = dir + QStringLiteral("/secret.txt");
        {
            // The inner scope closes the file, so its bytes are written out before the host
            // starts.
            QFile f(secretFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(secret.toUtf8());
        }
        QProcess host;
        // Lets the text of an error box, which the host prints to stderr, appear in the test's own
        // output.
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(qEnvironmentVariable("VANTREL_PASSWORD_HOST"), {m_lib.fileName(), secretFile});
        QVERIFY(host.waitForFinished(120000));
        QCOMPARE(host.exitCode(), 0);
        const QString out = QString::fromUtf8(host.readAllStandardOutput()).trimmed();
        // One comparison covers the return value and both counts. A count of -1, which the host
        // prints when it cannot open its memory, fails as well.
        QCOMPARE(out, QStringLiteral("ShowDlg returned 0\nutf8=0 utf16=0"));
    }

    void hostsThatCannotShowTheDialogGetZero_data()
    {
        // The host column holds the name of the environment variable with the program's path, not
        // the path itself; the test looks it up.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<QStringList>("set");
        QTest::newRow("core application host") << "VANTREL_CORE_HOST" << QStringList() << QStringList();
#if defined(Q_OS_WIN)
        // The build folder has no platforms\ beside the library: a site folder without it.
        QTest::newRow("no platform plugin beside the library") << "VANTREL_HOST"
                                                               << QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("VANTREL_QPA_PLATFORM")}
                                                               << QStringList();
#else
        // Taken away in each row below, so that the display and platform settings of the machine
        // running the tests do not decide the result; a row then sets only what it is about.
        const QStringList all{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM"),
                              QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")};
        auto platform = [](const char* name) -> QString { return QStringLiteral("QT_QPA_PLATFORM=") + QLatin1String(name); };
        QTest::newRow("no display at all") << "VANTREL_HOST" << all << QStringList();
        QTest::newRow("display that is not there") << "VANTREL_HOST" << all
                                                   << QStringList{platform("xcb"), QStringLiteral("DISPLAY=:987")};
        // No platform is named here: WAYLAND_DISPLAY alone points to Wayland, and the runtime
        // folder where its socket would be does not exist.
        QTest::newRow("wayland that is not there") << "VANTREL_HOST" << all
                                                   << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-87"),
                                                                  QStringLiteral("XDG_RUNTIME_DIR=/nonexistent")};
        // Qt ends the process when no platform it is given starts.
        QTest::newRow("platform nobody has") << "VANTREL_HOST" << all << QStringList{platform("bogus")};
        // With a framebuffer or graphics device these platforms could really start, and the dialog
        // would wait for a user until the timeout. The rows exist only where neither device is
        // found.
        if (!QFile::exists(QStringLiteral("/dev/fb0")) && !QDir(QStringLiteral("/dev/dri")).exists()) {
            QTest::newRow("eglfs without a device") << "VANTREL_HOST" << all << QStringList{platform("eglfs")};
            QTest::newRow("linuxfb without a device") << "VANTREL_HOST" << all << QStringList{platform("linuxfb")};
        }
        // Both plugins are in this folder: vantrelbroken fails while it is loaded, vantrelfake
        // loads but its object is a plain QObject and no platform factory.
        const QString broken = QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH=") + qEnvironmentVariable("VANTREL_BROKEN_PLATFORM_DIR");
        QTest::newRow("platform plugin that does not load") << "VANTREL_HOST" << all << QStringList{platform("vantrelbroken"), broken};
        QTest::newRow("platform plugin that is no platform") << "VANTREL_HOST" << all << QStringList{platform("vantrelfake"), broken};
        // With X gone Qt would fall back to the invisible platform and the modal dialog would wait
        // there for ever.
        QTest::newRow("x or else offscreen, without x") << "VANTREL_HOST" << all << QStringList{platform("xcb;offscreen")};
        QTest::newRow("two invisible platforms") << "VANTREL_HOST" << all << QStringList{platform("offscreen;minimal")};
        // Each of the three fails for a reason of its own: no Wayland socket, no X server at :987,
        // no plugin called bogus. The search must reach the end of the list and still return 0.
        QTest::newRow("a display that is not there, then nothing") << "VANTREL_HOST" << all
            << QStringList{platform("wayland;xcb;bogus"), QStringLiteral("DISPLAY=:987"), QStringLiteral("XDG_RUNTIME_DIR=/nonexistent")};
#endif
    }

    void hostsThatCannotShowTheDialogGetZero()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, unset);
        QFETCH(QStringList, set);
        QStringList args;
        // core-host takes the library's path as its first argument and exits with 2 without it;
        // the other host is started with no arguments.
        if (host == QLatin1String("VANTREL_CORE_HOST"))
            args << qEnvironmentVariable("VANTREL_LIBRARY");
        // The whole string must match, so a crash, a timeout, another exit code or any further
        // output on stdout fails the row.
        QCOMPARE(runHost(qEnvironmentVariable(qPrintable(host)), args, unset, set), QStringLiteral("ShowDlg returned 0 exit=0"));
    }
};

FIXTURE_TEST_MAIN(TestShowDlg)
#include "tst_showdlg.moc"
