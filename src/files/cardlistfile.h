// Saving the card table as a card list file and loading it back
// (the file's format: cardlistformat.h).
//
// Both calls only return what happened; the window logs it:
//   write ok:    the red CardListReplacementText() of each changed entry,
//                then "Запись списка в файл" (CardListWrittenText()) in black;
//   write error: errorText in red, and no "Запись списка в файл";
//   read ok:     "Чтение списка из файла" (CardListReadText()) in black and,
//                when lines were dropped, CardListDroppedLinesText() in red,
//                when outputs codes would change, CardListOutputsChangesText()
//                in red;
//   read error:  errorText in red instead; the table is unchanged.
#ifndef CARDS_CARDLISTFILE_H
#define CARDS_CARDLISTFILE_H

#include "files/cardlistformat.h"
#include "cards/cardtablemodel.h"

#include <QList>
#include <QString>

namespace cards {

// The fixed card list file, kept in the program's folder.
QString CardListFileName();
// Its path in that folder (with or without a trailing separator).
QString DefaultCardListPath(const QString &folder);

// The black log lines of a save and a load that worked.
QString CardListWrittenText();
// "Чтение списка из файла", naming the blank lines skipped when there were any.
QString CardListReadText(int skippedBlankLines = 0);

struct CardListWriteResult
{
    bool ok = false;
    QString errorText;                          // when !ok: "Не удалось записать файл <path>: <reason>"
    QList<CardListReplacement> replacements;    // when ok: entries saved with characters replaced
    int entriesWritten = 0;
    bool existed = false;                       // when !ok after NewOnly: something stood at the path
};

// Whether a save may replace a file.
enum class CardListWrite {
    Replace, // a regular file is replaced, a missing one created
    NewOnly, // only a file that does not exist yet is created
};

// Writes every entry of the table (never the entry row) to the file at path.
// The file is replaced as a whole only when all of it was written: a save that
// fails leaves the old file as it was. A table without entries gives an empty file.
// Only a regular file is replaced: a device, a pipe, a folder or a link that
// leads nowhere is refused and left alone.
CardListWriteResult WriteCardListFile(const QString &path, const CardTableModel &table,
                                      CardListWrite how = CardListWrite::Replace);

// What a load does when the file does not exist.
enum class MissingCardList {
    Fail,    // an error, as for any file that cannot be opened
    Create,  // create it empty and load it, giving an empty table ("Открыть CardList.txt")
};

struct CardListReadResult
{
    bool ok = false;
    QString errorText;      // when !ok: "Не удалось прочитать файл <path>: <reason>" or
                            // "Не удалось создать файл <path>: <reason>"
    int droppedLines = 0;   // lines after the 251st, not read
    int skippedBlankLines = 0;  // lines of nothing but blanks, not made entries
    TextEncoding encoding = TextEncoding::Windows1251;  // what the file was read as
    QList<CardListOutputsChange> outputsChanges;  // outputs the reader would get otherwise
};

// Replaces the table's content by the file at path: ClearCardTable, then one
// row per line with its ordinal. A file that cannot be opened or read whole
// leaves the table as it was.
CardListReadResult ReadCardListFile(const QString &path, CardTableModel &table,
                                    MissingCardList missing = MissingCardList::Fail);

} // namespace cards

#endif
