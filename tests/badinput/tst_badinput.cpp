// Hostile text in every box of the dialog and of its lookup: quotes, comment and statement
// fragments, LIKE wildcards, control characters, NUL, characters beyond the BMP and very long text.
// The text stays data: nothing crashes, no error box comes up, the database is left exactly as it
// was, and the figures, names and rows shown are the ones another desk's isql finds for that text.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"

#include "lookup/Getdata.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using fixture::TestDatabase;
using harness::focusName;

namespace {

const QString Lookup = QStringLiteral("資料查詢擷取");
const QString NoFieldChosen = QStringLiteral("請選擇查詢條件!");
const QString NothingFound = QStringLiteral("找不到該條件資料!");
const QString InvalidCode = QStringLiteral("科目不合法..!");

// How the text reaches the box: typed on the keyboard, pasted, or committed by an input method.
enum class Feed { Typed, Pasted, InputMethod };

struct Input {
    const char* name;
    QString text;
};

QString withNul(const char* before, const char* after)
{
    return QString::fromLatin1(before) + QChar(0) + QString::fromLatin1(after);
}

const QList<Input>& hostileInputs()
{
    static const QList<Input> inputs{
        {"single quote", QStringLiteral("'")},
        {"double quote", QStringLiteral("\"")},
        {"comment", QStringLiteral("--")},
        {"semicolon", QStringLiteral(";")},
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"10000 characters", QString(10000, QLatin1Char('9'))},
        {"100000 characters", QString(100000, QLatin1Char('9'))},
        {"10000 percent signs", QString(10000, QLatin1Char('%'))},
        {"tab", QStringLiteral("\t")},
        {"carriage return", QStringLiteral("\r")},
        {"line feed", QStringLiteral("\n")},
        {"control 01", QStringLiteral("\x01")},
        {"delete 7f", QStringLiteral("\x7f")},
        {"nul", QString(QChar(0))},
        {"text after nul", withNul("", "1")},
        {"beyond the BMP", QStringLiteral("𠀋")},
        {"two beyond the BMP", QStringLiteral("𠀋𠀋")},
        {"emoji", QStringLiteral("😀")},
        {"or 1=1", QStringLiteral("' or 1=1 --")},
        {"delete statement", QStringLiteral("'; delete from ACC_MAST; --")},
        {"double quote where", QStringLiteral("\" where 1=1 --")},
    };
    return inputs;
}

// Codes and years that hold exactly some of that text, so that matching it as data shows figures.
struct Row {
    QString code;
    QString name;
};
const QList<Row>& hostileAccounts()
{
    static const QList<Row> rows{
        {QStringLiteral("4'"), QStringLiteral("引號科目")},
        {QStringLiteral("4\""), QStringLiteral("雙引號科目")},
        {QStringLiteral("4--"), QStringLiteral("註解科目")},
        {QStringLiteral("4;"), QStringLiteral("分號科目")},
        {QStringLiteral("4%"), QStringLiteral("百分比科目")},
        {QStringLiteral("4_"), QStringLiteral("底線科目")},
        {QStringLiteral("4' o"), QStringLiteral("片段科目")},
        {QStringLiteral("4\" w"), QStringLiteral("雙引號片段")},
        {QStringLiteral("4𠀋"), QStringLiteral("擴充字科目")},
        {QStringLiteral("4😀"), QStringLiteral("表情科目")},
        {QStringLiteral("4992"), QStringLiteral("O'Brien; --%_ \"顧問\"")},
    };
    return rows;
}
const QStringList& hostileYears()
{
    static const QStringList years{QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("--"), QStringLiteral(";"),
                                   QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("𠀋")};
    return years;
}

