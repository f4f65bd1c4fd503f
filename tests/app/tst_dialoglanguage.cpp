// One language in the dialogs: Qt's own texts in Traditional Chinese while a QtTranslation lives,
// the program's translators as they were before and after, and a save's reasons in Chinese.
#include <QApplication>

#include "tests/fixture/Fixture.h"
#include "toolkit/app/QtTranslation.h"
#include "toolkit/app/SaveDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// A host's own translator: its words for Qt's message box button, nothing else.
class HostTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "QPlatformTheme" && QByteArray(source) == "OK")
            return QStringLiteral("Host OK");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

QString qtText(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

} // namespace

class TestDialogLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtTextsInChineseWhileItLives()
    {
        HostTranslator host;
        QVERIFY(QCoreApplication::installTranslator(&host));
        QCOMPARE(qtText("QPlatformTheme", "OK"), QStringLiteral("Host OK"));
        {
            const toolkit::QtTranslation translation;
            QVERIFY2(translation.isInstalled(), qPrintable(toolkit::QtTranslation::folders().join(u',')));
            // In front of the host's while it lives.
            QCOMPARE(qtText("QPlatformTheme", "OK"), QStringLiteral("確定"));
            QCOMPARE(qtText("QFileDialog", "Look in:"), QStringLiteral("尋找於："));
            QCOMPARE(qtText("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
                     QStringLiteral("%1 已存在。\n是否取代？"));
            QCOMPARE(qtText("QPrintPreviewDialog", "Zoom in"), QStringLiteral("放大"));
            QCOMPARE(qtText("QPrintPreviewDialog", "Print"), QStringLiteral("列印"));
            // As the widgets show them.
            QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("x"), QMessageBox::Ok | QMessageBox::Yes);
            QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("確定"));
            QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
            QFileDialog files(nullptr, QStringLiteral("另存圖表"));
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.setAcceptMode(QFileDialog::AcceptSave);
            auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
            QVERIFY(lookIn);
            QCOMPARE(lookIn->text(), QStringLiteral("尋找於："));
        }
        // Gone again; the host's is still installed and first.
        QCOMPARE(qtText("QPlatformTheme", "OK"), QStringLiteral("Host OK"));
        QCOMPARE(qtText("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        QVERIFY(QCoreApplication::removeTranslator(&host));
        QCOMPARE(qtText("QPlatformTheme", "OK"), QStringLiteral("OK"));
    }

    // Why a file could not be saved, in the dialog's language: Qt's words from its translation,
    // the system's put in Chinese.
    void saveReasonsInChinese_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a folder that is not there") << "missing/totals.csv";
        QTest::newRow("inside a file") << "file.txt/totals.csv";
        QTest::newRow("a folder of the name") << "folder.csv";
    }
    void saveReasonsInChinese()
    {
#if defined(Q_OS_WIN)
        QSKIP("on Windows the reasons are the system's, in its own language");
#else
        QFETCH(QString, where);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
        QFile file(dir.filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const toolkit::QtTranslation translation;
        QVERIFY(translation.isInstalled());
        const QString path = dir.filePath(where);
        QString error;
        QVERIFY(!toolkit::SaveDialog::writeFile(path, [](QIODevice* f, QString*) { return f->write("x") == 1; }, &error));
        const QString prefix = QStringLiteral("無法儲存「%1」：").arg(QDir::toNativeSeparators(path));
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        const QString reason = error.mid(prefix.size());
        QVERIFY2(!reason.isEmpty() && !reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(reason));
#endif
    }

    void unknownReason()
    {
        QCOMPARE(toolkit::SaveDialog::writeError(QStringLiteral("x.csv"), QString()), QStringLiteral("無法儲存「x.csv」：未知錯誤"));
    }
};

FIXTURE_TEST_MAIN(TestDialogLanguage)
#include "tst_dialoglanguage.moc"
