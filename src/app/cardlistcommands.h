#pragma once

#include <QDateTime>
#include <QString>

class LogSink;
class QWidget;
namespace cards {
class CardTableModel;
enum class UnkeptPart;
}

// The four commands of the "Файл" menu that save the card table as a card
// list file and load it back: the fixed CardList.txt in the data folder, or a
// file chosen in a dialog. Each reports in the event log; a chosen file that
// does not exist is an error (a std::runtime_error for the handler guard).
class CardListCommands
{
public:
    CardListCommands(QWidget *parent, cards::CardTableModel &table, LogSink &log, QString dataFolder);

    void CardListtxt1Click(); // "Открыть CardList.txt": creates it empty when missing
    void N2Click();           // "Открыть..."
    void CardListtxt2Click(); // "Сохранить в CardList.txt"
    void SaveCards1Click();   // "Сохранить..."

    // Why the table is about to go.
    enum class TableLoss {
        ReaderRemoved,     // the reader went away: the table is emptied
        ReplacedOnConnect, // the reader came: its table replaces the grid's
        ProgramEnded,      // a signal ends the program: the table goes with it
    };

    // What became of a table about to go.
    enum class TableKeeping {
        NothingToKeep, // nothing of it would be lost (CardTableModel::Unkept)
        Kept,          // written to a file of its own, named by a red line
        NotKept,       // the file could not be written (red lines say why): the table must stay
    };

    // Before the table is emptied or replaced without the user asking: when
    // something of it would be lost (CardTableModel::Unkept), writes its
    // entries (atomically, in the card list format, as a new file) to
    // UnsavedFileName() in the data folder and logs a red line saying why
    // and naming that file.
    TableKeeping KeepUnsavedTable(TableLoss loss);

    // Whether something of the table would be lost if it went now.
    bool HasUnsavedTable() const;

    // Before the user's command replaces or drops the table (exit, a load,
    // an import, a read of the reader's table): when something of it would
    // be lost, asks SaveChangesQuestion() of what. True to go on: the answer
    // was "Не сохранять", or "Сохранить" and the table was saved to
    // CardList.txt. False after "Отмена" or a save that failed (logged),
    // when the table must stay.
    bool ConfirmTableLoss();
    // The question names what would be lost: the surnames alone (the reader
    // holds the cards, or a file holds them), or cards that are nowhere else.
    static QString SaveChangesQuestion(cards::UnkeptPart unkept);

    // "CardList-unsaved-YYYYMMDD-HHMMSS.txt" for the moment given.
    static QString UnsavedFileName(const QDateTime &when);

    // The file of the last load or save, set before it is read or written.
    QString CardListPath;

    // The dialogs' filter. Linux file names are case-sensitive, so both
    // spellings of the extension are listed.
    static QString DialogFilter();
    static QString OpenDialogTitle();
    static QString SaveDialogTitle();
    // The message of the error for a chosen file that does not exist.
    static QString MissingFileText();

private:
    void Read(bool createWhenMissing);
    void Write();
    // Writes the table to path, logging a failure or replaced characters;
    // true when the file was written.
    bool WriteTo(const QString &path);

    QWidget *m_parent;
    cards::CardTableModel &m_table;
    LogSink &m_log;
    QString m_dataFolder;
};