bool printableAscii(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// What a person would do to get the text in: type it when it is short plain ASCII, commit it from
// an input method when it is short other text, paste it otherwise.
Feed feedFor(const QString& s)
{
    if (s.size() > 64)
        return Feed::Pasted;
    if (printableAscii(s))
        return Feed::Typed;
    const bool control = std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return control ? Feed::Pasted : Feed::InputMethod;
}

void feed(QWidget* box, const QString& text, Feed how)
{
    box->setFocus(Qt::OtherFocusReason);
    switch (how) {
    case Feed::Typed:
        QTest::keyClicks(box, text);
        break;
    case Feed::Pasted:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Feed::InputMethod: {
        // An input method only commits into a box that takes input (read-only boxes do not).
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(box, &query);
        if (!query.value(Qt::ImEnabled).toBool())
            break;
        QInputMethodEvent event(QString(), {});
        event.setCommitString(text);
        QCoreApplication::sendEvent(box, &event);
        break;
    }
    }
}

// What a box limited to max UTF-16 units keeps of the text: whole characters only, never half of
// one beyond the BMP.
QString fitting(const QString& text, int max)
{
    QString kept = text.left(max);
    if (!kept.isEmpty() && kept.back().isHighSurrogate() && kept.size() < text.size())
        kept.chop(1);
    return kept;
}

// The text as an isql literal, byte for byte whatever it holds.
QString literal(const QString& s)
{
    if (s.isEmpty())
        return QStringLiteral("cast('' as varchar(8191) character set UTF8)");
    return QStringLiteral("cast(x'%1' as varchar(8191) character set UTF8)").arg(QString::fromLatin1(s.toUtf8().toHex()));
}

// isql takes literals of a few thousand characters; a text longer than any value of the columns
// compared (4 and 20 characters) cannot equal one of them.
bool fitsLiteral(const QString& s)
{
    return s.toUtf8().size() <= 4000;
}

using harness::zeroMonths;


template <typename T>
T* part(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

QStringList shownCodes(QWidget* lookup)
{
    QStringList out;
    const QAbstractItemModel* m = part<QAbstractItemView>(lookup, "DBGrid1")->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    std::sort(out.begin(), out.end());
    return out;
}

// One search in the lookup dialog and what came of it.
struct Search {
    int field = 0; // 0 ACC_NO, 1 ACC_NAME
    int mode = 0;  // exact, prefix, contains
    QString text;  // as it stood in the search box
    bool fits = false;
    QStringList boxes;
    QStringList errors;
    QStringList codes;
    bool onBrowsed = false;
};

// A refusal a person can act on: one message in our own words, not the server's diagnostics.
bool clearRefusal(const QStringList& messages)
{
    static const QRegularExpression server(QStringLiteral("SQL|arithmetic|truncation|expected length|overflow|-\\d{3}\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return messages.size() == 1 && !messages[0].trimmed().isEmpty() && !server.match(messages[0]).hasMatch();
}

QString patternFor(const QString& text, int mode)
{
    return mode == 1 ? text + QLatin1Char('%') : mode == 2 ? QLatin1Char('%') + text + QLatin1Char('%') : text;
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QString m_fingerprint;
    // A window nobody answers would stop the run: it is closed, and the case fails.
    QTimer m_watchdog;
    QStringList m_stuck;

    QString isql(const QString& sql)
    {
        QString error;
        const QString out = m_db->run(QStringLiteral("set heading off;\n") + sql, &error);
        if (out.isNull())
            qWarning("isql: %s", qPrintable(error));
        return out;
    }

    // Rows, sums and a hash of every value of both tables, and the tables there are.
    QString fingerprint()
    {
        return isql(QStringLiteral(
                        "select count(*), sum(R_AMOUNT), sum(mod(hash(YY || '|' || MM || '|' || ACC_NO || '|' || R_AMOUNT"
                        " || '|' || coalesce(MEMO, '')), 1000000007)) from ACC_MAST;\n"
                        "select count(*), sum(mod(hash(ACC_NO || '|' || coalesce(ACC_NAME, '') || '|' || coalesce(KIND_CODE, '')"
                        " || '|' || coalesce(KIND_CODE_NAME, '')), 1000000007)) from ACC_KIND;\n"
                        "select count(*) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0;"))
            .simplified();
    }

    // The month grid isql computes for this year and code.
    QStringList expectedMonths(const QString& year, const QString& code)
    {
        QStringList out = zeroMonths();
        if (!fitsLiteral(year) || !fitsLiteral(code))
            return out;
        const QString rows = isql(QStringLiteral("select MM, sum(R_AMOUNT) from ACC_MAST where YY = %1 and ACC_NO = %2 group by MM;")
                                      .arg(literal(year), literal(code)));
        static const QRegularExpression line(QStringLiteral("^\\s*(\\d\\d)\\s+(-?\\d+(?:\\.\\d+)?)\\s*$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(rows); it.hasNext();) {
            const auto m = it.next();
            const int month = m.captured(1).toInt();
            if (month >= 1 && month <= 12)
                out[month - 1] = m.captured(1) + QLatin1Char('=') + toolkit::floatToStr(m.captured(2).toDouble());
        }
        return out;
    }

    // The codes of ACC_KIND whose column matches, as isql finds them, sorted.
    QStringList expectedCodes(const QString& column, const QString& pattern)
    {
        const QString rows = isql(QStringLiteral("select '[' || ACC_NO || ']' from ACC_KIND where %1 like %2;").arg(column, literal(pattern)));
        QStringList out;
        static const QRegularExpression code(QStringLiteral("^\\[(.*)\\]\\s*$"), QRegularExpression::MultilineOption);
        for (auto it = code.globalMatch(rows); it.hasNext();)
            out << it.next().captured(1);
        std::sort(out.begin(), out.end());
        return out;
    }

    // The account's name as isql reads it; a null string when there is no such account.
    QString expectedName(const QString& code)
    {
        if (!fitsLiteral(code))
            return QString();
        const QString rows = isql(QStringLiteral("select '[' || coalesce(ACC_NAME, '') || ']' from ACC_KIND where ACC_NO = %1;").arg(literal(code)));
        static const QRegularExpression name(QStringLiteral("\\[(.*)\\]"));
        const auto m = name.match(rows);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    void addInputRows()
    {
        QTest::addColumn<QString>("text");
        for (const Input& in : hostileInputs())
            QTest::newRow(in.name) << in.text;
    }

    // Runs the script once the lookup dialog, opened from the account box, is up; then cancels it.
    void inLookup(TFormVantrel* form, const std::function<void(QWidget*)>& script)
    {
        bool ran = false;
        fixture::whenModal(Lookup, [&](QWidget* dlg) {
            if (QTest::qWaitFor([&] { return part<QComboBox>(dlg, "ComboBox1")->count() > 0; }, 5000)) {
                script(dlg);
                ran = true;
            }
            part<QAbstractButton>(dlg, "BDCMDNOT")->click();
        });
        QTest::mouseClick(harness::lookupButton(form), Qt::LeftButton);
        QVERIFY(ran);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void initTestCase()
    {
        connect(&m_watchdog, &QTimer::timeout, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                m_stuck << w->objectName();
                w->close();
            }
        });
        m_db = TestDatabase::sample(QStringLiteral("badinput"));
        QVERIFY(m_db);
        QString sql;
        int n = 0;
        for (const Row& r : hostileAccounts()) {
            sql += QStringLiteral("insert into ACC_KIND values (%1, %2, '4', '測試');\n").arg(literal(r.code), literal(r.name));
            sql += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2025', '05', %1, %2);\n")
                       .arg(literal(r.code))
                       .arg(1000 + ++n * 11.25, 0, 'f', 2);
        }
        for (const QString& y : hostileYears())
            sql += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values (%1, '08', '4101', %2);\n")
                       .arg(literal(y))
                       .arg(2000 + ++n * 7.5, 0, 'f', 2);
        m_db->execute(sql);
        m_fingerprint = fingerprint();
        QVERIFY(!m_fingerprint.isEmpty());
        // The hostile rows are there to be found: an exact match on one shows its figure.
        QCOMPARE(expectedMonths(QStringLiteral("'"), QStringLiteral("4101"))[7], QStringLiteral("08=2090"));
        QCOMPARE(expectedName(QStringLiteral("4%")), QStringLiteral("百分比科目"));
    }

    void init()
    {
        fixture::useDatabase(*m_db);
        m_stuck.clear();
        m_watchdog.start(20000);
    }

    // After every case, with the dialog gone and its connection closed: nothing was written.
    void cleanup()
    {
        m_watchdog.stop();
        QVERIFY2(m_stuck.isEmpty(), qPrintable(QStringLiteral("left open: ") + m_stuck.join(QStringLiteral(", "))));
        QGuiApplication::clipboard()->clear();
        QCOMPARE(fingerprint(), m_fingerprint);
    }

    void yearBox_data()
    {
        addInputRows();
        for (const QString& y : hostileYears())
            QTest::newRow(qPrintable(QStringLiteral("year held in the table: ") + y)) << y;
        QTest::newRow("a real year") << "2025";
    }

    void yearBox()
    {
        QFETCH(QString, text);
        const QString code = QStringLiteral("4101");
        harness::ErrorBoxes errors;
        QStringList shown, bars;
        QString year;
        {
            harness::Form form;
            form->Ed_AccNo->setText(code);
            feed(form->bsSkinEdit1, text, feedFor(text));
            year = form->bsSkinEdit1->text();
            QCOMPARE(year, fitting(text, form->bsSkinEdit1->maxLength()));
            QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
            QCoreApplication::processEvents();
            shown = harness::gridAmounts(form.get());
            bars = harness::bars(form.get());
            QVERIFY(form->isVisible());
        }
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(shown, expectedMonths(year, code));
        QCOMPARE(bars.size(), 12);
    }

    void accountBox_data()
    {
        QTest::addColumn<QString>("text");
        for (const Input& in : hostileInputs()) {
            QTest::newRow(qPrintable(QStringLiteral("%1 first").arg(QLatin1String(in.name)))) << in.text;
            // A first character the rule lets through: the text itself is looked up.
            QTest::newRow(qPrintable(QStringLiteral("%1 after a 4").arg(QLatin1String(in.name)))) << QStringLiteral("4") + in.text;
        }
    }

    void accountBox()
    {
        QFETCH(QString, text);
        harness::ErrorBoxes errors;
        QStringList warnings, shown;
        QString typed, code, name, focus;
        {
            harness::Form form;
            form->bsSkinEdit2->setText(QStringLiteral("keep"));
            feed(form->Ed_AccNo, text, feedFor(text));
            typed = form->Ed_AccNo->text();
            fixture::ModalAnswerer answerer(QStringLiteral("SkinMessageBox"), QStringLiteral("message"), QStringLiteral("buttonOK"));
            QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
            QTest::qWait(50);
            warnings = answerer.texts();
            focus = focusName();
            code = form->Ed_AccNo->text();
            name = form->bsSkinEdit2->text();
            form->bsSkinEdit1->setText(QStringLiteral("2025"));
            QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
            QCoreApplication::processEvents();
            shown = harness::gridAmounts(form.get());
        }
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(typed, fitting(text, 4));
        if (typed.isEmpty() || typed.at(0) <= QLatin1Char('3')) {
            QCOMPARE(warnings, QStringList{InvalidCode});
            QCOMPARE(focus, QStringLiteral("Ed_AccNo"));
            QCOMPARE(code, QString());
            QCOMPARE(name, QString());
        } else {
            QCOMPARE(warnings, QStringList());
            QCOMPARE(focus, QStringLiteral("bsSkinEdit2"));
            QCOMPARE(code, typed);
            // A code without an account has no name beside it.
            QCOMPARE(name, expectedName(typed));
        }
        QCOMPARE(shown, expectedMonths(QStringLiteral("2025"), code));
    }

    void nameBoxStaysReadOnly_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("typed") << int(Feed::Typed);
        QTest::newRow("pasted") << int(Feed::Pasted);
        QTest::newRow("input method") << int(Feed::InputMethod);
    }

    // Every text, each way a person can put text in, followed by the keys that would delete it.
    void nameBoxStaysReadOnly()
    {
        QFETCH(int, how);
        harness::ErrorBoxes errors;
        harness::Form form;
        form->bsSkinEdit2->setText(QStringLiteral("銷貨收入"));
        QStringList changedBy;
        for (const Input& in : hostileInputs()) {
            if (Feed(how) == Feed::Typed && !printableAscii(in.text))
                continue;
            feed(form->bsSkinEdit2, in.text, Feed(how));
            QTest::keyClick(form->bsSkinEdit2, Qt::Key_Backspace);
            QTest::keyClick(form->bsSkinEdit2, Qt::Key_X, Qt::ControlModifier);
            if (form->bsSkinEdit2->text() != QStringLiteral("銷貨收入"))
                changedBy << QLatin1String(in.name);
            form->bsSkinEdit2->setText(QStringLiteral("銷貨收入"));
        }
        QVERIFY(form->bsSkinEdit2->isReadOnly());
        QVERIFY2(changedBy.isEmpty(), qPrintable(QStringLiteral("the name box took: ") + changedBy.join(QStringLiteral(", "))));
        QCOMPARE(errors.messages(), QStringList());
    }

    void lookupSearchText_data()
    {
        QTest::addColumn<QString>("text");
        for (const Input& in : hostileInputs()) {
            QTest::newRow(in.name) << in.text;
            QTest::newRow(qPrintable(QStringLiteral("%1 after a 4").arg(QLatin1String(in.name)))) << QStringLiteral("4") + in.text;
        }
    }

    // Each text on both fields in the three match modes: the rows isql's LIKE finds, or the
    // nothing-found message with the account list still shown.
    void lookupSearchText()
    {
        QFETCH(QString, text);
        harness::ErrorBoxes errors;
        QList<Search> searches;
        QStringList all;
        {
            harness::Form form;
            fixture::ModalAnswerer plain(QStringLiteral("PlainMessageBox"), QStringLiteral("qt_msgbox_label"), QString());
            inLookup(form.get(), [&](QWidget* dlg) {
                all = shownCodes(dlg);
                auto* edit = part<QLineEdit>(dlg, "Edit1");
                const char* modes[] = {"RadioGroup1Item0", "RadioGroup1Item1", "RadioGroup1Item2"};
                for (int field : {0, 1}) {
                    for (int mode : {0, 1, 2}) {
                        QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton2"), Qt::LeftButton); // back to the list
                        part<QComboBox>(dlg, "ComboBox1")->setCurrentIndex(field);
                        part<QRadioButton>(dlg, modes[mode])->setChecked(true);
                        feed(edit, text, feedFor(text));
                        Search s;
                        s.field = field;
                        s.mode = mode;
                        s.text = edit->text();
                        s.fits = s.text == fitting(text, edit->maxLength());
                        plain.clear();
                        errors.clear();
                        QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton1"), Qt::LeftButton);
                        s.boxes = plain.texts();
                        s.errors = errors.messages();
                        s.codes = shownCodes(dlg);
                        s.onBrowsed = static_cast<TFrmgetdata*>(dlg)->currentDataSet() == form->CDS_AccKind;
                        searches << s;
                    }
                }
            });
        }
        QCOMPARE(searches.size(), 6);
        QVERIFY(all.size() > 48);
        QStringList wrong;
        for (const Search& s : searches) {
            const QString what = QStringLiteral("field %1 mode %2: ").arg(s.field).arg(s.mode);
            if (!s.fits) {
                wrong << what + QStringLiteral("the search box holds other text");
                continue;
            }
            const QString pattern = patternFor(s.text, s.mode);
            const QString column = s.field == 0 ? QStringLiteral("ACC_NO") : QStringLiteral("ACC_NAME");
            // A run of "%" matches what one "%" matches; a pattern still too long for an isql literal
            // after that needs more characters than any value holds.
            QString collapsed = pattern;
            collapsed.replace(QRegularExpression(QStringLiteral("%+")), QStringLiteral("%"));
            const bool tooLong = !fitsLiteral(pattern);
            const QStringList expected = fitsLiteral(collapsed) ? expectedCodes(column, collapsed) : QStringList();
            const QStringList messages = s.errors + s.boxes;
            if (tooLong && s.onBrowsed && s.codes == all && clearRefusal(messages))
                continue; // refused, and the user is told why in words of our own
            if (!s.errors.isEmpty())
                wrong << what + QStringLiteral("error box: ") + s.errors.join(QLatin1Char('\n')).left(300);
            else if (expected.isEmpty() && (s.boxes != QStringList{NothingFound} || !s.onBrowsed || s.codes != all))
                wrong << what + QStringLiteral("expected nothing found, got [%1] and %2 rows").arg(s.boxes.join(QLatin1Char(','))).arg(s.codes.size());
            else if (!expected.isEmpty() && (!s.boxes.isEmpty() || s.onBrowsed || s.codes != expected))
                wrong << what + QStringLiteral("expected [%1], got [%2] and [%3]")
                                    .arg(expected.join(QLatin1Char(' ')), s.codes.join(QLatin1Char(' ')), s.boxes.join(QLatin1Char(',')));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void fieldChooserText_data()
    {
        addInputRows();
        QTest::newRow("nothing") << "";
        QTest::newRow("a label with more after it") << "會計科目' or 1=1 --";
        QTest::newRow("a field name rather than its label") << "ACC_NO";
    }

    // Typed text that names no field is refused before anything reaches the database.
    void fieldChooserText()
    {
        QFETCH(QString, text);
        harness::ErrorBoxes errors;
        QStringList boxes;
        bool onBrowsed = false, shownAll = false;
        int items = 0;
        {
            harness::Form form;
            fixture::ModalAnswerer plain(QStringLiteral("PlainMessageBox"), QStringLiteral("qt_msgbox_label"), QString());
            inLookup(form.get(), [&](QWidget* dlg) {
                auto* chooser = part<QComboBox>(dlg, "ComboBox1");
                const QStringList before = shownCodes(dlg);
                chooser->setCurrentIndex(0); // chosen once, then typed over
                chooser->clearEditText();
                feed(chooser->lineEdit(), text, feedFor(text));
                // Enter takes the focus to the grid; it must not make the text one of the choices.
                QTest::keyClick(chooser, Qt::Key_Return);
                items = chooser->count();
                part<QLineEdit>(dlg, "Edit1")->setText(QStringLiteral("4%"));
                QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton1"), Qt::LeftButton);
                boxes = plain.texts();
                onBrowsed = static_cast<TFrmgetdata*>(dlg)->currentDataSet() == form->CDS_AccKind;
                shownAll = shownCodes(dlg) == before;
            });
        }
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(items, 4);
        QCOMPARE(boxes, QStringList{NoFieldChosen});
        QVERIFY(onBrowsed);
        QVERIFY(shownAll);
    }

    // The chooser's own label typed in does search: the refusal above is about the text.
    void fieldChooserLabelTypedIn()
    {
        harness::ErrorBoxes errors;
        QStringList boxes, codes;
        {
            harness::Form form;
            fixture::ModalAnswerer plain(QStringLiteral("PlainMessageBox"), QStringLiteral("qt_msgbox_label"), QString());
            inLookup(form.get(), [&](QWidget* dlg) {
                auto* chooser = part<QComboBox>(dlg, "ComboBox1");
                chooser->setCurrentIndex(1);
                chooser->clearEditText();
                feed(chooser->lineEdit(), QStringLiteral("會計科目"), Feed::InputMethod);
                part<QRadioButton>(dlg, "RadioGroup1Item0")->setChecked(true);
                part<QLineEdit>(dlg, "Edit1")->setText(QStringLiteral("4%"));
                QTest::mouseClick(part<QToolButton>(dlg, "SpeedButton1"), Qt::LeftButton);
                boxes = plain.texts();
                codes = shownCodes(dlg);
            });
        }
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(boxes, QStringList());
        QCOMPARE(codes, expectedCodes(QStringLiteral("ACC_NO"), QStringLiteral("4%")));
    }
};

FIXTURE_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
