/*
 * Saves the card table to a card list file and loads it back, joining the format code, which works
 * on bytes, to the calls that touch the disk. A save formats every entry in memory first and then
 * hands the bytes over in one call. A load reads the file whole, parses it and only then changes
 * the table, so a failed read leaves the table alone. Failures come back as texts in the result.
 */
#include "files/cardlistfile.h"

#include "cards/cardtablecheck.h"
#include "files/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cards {

namespace {

// For messages only: the file calls get the path as it was passed in.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Both values go into one arg() call, which fills the places in a single pass: a path that itself
// holds "%2" is shown as it is.
QString writeError(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("CardListFile", "Не удалось записать файл %1: %2").arg(shownPath(path), reason);
}

QString readError(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("CardListFile", "Не удалось прочитать файл %1: %2").arg(shownPath(path), reason);
}

QString createError(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("CardListFile", "Не удалось создать файл %1: %2").arg(shownPath(path), reason);
}

// A card list of 251 lines of any sane length is far smaller; a larger file
// is not one.
constexpr qint64 MaxCardListFileBytes = 1024 * 1024;

// Creates an empty file where nothing stands, never through a link. A file
// that appears meanwhile is left alone, since the load that follows reads it.
bool createEmptyFile(const QString &path, QString *reason)
{
    // CreateNewFile() returns a reason on failure and nothing on success, so *reason is set only
    // when this function returns false.
    const std::optional<QString> failure = CreateNewFile(path, QByteArray());
    if (!failure || QFileInfo(path).isFile())
        return true;
    *reason = *failure;
    return false;
}

} // namespace

QString CardListFileName()
{
    return QStringLiteral("CardList.txt");
}

// "C:/cards" and "C:/cards/" both give "C:/cards/CardList.txt"; an empty folder gives the bare
// name, a path relative to the current directory.
QString DefaultCardListPath(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + CardListFileName();
    return folder + u'/' + CardListFileName();
}

QString CardListWrittenText()
{
    return QCoreApplication::translate("CardListFile", "Запись списка в файл");
}

QString CardListReadText(int skippedBlankLines)
{
    const QString text = QCoreApplication::translate("CardListFile", "Чтение списка из файла");
    if (skippedBlankLines <= 0)
        return text;
    return text + QCoreApplication::translate("CardListFile", " (пропущено пустых строк: %1)").arg(skippedBlankLines);
}

CardListWriteResult WriteCardListFile(const QString &path, const CardTableModel &table, CardListWrite how)
{
    CardListWriteResult result;
    const QList<CardRow> entries = EntryRows(table);
    const CardListBytes file = FormatCardList(entries);

    const std::optional<QString> reason = how == CardListWrite::NewOnly
        ? CreateNewFile(path, file.bytes, &result.existed)
        : WriteWholeFile(path, file.bytes);
    // ok is still false here, and the replacements are left out, since they describe a file that
    // was not written.
    if (reason) {
        result.errorText = writeError(path, *reason);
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
    // Creating comes before the read, so a new file takes the same way as an old one: no bytes, no
    // rows, an empty table.
    if (missing == MissingCardList::Create && !QFileInfo::exists(path)) {
        QString reason;
        if (!createEmptyFile(path, &reason)) {
            result.errorText = createError(path, reason);
            return result;
        }
    }

    QByteArray data;
    if (const auto reason = ReadWholeFile(path, data, MaxCardListFileBytes)) {
        result.errorText = readError(path, *reason);
        return result;
    }

    // Parsing has no failure of its own: whatever bytes were read give rows, possibly none.
    const ParsedCardList parsed = ParseCardList(data);
    table.LoadRows(parsed.rows);
    result.ok = true;
    result.droppedLines = parsed.droppedLines;
    result.skippedBlankLines = parsed.skippedBlankLines;
    result.encoding = parsed.encoding;
    // Taken from the parsed rows, which keep the outputs text as the file has it.
    result.outputsChanges = CardListOutputsChanges(parsed.rows);
    return result;
}

} // namespace cards
