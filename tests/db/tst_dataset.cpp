// The in-memory dataset, its fields and the number format, without a database.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "tests/fixture/Fixture.h"
#include "tests/fixture/ModelTester.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Format.h"
#include "toolkit/db/RecordStore.h"

#include <cmath>
#include <limits>

using namespace toolkit;

// Exercises the in-memory dataset, its record store and the number conversions using data each
// test builds for itself, so no test depends on another. The dataset tests mostly start from
// months() and check cursor, edit state and model signals together; the store tests write rows of
// QVariant and read them back by row and column. The number tests go through the process-wide
// default locale, which the conversions read implicitly. Whoever sets that locale must put it back
// before the first check that can fail, since a failing QCOMPARE or QVERIFY returns from the
// function at once.
class TestDataSet : public QObject {
    Q_OBJECT

private:
    // value as floatToStr writes it in locale, and what strToFloat reads back from that there.
    static QString writtenAndReadIn(const QString& locale, double value, double* back, bool* ok)
    {
        // A default-constructed QLocale is a copy of the current default, so this must be taken
        // before setDefault() replaces it.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        const QString shown = floatToStr(value);
        *back = strToFloat(shown, ok);
        // Restored here, before the caller compares anything: its checks may then return early
        // without leaving a foreign locale to later tests.
        QLocale::setDefault(saved);
        return shown;
    }

