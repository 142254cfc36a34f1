// Text from outside shown without the control characters a terminal or a
// text widget would act on, and every other character kept as it is.
#include "platform/showntext.h"

#include <QTest>

class tst_ShownText : public QObject
{
    Q_OBJECT
private slots:
    void shownBytes_data();
    void shownBytes();
    void shownTextKeepsLineFeedsOnlyWhenAsked();
};

void tst_ShownText::shownBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain ASCII and Cyrillic stay") << QByteArray("OV000123 Иванов") << QStringLiteral("OV000123 Иванов");
    QTest::newRow("terminal title and colour") << QByteArray("\x1b]2;PWNED\x07\x1b[1;31mX")
                                               << QStringLiteral("\\x1b]2;PWNED\\x07\\x1b[1;31mX");
    // The length is given because the literal holds a NUL: read as a C string it would end after
    // the a, and the other nine bytes would go untested.
    QTest::newRow("NUL, tab, CR, LF, DEL") << QByteArray("a\0b\tc\rd\ne\x7f", 10)
                                          << QStringLiteral("a\\x00b\\x09c\\x0dd\\x0ae\\x7f");
    QTest::newRow("C1 controls, as UTF-8") << QByteArray("x\xc2\x85y\xc2\x9b") << QStringLiteral("x\\u0085y\\u009b");
    // The literals are split because a hex escape takes in every hex digit that follows: \xae and
    // b in one literal would be read as \xaeb.
    QTest::newRow("bidi override, isolate and mark")
        << QByteArray("a\xe2\x80\xae" "b\xe2\x81\xa6" "c\xe2\x80\x8f") << QStringLiteral("a\\u202eb\\u2066c\\u200f");
    QTest::newRow("stray and cut bytes") << QByteArray("a\xff" "b\xc3") << QStringLiteral("a\\xffb\\xc3");
    QTest::newRow("overlong slash and a surrogate") << QByteArray("\xc0\xaf\xed\xa0\x80")
                                                  << QStringLiteral("\\xc0\\xaf\\xed\\xa0\\x80");
    QTest::newRow("four-byte character stays") << QByteArray("\xf0\x9f\x94\x91") << QString::fromUtf8("\xf0\x9f\x94\x91");
    // This input already reads like an escape and is left alone, which is what makes the second
    // pass in shownBytes() change nothing.
    QTest::newRow("a backslash stays") << QByteArray("C:\\x1b") << QStringLiteral("C:\\x1b");
}

void tst_ShownText::shownBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShownBytes(bytes), shown);
    // What was shown shows as it is: escaping twice changes nothing.
    QCOMPARE(ShownText(shown), shown);
    QVERIFY(!NeedsEscaping(shown));
}

void tst_ShownText::shownTextKeepsLineFeedsOnlyWhenAsked()
{
    const QString text = QStringLiteral("first\nsecond\x1b[2J");
    QCOMPARE(ShownText(text), QStringLiteral("first\\x0asecond\\x1b[2J"));
    QCOMPARE(ShownText(text, LineBreaks::Kept), QStringLiteral("first\nsecond\\x1b[2J"));
    // Kept spares the line feed and nothing else: U+0085, also a line break in Unicode, is still
    // escaped.
    QCOMPARE(ShownText(QStringLiteral("a\u202eb\u0085"), LineBreaks::Kept), QStringLiteral("a\\u202eb\\u0085"));
}

QTEST_GUILESS_MAIN(tst_ShownText)
#include "tst_showntext.moc"
