// The commissioning report laid out from plain data: every field of a
// reader's page, the site's summary line by line, a full table over pages
// with its header on each, A4, and the PDF and HTML written whole.
#include "report/sitereport.h"

#include "pdftext.h"

#include <QFile>
#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// The tests fill plain report data with Page, then check what the report code makes of it at two
// depths. Layout tests read the text of the document LayOut returns, or its page count and size.
// File tests let WriteReport write into a temporary folder and read the result back, a PDF through
// PdfText and HTML as UTF-8. The tests share no state, so they can run in any order.
report::ReaderPage Page(const QString &serial, int cardCount, const QString &line = QString())
{
    report::ReaderPage page;
    page.serial = serial;
    page.version = QStringLiteral("1.14");
    page.mode = 1;
    page.address = QStringLiteral("0A");
    page.speed = 57600;
    page.line = line;
    QList<report::ReportCard> cards;
    // Numbers and names follow the index, so a test can look for a given card: with 250 cards the
    // last is 700249, Фамилия249.
    for (int i = 0; i < cardCount; ++i)
        cards.append({quint64(700000 + i), QStringLiteral("Фамилия%1").arg(i), QStringLiteral("2101")});
    page.cards = cards;
    // Differs from reader to reader: OV0000A1 gives fp0000A1.
    page.fingerprint = QStringLiteral("fp") + serial.right(6);
    return page;
}

// Plain text drops the formatting, so tests that use this check wording and order, not looks.
QString Text(const report::SiteReport &site)
{
    return report::LayOut(site)->toPlainText();
}

} // namespace

class tst_SiteReport : public QObject
{
    Q_OBJECT
private slots:
    void pageHoldsEveryField();
    void emptyFieldsShowNothing();
    void summaryGoesLineByLine();
    void fullTableFlowsOverA4Pages();
    void formatByExtension_data();
    void formatByExtension();
    void writtenAsPdfAndHtml_data();
    void writtenAsPdfAndHtml();
};

void tst_SiteReport::pageHoldsEveryField()
{
    report::ReaderPage page = Page(QStringLiteral("OV000123"), 0);
    page.name = QStringLiteral("Вход 1, турникет");
    page.place = QStringLiteral("Корпус Б, первый этаж");
    // The third label is left empty on purpose: that output must show as "Выход 3" beside three
    // labelled ones.
    page.outputLabels = {QStringLiteral("Замок"), QStringLiteral("Сирена"), QString(), QStringLiteral("Табло")};
    page.speed = 19200;
    page.address = QStringLiteral("F7");
    page.mode = 0;
    // 4294967296 is 2 to the power of 32, one more than 32 bits hold; a number cut to 32 bits on
    // its way to the page would come out as 0.
    page.cards = QList<report::ReportCard>{{4294967296ULL, QStringLiteral("Иванов"), QStringLiteral("0001")},
                                           {77, QStringLiteral("Петрова"), QStringLiteral("2000")}};
    page.fingerprint = QStringLiteral("3fa2c01b");
    // The fingerprint here equals the page's own, yet "не совпало" is expected: the report must go
    // by the stored result, not compare the two fingerprints itself.
    page.lastVerify = verifies::VerifyRecord{QDateTime(QDate(2027, 1, 1), QTime(10, 37), Qt::UTC), false,
                                             QStringLiteral("3fa2c01b")};
    const QString text = Text({QDateTime::currentDateTime(), {page}});

    // The check's time is stored in UTC and shown in local time. The expected text is converted
    // the same way, so the test holds in any time zone.
    for (const QString &field : {QStringLiteral("Вход 1, турникет"), QStringLiteral("Корпус Б, первый этаж"),
                                 QStringLiteral("OV000123"), QStringLiteral("1.14"), QStringLiteral("выдавать все карты"),
                                 QStringLiteral("F7"), QStringLiteral("19200 бит/с"), QStringLiteral("3fa2c01b"),
                                 QStringLiteral("4294967296"), QStringLiteral("Иванов"), QStringLiteral("77"),
                                 QStringLiteral("Петрова"), QStringLiteral("Замок"), QStringLiteral("Сирена"),
                                 QStringLiteral("Выход 3"), QStringLiteral("Табло"), QStringLiteral("импульс"),
                                 QStringLiteral("удерживать"), QStringLiteral("не совпало"),
                                 QDateTime(QDate(2027, 1, 1), QTime(10, 37), Qt::UTC)
                                     .toLocalTime()
                                     .toString(QStringLiteral("dd.MM.yyyy HH:mm"))})
        QVERIFY2(text.contains(field), qPrintable(field));
    // A label given takes the place of the output's number.
    QVERIFY(!text.contains(QStringLiteral("Выход 1")));
    QVERIFY(text.contains(QStringLiteral("Карт в таблице")));
}

