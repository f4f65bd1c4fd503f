// The driver's character-set conversions, alone: the C library's iconv on Linux, the system's code
// pages (MultiByteToWideChar and its reverse) on Windows. Both must give the same text.
#include <QTest>

#include "fbdriver/FbCodec.h"

namespace {

// Character-set numbers as FbCodec::create() takes them; the UTF-8 rows use FbCodec::Utf8.
constexpr int kBig5 = 56;
constexpr int kWin1252 = 53;

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

// QTest runs each test slot once per row of the _data slot of the same name; the round trip has no
// rows and runs once.
class TestFbCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesToText_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("big5") << kBig5 << QByteArray::fromHex("b77cad70aceca5d8") << text(u"會計科目");
        // F9D6 and F9D7 lie past the characters of standard Big5; code page 950 adds them.
        QTest::newRow("big5, code page 950's own") << kBig5 << QByteArray::fromHex("f9d6f9d7") << text(u"碁銹");
        // Trail bytes that are a backslash in ASCII.
        QTest::newRow("big5, backslash trail bytes") << kBig5 << QByteArray::fromHex("b35ca55cbb5c") << text(u"許功蓋");
        QTest::newRow("big5 with ascii") << kBig5 << QByteArray::fromHex("343130312061b9f0") << text(u"4101 a屢");
        // FF is no lead byte. It alone becomes U+FFFD and decoding resumes at the next byte, so
        // A5D8 is still read as one pair.
        QTest::newRow("big5, a byte of no character") << kBig5 << QByteArray::fromHex("b77cffa5d8") << text(u"會\uFFFD目");
        // The last B7 is a lead byte without its trail byte: one U+FFFD, not silence.
        QTest::newRow("big5, cut short") << kBig5 << QByteArray::fromHex("b77cb7") << text(u"會\uFFFD");
        QTest::newRow("win1252") << kWin1252 << QByteArray::fromHex("436166e92080") << text(u"Café €");
        // Three bytes, then four: the emoji takes two UTF-16 units, so the result has a size of 3.
        QTest::newRow("utf8") << int(FbCodec::Utf8) << QByteArray::fromHex("e7a791f09f9880") << text(u"科😀");
        QTest::newRow("utf8, a byte of no character") << int(FbCodec::Utf8) << QByteArray::fromHex("41ff42") << text(u"A\uFFFDB");
        QTest::newRow("empty") << kBig5 << QByteArray() << QString();
    }

    void bytesToText()
    {
        QFETCH(int, charset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const auto codec = FbCodec::create(charset);
        QVERIFY(codec);
        QCOMPARE(codec->toUnicode(bytes.constData(), bytes.size()), expected);
    }

    void textToBytes_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("big5") << kBig5 << text(u"會計科目") << QByteArray::fromHex("b77cad70aceca5d8");
        QTest::newRow("big5, backslash trail bytes") << kBig5 << text(u"許功蓋") << QByteArray::fromHex("b35ca55cbb5c");
        QTest::newRow("big5, code page 950's own") << kBig5 << text(u"碁") << QByteArray::fromHex("f9d6");
        // The server gets one '?' for a character the set does not have, a pair of UTF-16 units too.
        QTest::newRow("big5, no such character") << kBig5 << text(u"A😀B") << QByteArray("A?B");
        // A high surrogate followed by a letter: the lone half becomes '?' and the letter must
        // survive.
        QTest::newRow("big5, half a pair") << kBig5 << QString(QChar(0xD83D)) + QLatin1Char('B') << QByteArray("?B");
        QTest::newRow("win1252") << kWin1252 << text(u"Café €") << QByteArray::fromHex("436166e92080");
        QTest::newRow("win1252, no such character") << kWin1252 << text(u"Ω1") << QByteArray("?1");
        QTest::newRow("utf8") << int(FbCodec::Utf8) << text(u"科😀") << QByteArray::fromHex("e7a791f09f9880");
        QTest::newRow("empty") << kWin1252 << QString() << QByteArray();
    }

    void textToBytes()
    {
        QFETCH(int, charset);
        QFETCH(QString, input);
        QFETCH(QByteArray, expected);
        const auto codec = FbCodec::create(charset);
        QVERIFY(codec);
        QCOMPARE(codec->fromUnicode(input).toHex(), expected.toHex());
    }

    void roundTripsEveryBig5Character()
    {
        // Every two-byte code of the set that names a character comes back as the same bytes.
        const auto codec = FbCodec::create(kBig5);
        QVERIFY(codec);
        int characters = 0;
        // Per lead byte five trail bytes are tried: both ends of the ranges 40-7E and A1-FE, and
        // 5C, the backslash. That makes 89 x 5 = 445 codes.
        for (int lead = 0xA1; lead <= 0xF9; ++lead) {
            for (int trail : {0x40, 0x5C, 0x7E, 0xA1, 0xFE}) {
                const char bytes[2] = {char(lead), char(trail)};
                const QString t = codec->toUnicode(bytes, 2);
                // Codes without a character are passed over: they decode to U+FFFD or to more than
                // one unit.
                if (t == QString(QChar(0xFFFD)) || t.size() != 1)
                    continue;
                ++characters;
                QCOMPARE(codec->fromUnicode(t).toHex(), QByteArray(bytes, 2).toHex());
            }
        }
        // Without this count the test would also pass if the decoder refused every code.
        QVERIFY2(characters > 300, qPrintable(QString::number(characters)));
    }
};

QTEST_GUILESS_MAIN(TestFbCodec)
#include "tst_fbcodec.moc"
