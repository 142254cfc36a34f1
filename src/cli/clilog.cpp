#include "cli/clilog.h"
#include "cli/clitext.h"

#include "cli/console.h"
#include "platform/showntext.h"

#include <QCoreApplication>

namespace cli {

namespace {

// The card table write logs one black line starting so before each block,
// in the language of the run.
// (The card transfer's own text, looked up in its translation; not one of ours.)
const char WriteBlockLine[] = "Ждите ... %1 ";
QString WriteBlockLinePrefix()
{
    return QCoreApplication::translate("CardTransfer", WriteBlockLine).section(QLatin1String("%1"), 0, 0);
}
// Writes of up to this many blocks end too soon for a progress line to help.
constexpr int ProgressMinBlocks = 4;

} // namespace

CliLog::CliLog(QString readerSerial, bool verbose) : m_serial(std::move(readerSerial)), m_verbose(verbose)
{
}

void CliLog::ColorLog(const QString &text, int colour)
{
    // Log lines are single lines; what came from the reader is escaped whole.
    const QString line = ShownText(m_serial + QStringLiteral(": ") + text.trimmed());
    if (colour == LogColour::Red) {
        m_errors << text;
        console::Err(line);
        return;
    }
    if (m_verbose) {
        console::Err(line);
        return;
    }
    if (m_writeBlocks > ProgressMinBlocks && text.startsWith(WriteBlockLinePrefix())) {
        ++m_blocksStarted;
        console::Progress(ReaderCli::tr("%1: writing block %2 of %3")
                              .arg(m_serial)
                              .arg(m_blocksStarted)
                              .arg(m_writeBlocks));
    }
}

void CliLog::ExpectWriteBlocks(int blocks)
{
    m_writeBlocks = blocks;
    m_blocksStarted = 0;
}

void CliLog::EndWrite()
{
    m_writeBlocks = 0;
    console::EndProgress();
}

} // namespace cli