void tst_SiteReport::emptyFieldsShowNothing()
{
    report::ReaderPage page = Page(QStringLiteral("OV000124"), 1);
    // Page fills in version and speed, so they are cleared to get a reader that gave neither; "нет
    // ответа" is looked for below.
    page.version.reset();
    page.speed.reset();
    const QString text = Text({QDateTime::currentDateTime(), {page}});
    // No name, place or labels: neither their captions nor a placeholder.
    QVERIFY(!text.contains(QStringLiteral("Имя")));
    QVERIFY(!text.contains(QStringLiteral("Место")));
    // With no name to show, the serial still tells which reader the page is about.
    QVERIFY(text.contains(QStringLiteral("Считыватель OV000124")));
    for (int output = 1; output <= 4; ++output)
        QVERIFY(text.contains(QStringLiteral("Выход %1").arg(output)));
    // Page sets no last check, and that is stated in words rather than left out.
    QVERIFY(text.contains(QStringLiteral("не проверялся")));
    QVERIFY(text.contains(QStringLiteral("нет ответа")));

    // A table that was not read says why, and no fingerprint is made up.
    page.cards.reset();
    // An unset card list means the table was not read; a list without cards is a table that was
    // read and is empty.
    page.tableFailure = QStringLiteral("считыватель не прислал таблицу карт");
    const QString unread = Text({QDateTime::currentDateTime(), {page}});
    QVERIFY(unread.contains(QStringLiteral("считыватель не прислал таблицу карт")));
    // The page still carries fp000124, so the report has to hold it back because the cards are
    // missing, not for want of a value.
    QVERIFY(!unread.contains(page.fingerprint));
}

void tst_SiteReport::summaryGoesLineByLine()
{
    // When no reader has a line, the summary is one group, "Все считыватели", with no line
    // captions.
    const QList<report::ReaderPage> noLine{Page(QStringLiteral("OV0000A1"), 1), Page(QStringLiteral("OV0000A2"), 1)};
    const QString one = Text({QDateTime::currentDateTime(), noLine});
    QVERIFY(one.contains(QStringLiteral("Сводка объекта")));
    QVERIFY(one.contains(QStringLiteral("Все считыватели")));
    QVERIFY(!one.contains(QStringLiteral("Линия RS485")));

    report::ReaderPage b = Page(QStringLiteral("OV0000B1"), 1, QStringLiteral("2"));
    b.address = QStringLiteral("11");
    b.speed = 9600;
    const QList<report::ReaderPage> lines{Page(QStringLiteral("OV0000A1"), 1, QStringLiteral("1")), b,
                                          Page(QStringLiteral("OV0000A2"), 1, QStringLiteral("1")),
                                          Page(QStringLiteral("OV0000C1"), 1)};
    const std::unique_ptr<QTextDocument> document = report::LayOut({QDateTime::currentDateTime(), lines});
    const QString text = document->toPlainText();
    // The readers' own pages come first and hold the same serials. Cutting at the last title keeps
    // the searches inside the summary.
    const QString summary = text.mid(text.lastIndexOf(QStringLiteral("Сводка объекта")));
    const qsizetype line1 = summary.indexOf(QStringLiteral("Линия RS485 1"));
    const qsizetype line2 = summary.indexOf(QStringLiteral("Линия RS485 2"));
    const qsizetype none = summary.indexOf(QStringLiteral("Линия RS485 не указана"));
    // indexOf gives -1 for a missing caption. With the first at 0 or more and each later one
    // greater, all three must be there, and the readers without a line come last.
    QVERIFY(line1 >= 0 && line2 > line1 && none > line2);
    // Line 1 holds both of its readers, the second after the other line's
    // reader in the list: grouped, not in list order.
    QVERIFY(summary.indexOf(QStringLiteral("OV0000A2")) < line2);
    QVERIFY(summary.indexOf(QStringLiteral("OV0000B1")) > line2);
    QVERIFY(summary.mid(line2, none - line2).contains(QStringLiteral("9600 бит/с")));
    QVERIFY(summary.mid(line2, none - line2).contains(QStringLiteral("11")));
    QVERIFY(summary.mid(none).contains(QStringLiteral("OV0000C1")));
    // A page per reader, then the summary's.
    QCOMPARE(document->pageCount(), lines.size() + 1);
}