    // Gives twelve posted rows, "01" to "12", each with an amount of 0. The cursor is left on the
    // last row, so a test that needs another one has to move first.
    static std::unique_ptr<ClientDataSet> months()
    {
        auto ds = std::make_unique<ClientDataSet>();
        // Watched from before the fields exist, so that creating the dataset and each append and
        // post happen under the model checks too.
        fixture::watchAsModel(ds.get());
        ds->addFieldDef(QStringLiteral("MM"), FieldType::String, 2);
        ds->addFieldDef(QStringLiteral("RAMT"), FieldType::Float);
        ds->createDataSet();
        for (int m = 1; m <= 12; ++m) {
            ds->append();
            // Padded with zeros to two places: 1 becomes "01" and 12 stays "12", which just fills
            // the field's size of 2.
            ds->field(0)->setAsString(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
            ds->field(1)->setAsInteger(0);
            ds->post();
        }
        return ds;
    }

private Q_SLOTS:
    // The end and the beginning are states of their own, not row numbers: running past either edge
    // sets eof() or bof() while recNo() stays on the last or first row.
    void cursorWalksRowsInOrder()
    {
        auto ds = months();
        QCOMPARE(ds->recordCount(), 12);
        QCOMPARE(ds->recNo(), 11); // appends leave the cursor on the last row
        QStringList seen;
        // The lookup by "mm" finds the field defined as "MM", so names are matched without regard
        // to case.
        for (ds->first(); !ds->eof(); ds->next())
            seen << ds->fieldByName(QStringLiteral("mm"))->asString();
        QCOMPARE(seen.size(), 12);
        QCOMPARE(seen.first(), QStringLiteral("01"));
        QCOMPARE(seen.last(), QStringLiteral("12"));
        QVERIFY(ds->eof());
        QCOMPARE(ds->recNo(), 11);
        // One step back from the end state lands on row 10, not on row 11 again, because the
        // cursor had never left row 11; it also clears eof().
        ds->prior();
        QCOMPARE(ds->recNo(), 10);
        QVERIFY(!ds->eof());
        ds->first();
        ds->prior();
        QVERIFY(ds->bof());
        QCOMPARE(ds->recNo(), 0);
    }

    // A whole edit, from edit() to post(), must reach the views as a single dataChanged, and only
    // the current row may take the new value.
    void editPostChangesOneRowAndTellsViews()
    {
        auto ds = months();
        // Row numbers count from 0, so this is the third month; the neighbour checked below is row
        // 3.
        ds->setRecNo(2);
        QSignalSpy changed(ds.get(), &QAbstractItemModel::dataChanged);
        ds->edit();
        ds->fieldByName(QStringLiteral("RAMT"))->setAsFloat(-1234.5);
        ds->post();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ds->fieldByName(QStringLiteral("RAMT"))->asFloat(), -1234.5);
        QCOMPARE(ds->valueAt(3, 1).toDouble(), 0.0);
        QCOMPARE(ds->recordCount(), 12);
        // The role's value may combine a horizontal with a vertical flag, so the right-align bit
        // is masked out before comparing.
        QCOMPARE(ds->data(ds->index(2, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    }

    // A write needs edit() or append() first. months() ends with a post, so the dataset is merely
    // browsing here and the field must refuse.
    void writingOutsideEditFails()
    {
        auto ds = months();
        bool threw = false;
        // Caught by hand because the message matters: QVERIFY_THROWS_EXCEPTION checks the type
        // alone, and some other Error would pass for the right one.
        try {
            ds->field(1)->setAsFloat(1);
        } catch (const Error& e) {
            threw = e.message().contains(QLatin1String("not in edit or insert mode"));
        }
        QVERIFY(threw);
        QVERIFY_THROWS_EXCEPTION(Error, ds->fieldByName(QStringLiteral("NOPE")));
    }

    // Text longer than the field is cut to its size without an error: "123" in a field of 2 reads
    // back as "12" after the post.
    void stringFieldKeepsItsSize()
    {
        auto ds = months();
        ds->edit();
        ds->field(0)->setAsString(QStringLiteral("123"));
        ds->post();
        QCOMPARE(ds->field(0)->asString(), QStringLiteral("12"));
    }

    void requiredFieldMustHaveAValue()
    {
        ClientDataSet ds;
        fixture::watchAsModel(&ds);
        // The last argument marks the field as required; nothing is assigned to it below, so
        // post() has to throw.
        ds.addFieldDef(QStringLiteral("ACC_NO"), FieldType::String, 20, true);
        ds.createDataSet();
        ds.append();
        QVERIFY_THROWS_EXCEPTION(Error, ds.post());
        // The failed post leaves no row behind once the insert is cancelled. With no rows at all,
        // eof() and bof() hold at the same time.
        ds.cancel();
        QCOMPARE(ds.recordCount(), 0);
        QVERIFY(ds.eof() && ds.bof());
    }

    // The pointer f stays valid after close(), but there is no record behind it: reading must
    // throw rather than give an old or empty value.
    void closedDataSetRefusesFieldAccess()
    {
        ClientDataSet ds0;
        fixture::watchAsModel(&ds0);
        FieldDef d;
        d.name = QStringLiteral("ACC_NO");
        d.size = 20;
        Field* f = ds0.addField(d); // a design field outlives close
        ds0.createDataSet();
        auto* ds = &ds0;
        ds->close();
        QCOMPARE(ds->rowCount(), 0);
        QVERIFY_THROWS_EXCEPTION(Error, f->asString());
    }

    // Views are told of a new label for a column they show; a closed dataset shows none (its
    // design fields are no columns of the model then).
    void relabelledFieldTellsViewsOfShownColumnsOnly()
    {
        ClientDataSet ds;
        fixture::watchAsModel(&ds);
        FieldDef d;
        d.name = QStringLiteral("ACC_NO");
        d.size = 20;
        Field* f = ds.addField(d);
        QSignalSpy headers(&ds, &QAbstractItemModel::headerDataChanged);
        f->setDisplayLabel(QStringLiteral("會計科目"));
        // The label is set before the dataset is created, so no column is shown yet and there is
        // nothing to signal; the header picks the label up when the dataset opens.
        QCOMPARE(headers.count(), 0);
        ds.createDataSet();
        QCOMPARE(ds.headerData(0, Qt::Horizontal).toString(), QStringLiteral("會計科目"));
        f->setDisplayLabel(QStringLiteral("科目"));
        QCOMPARE(headers.count(), 1);
        QCOMPARE(ds.headerData(0, Qt::Horizontal).toString(), QStringLiteral("科目"));
        ds.close();
        f->setDisplayLabel(QStringLiteral("代號"));
        // The spy counts from its creation, so a count still at 1 means the change made while
        // closed sent nothing. The label is kept all the same and shows after the next
        // createDataSet().
        QCOMPARE(headers.count(), 1);
        ds.createDataSet();
        QCOMPARE(ds.headerData(0, Qt::Horizontal).toString(), QStringLiteral("代號"));
    }

    // The source does not own the dataset. When the dataset is destroyed the source must drop its
    // pointer by itself, or dataSet() would return a dangling one.
    void dataSourceFollowsDataSetAndForgetsItWhenItGoes()
    {
        DataSource src;
        QSignalSpy spy(&src, &DataSource::dataSetChanged);
        auto ds = months();
        src.setDataSet(ds.get());
        QCOMPARE(src.dataSet(), ds.get());
        ds.reset();
        QCOMPARE(src.dataSet(), nullptr);
        // One signal for setting the dataset and one for its destruction.
        QCOMPARE(spy.count(), 2);
    }

    // appendRow() and setRow() take a bare array without a length, so each array must hold one
    // value per type given to setTypes(), in the same order: ten here.
    void recordStoreRoundTripsEveryType()
    {
        RecordStore store;
        store.setTypes({FieldType::String, FieldType::Integer, FieldType::LargeInt, FieldType::Float, FieldType::Bcd,
                        FieldType::Boolean, FieldType::Date, FieldType::Time, FieldType::DateTime, FieldType::Blob});
        const QDateTime dt(QDate(2026, 12, 23), QTime(23, 59, 58, 999));
        // Values chosen to show a lossy path. -9007199254740993 is -(2^53 + 1), which a double
        // cannot hold, and the decimal has 18 digits, more than a double keeps. The byte array is
        // given its length of 3 because it starts with a zero byte, which would otherwise end it.
        const QVariant row1[] = {QStringLiteral("銷貨收入 🧾"), 42, -9007199254740993LL, -0.1,
                                 QStringLiteral("12345678901234.5678"), true, QDate(2025, 2, 28), QTime(13, 5, 7, 1),
                                 dt, QByteArray("\0\1\2", 3)};
        // Invalid QVariants stand for nulls, so each type has to record a null apart from its
        // values.
        const QVariant row2[] = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                 QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        store.appendRow(row1);
        store.appendRow(row2);
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(store.value(0, c), row1[c]);
            QVERIFY2(store.isNull(1, c), qPrintable(QString::number(c)));
        }
        const QVariant row3[] = {QString(), 1, qlonglong(1), 1.0, QStringLiteral("1"), false, QDate(), QTime(), QDateTime(), QByteArray()};
        // Overwrites the row of nulls in place, so the store must replace null marks by values as
        // well as add new rows.
        store.setRow(1, row3);
        QCOMPARE(store.value(1, 5).toBool(), false);
        QCOMPARE(store.value(1, 3).toDouble(), 1.0);
    }

    // Text is stored as UTF-8 written straight from the value: it reads back as a round trip
    // through QString::toUtf8 would give it, odd surrogates and values of other types included.
    void recordStoreTextIsUtf8_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // The expected text is computed by Qt's own conversion instead of being written out.
        // Whatever Qt puts in place of a lone surrogate, the store has to put the same; other
        // types go through toString() first, so 5 is expected as "5".
        const auto row = [](const char* name, const QVariant& v) {
            QTest::newRow(name) << v << QString::fromUtf8(v.toString().toUtf8());
        };
        row("ascii", QStringLiteral("A0000017"));
        row("two-byte", QStringLiteral("Ωé£ß"));
        row("cjk", QStringLiteral("銷貨收入營業外收支"));
        row("surrogate pair", QStringLiteral("收支🧾𠀀"));
        row("lone high surrogate", QString(QString(QChar(0xD83D)) + QStringLiteral("x")));
        row("lone low surrogate", QString(QStringLiteral("x") + QChar(0xDEFF)));
        row("high surrogate at the end", QString(QStringLiteral("abc") + QChar(0xD800)));
        row("nul inside", QString(QString(QChar(0)) + QStringLiteral("a") + QChar(0)));
        // 10000 characters of three UTF-8 bytes each plus four ASCII ones make 30004 bytes; "tail"
        // at the end shows whether the text was cut.
        row("long", QString(QString(10000, QChar(0x6536)) + QStringLiteral("tail")));
        row("empty", QStringLiteral(""));
        row("integer", QVariant(5));
        row("double", QVariant(-2.5));
        row("byte array", QVariant(QByteArray("\xe6\x94\xb6")));
    }

    void recordStoreTextIsUtf8()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // These three types are all given text, and each must store it alike.
        for (FieldType t : {FieldType::String, FieldType::Memo, FieldType::Bcd}) {
            RecordStore store;
            // The text sits between two other columns, so a wrong length would spoil the "after"
            // that follows it.
            store.setTypes({FieldType::Integer, t, FieldType::String});
            const QVariant row[] = {7, value, QStringLiteral("after")};
            store.appendRow(row);
            // Appended twice so that the reads below concern a row that does not start at the
            // beginning of the store, while row 0 must survive the second append.
            store.appendRow(row);
            QCOMPARE(store.value(1, 1).toString(), expected);
            QCOMPARE(store.value(1, 2).toString(), QStringLiteral("after"));
            QCOMPARE(store.value(0, 0).toInt(), 7);
            QVERIFY(!store.isNull(0, 1));
        }
    }

