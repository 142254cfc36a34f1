/*
 * Saves the card table to a list file and loads it back, returning failures as finished texts in
 * the result instead of logging them. A save formats all entries in memory and writes them through
 * QSaveFile, which replaces the target only at commit(), so an earlier error leaves the old file
 * in place. A load passes its open, read, length and encoding checks before it hands rows to the
 * table. Windows-1251 support is required for every save, but for a load only when the data is not
 * UTF-8.
 */
#include "cards/cardlistfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cards {

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString writeError(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл %1: %2").arg(shownPath(path), reason);
}

QString readError(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось прочитать файл %1: %2").arg(shownPath(path), reason);
}

QString createError(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось создать файл %1: %2").arg(shownPath(path), reason);
}

QString noWindows1251Reason()
{
    return QStringLiteral("кодировка windows-1251 недоступна");
}

// Creates an empty file where none exists. A file that appears meanwhile is
// left alone, since the load that follows reads it.
bool createEmptyFile(const QString &path, QString *reason)
{
    QFile file(path);
    // NewOnly makes the open fail on an existing file, so its content cannot be truncated here;
    // the second test then counts that failure as success.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(path))
        return true;
    *reason = file.errorString();
    return false;
}

} // namespace

QString CardListFileName()
{
    return QStringLiteral("CardList.txt");
}

QString DefaultCardListPath(const QString &folder)
{
    // Both "cards" and "cards/" give "cards/CardList.txt"; an empty folder gives the bare name,
    // which is relative to the current directory.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + CardListFileName();
    return folder + u'/' + CardListFileName();
}

QString CardListWrittenText()
{
    return QStringLiteral("Запись списка в файл");
}

QString CardListReadText()
{
    return QStringLiteral("Чтение списка из файла");
}

CardListWriteResult WriteCardListFile(const QString &path, const CardTableModel &table)
{
    CardListWriteResult result;
    if (!Windows1251Available()) {
        result.errorText = writeError(path, noWindows1251Reason());
        return result;
    }

    QList<CardRow> entries;
    entries.reserve(table.entryCount());
    for (int r = 0; r < table.entryCount(); ++r)
        entries.append(table.row(r));
    const CardListBytes file = FormatCardList(entries);

    // Unbuffered, so that a write cut short (a full disk, a size limit) shows
    // in the count written: buffered, the short write would only happen in
    // commit(), which then takes the cut file for the whole one.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.errorText = writeError(path, out.errorString());
        return result;
    }
    const qint64 written = out.write(file.bytes);
    if (written != file.bytes.size()) {
        // A short count can come without a device error, and then errorString() would explain
        // nothing, so the byte counts are given instead.
        const QString reason = written < 0 || out.error() != QFileDevice::NoError
            ? out.errorString()
            : QStringLiteral("записано байт: %1 из %2").arg(written).arg(file.bytes.size());
        result.errorText = writeError(path, reason);
        // A cancelled save cannot be committed, so the partial temporary file never takes the
        // target's place.
        out.cancelWriting();
        return result;
    }
    if (!out.commit()) {
        result.errorText = writeError(path, out.errorString());
        return result;
    }

    result.ok = true;
    result.replacements = file.replacements;
    result.entriesWritten = int(entries.size());
    return result;
}

CardListReadResult ReadCardListFile(const QString &path, CardTableModel &table, MissingCardList missing)
{
    CardListReadResult result;
    // A newly created file is not a special case afterwards: it goes through the same read and
    // parse as any other.
    if (missing == MissingCardList::Create && !QFileInfo::exists(path)) {
        QString reason;
        if (!createEmptyFile(path, &reason)) {
            result.errorText = createError(path, reason);
            return result;
        }
    }

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        result.errorText = readError(path, in.errorString());
        return result;
    }
    const QByteArray data = in.readAll();
    // readAll() returns whatever it got and does not signal failure itself, so the error state has
    // to be asked for separately.
    if (in.error() != QFileDevice::NoError) {
        result.errorText = readError(path, in.errorString());
        return result;
    }
    // Sequential devices such as pipes have no size to compare with, so only random-access files
    // are tested.
    if (!in.isSequential() && data.size() != in.size()) {
        result.errorText = readError(path, QStringLiteral("файл прочитан не полностью"));
        return result;
    }

    const ParsedCardList parsed = ParseCardList(data);
    // Only the parse tells which encoding the data has, so this test must follow it and still come
    // before LoadRows.
    if (!parsed.utf8 && !Windows1251Available()) {
        result.errorText = readError(path, noWindows1251Reason());
        return result;
    }
    table.LoadRows(parsed.rows);
    result.ok = true;
    result.droppedLines = parsed.droppedLines;
    result.utf8 = parsed.utf8;
    return result;
}

} // namespace cards
