// The commissioning report of a site of full readers (250 cards each):
//  1. laid out from plain data and written as a PDF, in this process;
//  2. reader-cli report --all against as many emulated readers, whole.
// Prints the times and the pages of each.
#include "benchusage.h"
#include "emulatorprocess.h"
#include "report/sitereport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char Usage[] = "Usage: bench-report [READERS]\n"
                     "  The report of READERS readers (32 when not given) of 250 cards each: laid out and\n"
                     "  written as a PDF from plain data, then made by reader-cli report --all against as\n"
                     "  many emulated readers. Prints milliseconds and pages.\n";

constexpr int Cards = 250;

// Counts the page objects in the raw text of a PDF. A file that cannot be opened counts as 0
// pages, so a report that was never written shows up as 0 in the printed line.
int PdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The \b keeps the page tree node "/Type /Pages" out of the count: between "Page" and "s"
    // there is no word boundary.
    static const QRegularExpression page(QStringLiteral("/Type /Page\\b"));
    int pages = 0;
    // Latin-1 turns each byte into one character, so the binary streams in the PDF cannot upset
    // the search.
    for (auto i = page.globalMatch(QString::fromLatin1(file.readAll())); i.hasNext(); i.next())
        ++pages;
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> operands = bench::Operands(argc, argv, "bench-report", Usage, 1);
    // Text without a leading number, such as "abc", gives 0 here and so ends in the usage message
    // below.
    const int readers = operands.empty() ? 32 : std::atoi(operands.front().c_str());
    if (readers <= 0) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Has to be set before the application object is built, as Qt picks its platform plugin there;
    // with it no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;

    report::SiteReport site{QDateTime::currentDateTime(), {}};
    for (int r = 0; r < readers; ++r) {
        report::ReaderPage page;
        // Reader 7 becomes OVB00007. The emulators of the second half get their serials by the
        // same pattern.
        page.serial = QStringLiteral("OVB%1").arg(r, 5, 10, QLatin1Char('0'));
        page.version = QStringLiteral("1.14");
        page.mode = 1;
        page.address = QString::asprintf("%02X", r + 1);
        page.speed = 57600;
        QList<report::ReportCard> cards;
        // Card numbers of two readers never overlap: reader 1 holds 1001000 to 1001249, reader 2
        // starts at 1002000.
        for (int c = 0; c < Cards; ++c)
            cards.append({quint64(1000000 + r * 1000 + c), QStringLiteral("Фамилия Имя %1").arg(c), QStringLiteral("2101")});
        page.cards = cards;
        page.fingerprint = QStringLiteral("%1").arg(r, 8, 16, QLatin1Char('0'));
        site.readers.append(page);
    }
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QTextDocument> document = report::LayOut(site);
    // Asked for before the time is taken, so that layout which QTextDocument put off until needed
    // is counted too.
    const int pages = document->pageCount();
    const qint64 layOutMs = timer.elapsed();
    const QString plainPdf = folder.filePath(QStringLiteral("plain.pdf"));
    timer.restart();
    report::WriteDocument(*document, report::ReportFormat::Pdf, plainPdf);
    const qint64 pdfMs = timer.elapsed();
    std::printf("plain data, %d readers x %d cards: laid out in %lld ms (%d pages), PDF written in %lld ms (%d pages, %lld bytes)\n",
                readers, Cards, static_cast<long long>(layOutMs), pages, static_cast<long long>(pdfMs),
                PdfPages(plainPdf), static_cast<long long>(QFile(plainPdf).size()));
    // Shows the first result before the long second half, even when the output goes to a pipe.
    std::fflush(stdout);

    // Child processes copy the environment when they start, so both variables must be set before
    // the first emulator and reader-cli.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    std::vector<std::unique_ptr<EmulatorProcess>> emulators;
    for (int r = 0; r < readers; ++r) {
        const QString state = folder.filePath(QStringLiteral("state%1.txt").arg(r));
        QFile file(state);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("mode=1\naddress=" + QByteArray::number(r + 1, 16) + "\nspeed=57600\n");
        for (int c = 0; c < Cards; ++c)
            file.write("card=" + QByteArray::number(1000000 + r * 1000 + c) + ",1089\n");
        // Writes out the buffered lines, so the emulator started next finds the whole state file.
        file.close();
        emulators.push_back(std::make_unique<EmulatorProcess>());
        if (!emulators.back()->start({"--serial", QStringLiteral("OVB%1").arg(r, 5, 10, QLatin1Char('0')), "--state", state})) {
            std::fprintf(stderr, "bench-report: emulator %d did not start\n", r);
            return 1;
        }
    }
    const QString cliPdf = folder.filePath(QStringLiteral("cli.pdf"));
    QProcess cli;
    // Restarted only once all emulators are up: their start is not counted, that of reader-cli is.
    timer.restart();
    cli.start(QStringLiteral(READER_CLI_PATH), {"report", "--all", "-o", cliPdf});
    // Ten minutes, because QProcess would otherwise stop waiting after 30 seconds.
    cli.waitForFinished(600000);
    const qint64 cliMs = timer.elapsed();
    std::printf("reader-cli report --all, %d emulated readers x %d cards: %lld ms, exit %d, %d pages\n", readers, Cards,
                static_cast<long long>(cliMs), cli.exitCode(), PdfPages(cliPdf));
    return cli.exitCode();
}