    // Guards the memory overhead: the store may use less than twice the bytes of the bare UTF-8
    // text.
    void recordStoreStaysCompact()
    {
        RecordStore store;
        store.setTypes({FieldType::String, FieldType::String, FieldType::String, FieldType::String});
        std::size_t raw = 0;
        for (int i = 0; i < 100000; ++i) {
            const QVariant row[] = {QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("應收帳款%1").arg(i),
                                    QStringLiteral("1"), QStringLiteral("資產")};
            // Each row has 26 fixed bytes (7 + 12 + 1 + 6) and the 1 to 5 digits of i, in all
            // 3088890 bytes, so bytesUsed() must stay below 6177780.
            for (const auto& v : row)
                raw += std::size_t(v.toString().toUtf8().size());
            store.appendRow(row);
        }
        QVERIFY2(store.bytesUsed() < raw * 2, qPrintable(QStringLiteral("%1 bytes for %2 bytes of text").arg(store.bytesUsed()).arg(raw)));
        QCOMPARE(store.value(99999, 1).toString(), QStringLiteral("應收帳款99999"));
    }

    // The expected texts have the locale's decimal sign but no group separators: 1234567.89 is
    // "1234567,89" in de_DE, not "1.234.567,89".
    void numbersRoundTripInTheUsersLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const struct {
            const char* locale;
            double value;
            const char* text;
        } cases[] = {
            {"en_US", 1234567.89, "1234567.89"},   {"en_US", -1234567.89, "-1234567.89"},
            {"de_DE", 1234567.89, "1234567,89"},   {"de_DE", -1234567.89, "-1234567,89"},
            {"zh_TW", 1234567.89, "1234567.89"},   {"zh_TW", -1234567.89, "-1234567.89"},
            {"fr_FR", 9876543210.12, "9876543210,12"}, {"en_US", 0.0, "0"},
            {"en_US", 0.01, "0.01"},               {"de_DE", 12345678901.25, "12345678901,25"},
        };
        // The row name joins locale and value, as in "de_DE 1234567.89", because the same value
        // occurs under several locales.
        for (const auto& c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.locale)).arg(c.value, 0, 'f', 2)))
                << QString::fromLatin1(c.locale) << c.value << QString::fromUtf8(c.text);
    }

    void numbersRoundTripInTheUsersLocale()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        double back = 0;
        bool ok = false;
        const QString shown = writtenAndReadIn(locale, value, &back, &ok);
        QCOMPARE(shown, text);
        QVERIFY(ok);
        // QCOMPARE compares doubles with a small relative tolerance; the exact comparison is made
        // in everyLocaleReadsBackWhatItWrites().
        QCOMPARE(back, value);
    }

    void notANumberReadsAsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("inf") << QStringLiteral("inf");
        QTest::newRow("nan") << QStringLiteral("nan");
    }

    void notANumberReadsAsNothing()
    {
        QFETCH(QString, text);
        // Starts as true, so the check below passes only if strToFloat() really clears it on
        // failure.
        bool ok = true;
        QCOMPARE(strToFloat(text, &ok), 0.0);
        QVERIFY(!ok);
        QCOMPARE(strToFloatDef(text, 7.0), 7.0);
    }

    // The input is decimal text with a point, whatever the locale. Zeros at the end of the
    // fraction go, and the point with them if nothing is left: "10000.00" gives "10000", its whole
    // part untouched. A zero loses its minus sign.
    void exactDecimalsShowInTheUsersLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString a = decimalToDisplay(QStringLiteral("-1234567.8900"));
        const QString b = decimalToDisplay(QStringLiteral("10000.00"));
        const QString c = decimalToDisplay(QStringLiteral("-0.00"));
        QLocale::setDefault(saved);
        QCOMPARE(a, QStringLiteral("-1234567,89"));
        QCOMPARE(b, QStringLiteral("10000"));
        QCOMPARE(c, QStringLiteral("0"));
    }

    // Every locale Qt knows, those whose signs carry direction marks and those with digits of
    // their own included: the text of a number reads back as that number.
    void everyLocaleReadsBackWhatItWrites_data()
    {
        QTest::addColumn<QLocale>("locale");
        const QList<QLocale> all = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Keeps the test from passing on a short or empty list of locales.
        QVERIFY(all.size() > 500);
        for (const QLocale& l : all)
            QTest::newRow(qPrintable(l.bcp47Name() + QLatin1Char(' ') + l.name())) << l;
    }

    void everyLocaleReadsBackWhatItWrites()
    {
        QFETCH(QLocale, locale);
        // None has more than 15 significant digits, the precision at which a decimal survives the
        // way into a double and back. That is why the loop can demand exact equality.
        const double values[] = {0.01, -0.01, 500.25, -500.25, 1234567.89, -1234567.89, 99999999999.99, -99999999999.99,
                                 0, 1e15, -1e15, 1e-7, -1.5e-7, 123456789.123457, -1.23456789012345e20};
        const QLocale saved;
        QLocale::setDefault(locale);
        // Failures are collected instead of checked in the loop: the default locale is then
        // restored in any case, and one run reports every bad text of the locale.
        QStringList wrong;
        for (double v : values) {
            const QString shown = floatToStr(v);
            QString plain = shown; // as typed, without the marks that steer the text's direction
            plain.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
            QLocale ql = locale;
            ql.setNumberOptions(QLocale::OmitGroupSeparator);
            // Three spellings of each value must read back: the program's own, the same without
            // direction marks, and Qt's with 15 digits, whose exponent may be written differently.
            for (const QString& text : {shown, plain, ql.toString(v, 'g', 15)}) {
                bool ok = false;
                const double back = strToFloat(text, &ok);
                if (!ok || back != v)
                    wrong << QStringLiteral("%1 -> \"%2\" -> %3").arg(v, 0, 'g', 17).arg(text).arg(back, 0, 'g', 17);
            }
        }
        for (const char* exact : {"-500.25", "500.25", "-99999999999.99", "0.01"}) {
            const QString shown = decimalToDisplay(QString::fromLatin1(exact));
            bool ok = false;
            const double back = strToFloat(shown, &ok);
            if (!ok || back != QByteArray(exact).toDouble())
                wrong << QStringLiteral("%1 -> \"%2\" -> %3").arg(QLatin1String(exact), shown).arg(back, 0, 'g', 17);
        }
        QLocale::setDefault(saved);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Pins where the plain form ends. 999999999999999, with 15 digits, is still plain and 1e15 is
    // not; 0.00001 is plain and 0.000001 becomes "1E-6". The exponent has a capital E, no plus
    // sign and no leading zeros.
    void generalFormatWritesExponentsAsAccountsDo_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const struct {
            const char* locale;
            double value;
            const char* text;
        } cases[] = {
            {"en_US", 1e15, "1E15"},
            {"en_US", -1e15, "-1E15"},
            {"en_US", 1.5e20, "1.5E20"},
            {"en_US", 1e-7, "1E-7"},
            {"en_US", -2.5e-9, "-2.5E-9"},
            {"en_US", 1.23456789012345e-10, "1.23456789012345E-10"},
            {"en_US", 999999999999999, "999999999999999"},
            {"en_US", 999999999999999.9, "1E15"}, // rounded to 15 digits first
            {"en_US", 1234567890123.45, "1234567890123.45"},
            {"en_US", 123456789.123457, "123456789.123457"},
            {"en_US", 0.00001, "0.00001"},
            {"en_US", 0.000001, "1E-6"},
            {"en_US", 0.0001234, "0.0001234"},
            {"de_DE", 1.5e-7, "1,5E-7"},
            {"de_DE", 2e16, "2E16"},
            {"zh_TW", -1e15, "-1E15"},
        };
        for (const auto& c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.locale)).arg(c.value, 0, 'g', 17)))
                << QString::fromLatin1(c.locale) << c.value << QString::fromUtf8(c.text);
    }

    void generalFormatWritesExponentsAsAccountsDo()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        double back = 0;
        bool ok = false;
        const QString shown = writtenAndReadIn(locale, value, &back, &ok);
        QCOMPARE(shown, text);
        QVERIFY(ok);
        // The text carries 15 digits, so the value rounded to 15 digits is expected:
        // 999999999999999.9 is written "1E15" and reads back as 1e15.
        QCOMPARE(back, QByteArray::number(value, 'g', 15).toDouble());
    }

    // Input may be freer than output: group separators, a small e, a plus sign, a plain hyphen
    // without direction marks, and ASCII digits in a locale that has its own.
    void typedNumbersRead_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped") << "en_US" << "1,234,567.89" << 1234567.89;
        QTest::newRow("grouped de") << "de_DE" << "1.234.567,89" << 1234567.89;
        QTest::newRow("lower-case exponent") << "en_US" << "1e15" << 1e15;
        QTest::newRow("exponent with plus") << "en_US" << "1E+15" << 1e15;
        QTest::newRow("plus sign") << "en_US" << "+12.5" << 12.5;
        QTest::newRow("hyphen in he_IL") << "he_IL" << "-500.25" << -500.25;
        QTest::newRow("ASCII digits in ar_EG") << "ar_EG" << QString::fromUtf8("-500٫25") << -500.25;
    }

    void typedNumbersRead()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, value);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        bool ok = false;
        const double back = strToFloat(text, &ok);
        // Restored before the checks, as either of them may leave the function.
        QLocale::setDefault(saved);
        QVERIFY(ok);
        QCOMPARE(back, value);
    }

    // A number must be read whole or not at all: "12 apples" may not give 12, nor "1E" give 1.
    void halfNumbersDoNotRead_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("sign only") << "en_US" << "-";
        QTest::newRow("exponent only") << "en_US" << "E5";
        QTest::newRow("no exponent digits") << "en_US" << "1E";
        QTest::newRow("two points") << "en_US" << "1.2.3";
        QTest::newRow("trailing text") << "en_US" << "12 apples";
        QTest::newRow("mark only") << "he_IL" << QString(QChar(0x200E));
    }

    void halfNumbersDoNotRead()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        // Preset to the opposite of what is expected, so an untouched flag fails the test.
        bool ok = true;
        const double back = strToFloat(text, &ok);
        QLocale::setDefault(saved);
        QVERIFY(!ok);
        QCOMPARE(back, 0.0);
    }
};

// The dataset is an item model but needs no window, so a QCoreApplication is enough. The moc file
// is included after the class because Q_OBJECT is used in a source file and the generated code
// needs the full definition.
FIXTURE_TEST_MAIN_WITH(QCoreApplication, TestDataSet)
#include "tst_dataset.moc"
