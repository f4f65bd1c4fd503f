// ShowDlg as hosts call it: from a Qt host (this test, whose application object the library
// must use), from a plain host, from a host that cannot show windows, and called re-entrantly.
#include <QApplication>
#include <QTest>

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
#include <QTimer>

#include <functional>

namespace {

using ShowDlgFn = std::int32_t (*)();

// Runs step once the dialog captioned title is the active modal window (polled: exec() starts later).
void whenModal(const QString& title, std::function<void(QWidget*)> step, int budgetMs = 20000)
{
    auto* timer = new QTimer;
    auto* waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        *waited += 20;
        if ((w && w->windowTitle() == title && w->isVisible()) || *waited > budgetMs) {
            timer->stop();
            timer->deleteLater();
            delete waited;
            if (w && w->windowTitle() == title)
                step(w);
        }
    });
    timer->start(20);
}

QString runHost(const QString& program, const QStringList& args, const QStringList& unset, const QStringList& set)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& v : unset)
        env.remove(v);
    for (const QString& kv : set)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("timeout");
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QStringLiteral(" exit=") + QString::number(p.exitCode())
           + (p.exitStatus() == QProcess::CrashExit ? QStringLiteral(" crashed") : QString());
}

} // namespace

class TestShowDlg : public QObject {
    Q_OBJECT

    QLibrary m_lib;
    ShowDlgFn m_showDlg = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_lib.setFileName(qEnvironmentVariable("VANTREL_LIBRARY"));
        QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
        m_showDlg = reinterpret_cast<ShowDlgFn>(m_lib.resolve("ShowDlg"));
        QVERIFY(m_showDlg);
        fixture::setDefinitionsOverride(QString(), QString());
    }

    void twoCallsFromAQtHostEachStartFresh()
    {
        bool reentered = false;
        std::int32_t inner = 99;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* dlg) {
            dlg->findChild<QLineEdit*>(QStringLiteral("bsSkinEdit1"))->setText(QStringLiteral("2025"));
            dlg->findChild<QLineEdit*>(QStringLiteral("Ed_AccNo"))->setText(QStringLiteral("4101"));
            // The host's own events calling again while the dialog runs: refused, nothing replaced.
            inner = m_showDlg();
            reentered = QApplication::activeModalWidget() == dlg && dlg->isVisible();
            dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton2"))->click();
        });
        QCOMPARE(m_showDlg(), 0);
        QCOMPARE(inner, 0);
        QVERIFY(reentered);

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
        QCOMPARE(amounts, QStringList(12, QStringLiteral("0")));
    }

    void aFailingQueryShowsItsErrorAndTheDialogStaysOpen()
    {
        // No definitions file anywhere: the query button fails, the dialog does not.
        QString message;
        bool stillOpen = false;
        whenModal(QStringLiteral("收入費用分析"), [&](QWidget* dlg) {
            auto* query = dlg->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton1"));
            QTimer::singleShot(0, [&, dlg] {
                auto* poll = new QTimer;
                QObject::connect(poll, &QTimer::timeout, [&, dlg, poll] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box || box->objectName() != QLatin1String("ErrorBox"))
                        return;
                    poll->stop();
                    poll->deleteLater();
                    message = box->text();
                    box->accept();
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
        const QString beside = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/dbxconnections.ini"));
        QCOMPARE(message, QStringLiteral("Driver/Connection Registry File '%1' not found").arg(beside));
        QVERIFY(stillOpen);
    }

    void hostsThatCannotShowTheDialogGetZero_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<QStringList>("set");
        QTest::newRow("core application host") << "VANTREL_CORE_HOST" << QStringList() << QStringList();
#if defined(Q_OS_WIN)
        // The build folder has no platforms\ beside the library: a site folder without it.
        QTest::newRow("no platform plugin beside the library") << "VANTREL_HOST" << QStringList{QStringLiteral("QT_QPA_PLATFORM")}
                                                               << QStringList();
#else
        const QStringList all{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM"),
                              QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")};
        auto platform = [](const char* name) -> QString { return QStringLiteral("QT_QPA_PLATFORM=") + QLatin1String(name); };
        QTest::newRow("no display at all") << "VANTREL_HOST" << all << QStringList();
        QTest::newRow("display that is not there") << "VANTREL_HOST" << all
                                                   << QStringList{platform("xcb"), QStringLiteral("DISPLAY=:987")};
        QTest::newRow("wayland that is not there") << "VANTREL_HOST" << all
                                                   << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-87"),
                                                                  QStringLiteral("XDG_RUNTIME_DIR=/nonexistent")};
        // Qt ends the process when no platform it is given starts.
        QTest::newRow("platform nobody has") << "VANTREL_HOST" << all << QStringList{platform("bogus")};
        if (!QFile::exists(QStringLiteral("/dev/fb0")) && !QDir(QStringLiteral("/dev/dri")).exists()) {
            QTest::newRow("eglfs without a device") << "VANTREL_HOST" << all << QStringList{platform("eglfs")};
            QTest::newRow("linuxfb without a device") << "VANTREL_HOST" << all << QStringList{platform("linuxfb")};
        }
        const QString broken = QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH=") + qEnvironmentVariable("VANTREL_BROKEN_PLATFORM_DIR");
        QTest::newRow("platform plugin that does not load") << "VANTREL_HOST" << all << QStringList{platform("vantrelbroken"), broken};
        QTest::newRow("platform plugin that is no platform") << "VANTREL_HOST" << all << QStringList{platform("vantrelfake"), broken};
        // With X gone Qt would fall back to the invisible platform and the modal dialog would wait
        // there for ever.
        QTest::newRow("x or else offscreen, without x") << "VANTREL_HOST" << all << QStringList{platform("xcb;offscreen")};
        QTest::newRow("two invisible platforms") << "VANTREL_HOST" << all << QStringList{platform("offscreen;minimal")};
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
        if (host == QLatin1String("VANTREL_CORE_HOST"))
            args << qEnvironmentVariable("VANTREL_LIBRARY");
        QCOMPARE(runHost(qEnvironmentVariable(qPrintable(host)), args, unset, set), QStringLiteral("ShowDlg returned 0 exit=0"));
    }
};

FIXTURE_TEST_MAIN(TestShowDlg)
#include "tst_showdlg.moc"
