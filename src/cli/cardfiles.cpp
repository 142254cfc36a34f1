#include "cardfiles.h"

#include "cards/cardlistformat.h"
#include "clifailure.h"
#include "console.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace cli {

namespace {

// More than a full table of any of the formats needs, so that a wrong file
// given by mistake cannot fill the memory.
constexpr qint64 MaxCardFileBytes = 16 * 1024 * 1024;

QString Shown(const QString &path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
}

QByteArray ReadAll(const QString &path)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw CliFailure{ExitUsage, QStringLiteral("cannot read %1: %2").arg(Shown(path), file.errorString())};
    const QByteArray bytes = file.read(MaxCardFileBytes + 1);
    if (bytes.size() > MaxCardFileBytes)
        throw CliFailure{ExitUsage, QStringLiteral("%1 is too large for a card file").arg(Shown(path))};
    if (file.error() != QFileDevice::NoError)
        throw CliFailure{ExitUsage, QStringLiteral("cannot read %1: %2").arg(Shown(path), file.errorString())};
    return bytes;
}

} // namespace

QList<cards::CardRow> ReadCardFile(const QString &path)
{
    const QByteArray bytes = ReadAll(path);
    QList<cards::CardRow> rows = cards::ParseCardList(bytes).rows;
    if (rows.size() > cards::MaxCards) {
        throw CliFailure{ExitUsage, QStringLiteral("%1 holds more than %2 cards, more than a reader takes")
                                        .arg(Shown(path))
                                        .arg(cards::MaxCards)};
    }
    if (rows.isEmpty())
        throw CliFailure{ExitUsage, QStringLiteral("%1 holds no card").arg(Shown(path))};
    return rows;
}

void WriteOutput(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || path == QLatin1String("-")) {
        console::OutBytes(bytes);
        if (!console::OutFlushed())
            throw CliFailure{ExitUsage, QStringLiteral("cannot write to standard output")};
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw CliFailure{ExitUsage, QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

QList<cards::CardRow> EntryRowsOf(const cards::CardTableModel &table)
{
    QList<cards::CardRow> rows;
    for (int row = 0; row < table.entryCount(); ++row)
        rows.append(table.row(row));
    return rows;
}

} // namespace cli