void tst_SiteReport::fullTableFlowsOverA4Pages()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const report::SiteReport site{QDateTime::currentDateTime(), {Page(QStringLiteral("OV000250"), 250)}};
    const std::unique_ptr<QTextDocument> document = report::LayOut(site);
    QCOMPARE(document->pageSize(), QPageSize(QPageSize::A4).sizePixels(96));
    // One page is the summary's, so more than two means the table crosses at least one page break.
    QVERIFY2(document->pageCount() > 2, qPrintable(QString::number(document->pageCount())));

    const QString path = folder.filePath(QStringLiteral("r.pdf"));
    QCOMPARE(report::WriteReport(site, path), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A4 in points, every page.
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    // Whole numbers may be written with or without zero decimals, 595 or 595.000; both count.
    const QRegularExpression a4(QStringLiteral("/MediaBox \\[0 0 595(\\.0+)? 842(\\.0+)?\\]"));
    int a4Pages = 0;
    // Latin-1 turns each byte into one character, so the binary parts of the PDF do not upset the
    // search.
    for (QRegularExpressionMatchIterator i = a4.globalMatch(QString::fromLatin1(bytes)); i.hasNext(); i.next())
        ++a4Pages;
    QCOMPARE(a4Pages, document->pageCount());
    int pages = 0;
    const QString text = PdfText(path, &pages);
    // WriteReport gets the data, not this document, so its page breaks have to agree with those of
    // LayOut.
    QCOMPARE(pages, document->pageCount());
    // The table's header on every page it runs onto: all but the summary's.
    QCOMPARE(text.count(QStringLiteral("Номер карты")), pages - 1);
    // The first and the last card: rows lost at either end of the table would show here.
    QVERIFY(text.contains(QStringLiteral("Фамилия0")));
    QVERIFY(text.contains(QStringLiteral("Фамилия249")));
    QVERIFY(text.contains(QStringLiteral("700249")));
}

void tst_SiteReport::formatByExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format"); // -1: none
    QTest::newRow("pdf") << "site.pdf" << int(report::ReportFormat::Pdf);
    // The extension counts in any case, and the folder in front does not matter.
    QTest::newRow("PDF") << "/tmp/Site.PDF" << int(report::ReportFormat::Pdf);
    QTest::newRow("html") << "site.html" << int(report::ReportFormat::Html);
    QTest::newRow("htm") << "site.htm" << int(report::ReportFormat::Html);
    QTest::newRow("txt") << "site.txt" << -1;
    // Only what follows the last dot decides, so a "pdf" further left does not count.
    QTest::newRow("pdf, then more") << "site.pdf.bak" << -1;
    QTest::newRow("no extension") << "site" << -1;
    QTest::newRow("standard output") << "-" << -1;
}

void tst_SiteReport::formatByExtension()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    const std::optional<report::ReportFormat> found = report::FormatOfPath(path);
    QCOMPARE(found ? int(*found) : -1, format);
}

void tst_SiteReport::writtenAsPdfAndHtml_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pdf") << "site.pdf";
    QTest::newRow("html") << "site.html";
}

void tst_SiteReport::writtenAsPdfAndHtml()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    // Cards are numbered from 0 on each page, so Фамилия4 exists only in the second table: the
    // first ends at Фамилия2.
    const report::SiteReport site{QDateTime::currentDateTime(),
                                  {Page(QStringLiteral("OV0000A1"), 3), Page(QStringLiteral("OV0000A2"), 5)}};
    // No format is passed, so the extension in the path has to choose it; nullopt means the report
    // was written.
    QCOMPARE(report::WriteReport(site, path), std::nullopt);
    QString text;
    if (name.endsWith(QLatin1String(".pdf"))) {
        text = PdfText(path);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        QVERIFY(html.contains("<html"));
        // The names are Cyrillic, so the file has to name its encoding for a browser to show them.
        QVERIFY(html.contains("utf-8"));
        text = QString::fromUtf8(html);
    }
    for (const QString &field : {QStringLiteral("OV0000A1"), QStringLiteral("fp0000A1"), QStringLiteral("OV0000A2"),
                                 QStringLiteral("fp0000A2"), QStringLiteral("Фамилия4"), QStringLiteral("Сводка объекта")})
        QVERIFY2(text.contains(field), qPrintable(field));

    // Nowhere to write: the reason, and no file.
    const QString nowhere = folder.filePath(QStringLiteral("missing/") + name);
    // The folder "missing" was never made. WriteReport must report that rather than return
    // nullopt.
    QVERIFY(report::WriteReport(site, nowhere).has_value());
    QVERIFY(!QFile::exists(nowhere));
}

// Laying out text needs fonts and so a GUI application, which the guiless main would not set up.
QTEST_MAIN(tst_SiteReport)
#include "tst_sitereport.moc"
