#pragma once

#include "platform/logsink.h"

#include <QString>
#include <QStringList>

namespace cli {

// Where the shared reader modules report, on the command line. Their red
// lines are errors: each goes to standard error at once, with the reader it
// concerns. Their black lines narrate progress; they are shown only when
// asked for (--verbose), except the block lines of a card table write,
// which drive the progress line.
class CliLog final : public LogSink
{
public:
    CliLog(QString readerSerial, bool verbose);

    void ColorLog(const QString &text, int colour) override;

    // The blocks of the write about to start, for the progress line; a
    // write of no more than a few blocks shows none.
    void ExpectWriteBlocks(int blocks);
    void EndWrite();

    bool HadErrors() const { return !m_errors.isEmpty(); }
    const QStringList &Errors() const { return m_errors; }

private:
    QString m_serial;
    bool m_verbose;
    int m_writeBlocks = 0;
    int m_blocksStarted = 0;
    QStringList m_errors;
};

} // namespace cli
