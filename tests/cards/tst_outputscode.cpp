/*
 * Checks by table three functions on four-digit output codes: text is made into a code, a code is
 * packed into a word and a word is unpacked. Qt Test runs each _data slot first and then the slot
 * of the same name once per row, so column names and types must agree with QFETCH. Packing gives
 * each digit three bits, the first digit the highest. The round trip holds for digits 0 to 2; rows
 * with other input are checked in one direction.
 */
#include "cards/outputscode.h"

#include <QTest>

using namespace cards;

class tst_OutputsCode : public QObject
{
    Q_OBJECT

private slots:
    void normalise_data();
    void normalise();
    void packUnpackInverse_data();
    void packUnpackInverse();
    void pack_data();
    void pack();
    void unpack_data();
    void unpack();
};

void tst_OutputsCode::normalise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("ceiling");
    QTest::addColumn<QString>("code");

    QTest::newRow("12") << "12" << AnyFourDigitCeiling << "0012";
    QTest::newRow("2300 cleaned by digit") << "2300" << AnyFourDigitCeiling << "2000";
    QTest::newRow("3") << "3" << AnyFourDigitCeiling << "0000";
    QTest::newRow("9999") << "9999" << AnyFourDigitCeiling << "0000";
    QTest::newRow("1234") << "1234" << AnyFourDigitCeiling << "1200";
    QTest::newRow("minus one") << "-1" << AnyFourDigitCeiling << "0000";
    QTest::newRow("abc") << "abc" << AnyFourDigitCeiling << "0000";
    QTest::newRow("12345 above ceiling") << "12345" << AnyFourDigitCeiling << "0000";
    QTest::newRow("empty") << "" << AnyFourDigitCeiling << "0000";
    QTest::newRow("1 then blank") << "1 " << AnyFourDigitCeiling << "0000";
    QTest::newRow("blanks then 21") << "  21" << AnyFourDigitCeiling << "0021";
    // Read as hexadecimal this is 16, so the digits are 0016, and the 6, above 2, becomes 0.
    QTest::newRow("hex 0x10") << "0x10" << AnyFourDigitCeiling << "0010";
    QTest::newRow("2222 valid") << "2222" << LargestValidOutputsCode << "2222";
    // A value above the ceiling gives 0000 whole. Under the higher ceiling only the digits at
    // fault are cleared, as 2300 gives 2000.
    QTest::newRow("2223 whole") << "2223" << LargestValidOutputsCode << "0000";
    QTest::newRow("2300 whole") << "2300" << LargestValidOutputsCode << "0000";
    QTest::newRow("1234 under 2222") << "1234" << LargestValidOutputsCode << "1200";
    QTest::newRow("0120") << "0120" << LargestValidOutputsCode << "0120";
}

void tst_OutputsCode::normalise()
{
    QFETCH(QString, text);
    QFETCH(quint32, ceiling);
    QFETCH(QString, code);
    QCOMPARE(NormaliseOutputsCode(text, ceiling), code);
}

void tst_OutputsCode::packUnpackInverse_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<quint32>("word");

    QTest::newRow("0000") << "0000" << 0u;
    QTest::newRow("0001") << "0001" << 1u;
    QTest::newRow("0010") << "0010" << 8u;
    QTest::newRow("0100") << "0100" << 64u;
    QTest::newRow("1000") << "1000" << 512u;
    QTest::newRow("2101") << "2101" << 1089u;
    QTest::newRow("2222") << "2222" << 1170u;
    QTest::newRow("1212") << "1212" << 650u;
}

void tst_OutputsCode::packUnpackInverse()
{
    QFETCH(QString, code);
    QFETCH(quint32, word);
    QCOMPARE(PackOutputsCode(code), word);
    QCOMPARE(UnpackOutputsCode(word), code);
}

void tst_OutputsCode::pack_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<quint32>("word");

    QTest::newRow("digit above 2 counts as 0") << "3901" << 1u;
    QTest::newRow("non-digit counts as 0") << "a2b1" << 129u;
    // The one digit takes the first place, 2 * 512 = 1024; missing digits count as 0.
    QTest::newRow("short code") << "2" << 1024u;
}

void tst_OutputsCode::pack()
{
    QFETCH(QString, code);
    QFETCH(quint32, word);
    QCOMPARE(PackOutputsCode(code), word);
}

void tst_OutputsCode::unpack_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("code");

    // 9999 is octal 23417: the low twelve bits hold 3, 4, 1 and 7, and only the 1 is kept.
    QTest::newRow("9999") << 9999u << "0010";
    // Octal 23420 would give 0020 by its digits, but a word above 9999 gives 0000.
    QTest::newRow("10000 above 9999") << 10000u << "0000";
    QTest::newRow("bit 12 ignored") << 5266u << "2222";
    QTest::newRow("groups of 7 become 0") << 07777u << "0000";
    QTest::newRow("group of 3 becomes 0") << 03u << "0000";
    QTest::newRow("all bits set") << 0xFFFFFFFFu << "0000";
}

void tst_OutputsCode::unpack()
{
    QFETCH(quint32, word);
    QFETCH(QString, code);
    QCOMPARE(UnpackOutputsCode(word), code);
}

QTEST_APPLESS_MAIN(tst_OutputsCode)
#include "tst_outputscode.moc"
