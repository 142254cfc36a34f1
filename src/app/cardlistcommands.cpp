/*
 * Moves the card table between its model and card list text files, and guards it when it is about
 * to be lost. The click handlers set CardListPath first and then call Read or Write, which act on
 * whatever path stands there and log the outcome. ConfirmTableLoss asks the user and may save
 * through that same route. KeepUnsavedTable asks nothing: it writes a new file in the data folder
 * and leaves CardListPath alone.
 */
#include "app/cardlistcommands.h"

#include "files/cardlistfile.h"
#include "cards/cardtablemodel.h"
#include "cards/countwords.h"
#include "platform/logsink.h"
#include "app/userprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <stdexcept>

CardListCommands::CardListCommands(QWidget *parent, cards::CardTableModel &table, LogSink &log, QString dataFolder)
    : m_parent(parent)
    , m_table(table)
    , m_log(log)
    , m_dataFolder(std::move(dataFolder))
{
}

QString CardListCommands::DialogFilter()
{
    return QStringLiteral("Text files (*.txt *.TXT)");
}

QString CardListCommands::OpenDialogTitle()
{
    return QCoreApplication::translate("CardListCommands", "Открыть список водителей");
}

QString CardListCommands::SaveDialogTitle()
{
    return QCoreApplication::translate("CardListCommands", "Сохранить список водителей");
}

QString CardListCommands::MissingFileText()
{
    return QCoreApplication::translate("CardListCommands", "Файл не существует");
}

void CardListCommands::CardListtxt1Click()
{
    // Replaces a path chosen earlier in a dialog, so CardListPath names the default file from here
    // on.
    CardListPath = cards::DefaultCardListPath(m_dataFolder);
    // A missing default file is created; N2Click passes false, since a file the user picked must
    // already exist.
    Read(true);
}

void CardListCommands::N2Click()
{
    const QString path = UserPrompts::Current().OpenFileName(m_parent, OpenDialogTitle(), DialogFilter(),
                                                             cards::CardListFileName());
    // An empty path means the dialog was cancelled: CardListPath and the table stay as they were.
    if (path.isEmpty())
        return;
    // The dialog accepts any typed name; a folder is no file either.
    const QFileInfo chosen(path);
    if (!chosen.exists() || chosen.isDir())
        throw std::runtime_error(MissingFileText().toStdString());
    // Set only after the checks, so the throw above leaves the earlier path in place.
    CardListPath = path;
    Read(false);
}

void CardListCommands::CardListtxt2Click()
{
    CardListPath = cards::DefaultCardListPath(m_dataFolder);
    Write();
}

void CardListCommands::SaveCards1Click()
{
    const QString path = UserPrompts::Current().SaveFileName(m_parent, SaveDialogTitle(), DialogFilter(),
                                                             cards::CardListFileName());
    if (path.isEmpty())
        return;
    CardListPath = path;
    Write();
}

void CardListCommands::Read(bool createWhenMissing)
{
    const cards::CardListReadResult result = cards::ReadCardListFile(
        CardListPath, m_table, createWhenMissing ? cards::MissingCardList::Create : cards::MissingCardList::Fail);
    if (!result.ok) {
        m_log.ColorLog(result.errorText, LogColour::Red);
        return;
    }
    // Reached only after a successful read; on failure the method returns before it touches the
    // saved mark.
    m_table.MarkSavedToFile();
    m_log.ColorLog(cards::CardListReadText(result.skippedBlankLines), LogColour::Black);
    if (result.droppedLines > 0)
        m_log.ColorLog(cards::CardListDroppedLinesText(result.droppedLines), LogColour::Red);
    if (!result.outputsChanges.isEmpty())
        m_log.ColorLog(cards::CardListOutputsChangesText(result.outputsChanges), LogColour::Red);
}

void CardListCommands::Write()
{
    if (!WriteTo(CardListPath))
        return;
    m_table.MarkSavedToFile();
    m_log.ColorLog(cards::CardListWrittenText(), LogColour::Black);
}

// Replaced characters do not fail the write: each is logged in red and the result is still true,
// so Write goes on to mark the table as saved.
bool CardListCommands::WriteTo(const QString &path)
{
    const cards::CardListWriteResult result = cards::WriteCardListFile(path, m_table);
    if (!result.ok) {
        m_log.ColorLog(result.errorText, LogColour::Red);
        return false;
    }
    for (const cards::CardListReplacement &replacement : result.replacements)
        m_log.ColorLog(cards::CardListReplacementText(replacement), LogColour::Red);
    return true;
}

QString CardListCommands::UnsavedFileName(const QDateTime &when)
{
    // The single quotes keep the fixed text literal; without them QDateTime would read letters
    // such as d and s as date fields. A loss at 14:05:09 gives a name ending in -140509.txt.
    return when.toString(QStringLiteral("'CardList-unsaved-'yyyyMMdd-HHmmss'.txt'"));
}

// Any value other than Surnames gets the second text, None included, so ConfirmTableLoss returns
// before asking when nothing is unkept.
QString CardListCommands::SaveChangesQuestion(cards::UnkeptPart unkept)
{
    // The first line says what would be lost; the buttons save to CardList.txt.
    const QString what = unkept == cards::UnkeptPart::Surnames
        ? QCoreApplication::translate("CardListCommands",
              "Фамилии не сохранены в файл, а считыватель их не хранит (номера карт и выходы сохранены).")
        : QCoreApplication::translate("CardListCommands",
              "Номера карт или выходы изменены и не записаны ни в считыватель, ни в файл.");
    return what + QLatin1Char('\n') + QCoreApplication::translate("CardListCommands", "Сохранить изменения в таблице карт?");
}

bool CardListCommands::ConfirmTableLoss()
{
    const cards::UnkeptPart unkept = m_table.Unkept();
    if (unkept == cards::UnkeptPart::None)
        return true;
    const QString title = m_parent ? m_parent->window()->windowTitle() : QString();
    switch (UserPrompts::Current().AskSaveChanges(m_parent, title, SaveChangesQuestion(unkept))) {
    case UserPrompts::SaveChanges::Discard:
        return true;
    case UserPrompts::SaveChanges::Save:
        CardListtxt2Click();
        // The save can fail with only a log line, so the answer comes from the table's own state:
        // still modified means the caller must not discard it.
        return !m_table.isModified();
    case UserPrompts::SaveChanges::Cancel:
        break;
    }
    return false;
}

bool CardListCommands::HasUnsavedTable() const
{
    return m_table.isModified();
}

// Works without a prompt. The caller must act on the result: after NotKept the texts for a removed
// or newly connected reader tell the user that the table was left in place, so it must not be
// replaced then.
CardListCommands::TableKeeping CardListCommands::KeepUnsavedTable(TableLoss loss)
{
    if (!HasUnsavedTable())
        return TableKeeping::NothingToKeep;
    const QDir folder(m_dataFolder);
    const QString name = UnsavedFileName(QDateTime::currentDateTime());
    // A second loss within the same second keeps the first file; so does
    // anything else standing at the name, a link included.
    constexpr int MaxCopies = 100;
    QString path = folder.filePath(name);
    cards::CardListWriteResult result;
    // The first pass tries the plain name. If that is taken, the next passes try the same name
    // ending in -2.txt, then -3.txt, and so on; when every try finds its name taken, the result
    // stays not ok and the table counts as not kept.
    for (int copy = 2; copy <= MaxCopies; ++copy) {
        result = cards::WriteCardListFile(path, m_table, cards::CardListWrite::NewOnly);
        // Only a taken name is worth another try; any other error ends the loop. Leaving before
        // path changes also keeps path equal to the file just written, which the closing log line
        // names.
        if (result.ok || !result.existed)
            break;
        path = folder.filePath(QFileInfo(name).completeBaseName() + QStringLiteral("-%1.txt").arg(copy));
    }
    if (!result.ok) {
        m_log.ColorLog(result.errorText, LogColour::Red);
        QString notKept;
        // Neither switch on loss has a default, so a new TableLoss value needs a text in both, or
        // an empty line is logged.
        switch (loss) {
        case TableLoss::ReaderRemoved:
            notKept = QCoreApplication::translate("CardListCommands",
                "Считыватель отключён: несохранённый список карт (%1) не записан в файл и оставлен в таблице");
            break;
        case TableLoss::ReplacedOnConnect:
            notKept = QCoreApplication::translate("CardListCommands",
                "Считыватель подключён: несохранённый список карт (%1) не записан в файл "
                "и оставлен в таблице, таблица считывателя не загружена");
            break;
        case TableLoss::ProgramEnded:
            notKept = QCoreApplication::translate("CardListCommands",
                "Программа завершается: несохранённый список карт (%1) не удалось записать в файл");
            break;
        }
        m_log.ColorLog(notKept.arg(cards::CardCount(m_table.entryCount())), LogColour::Red);
        return TableKeeping::NotKept;
    }
    for (const cards::CardListReplacement &replacement : result.replacements)
        m_log.ColorLog(cards::CardListReplacementText(replacement), LogColour::Red);
    QString line;
    switch (loss) {
    case TableLoss::ReaderRemoved:
        line = QCoreApplication::translate("CardListCommands",
            "Считыватель отключён: несохранённый список карт (%1) записан в файл %2");
        break;
    case TableLoss::ReplacedOnConnect:
        line = QCoreApplication::translate("CardListCommands", "Считыватель подключён: таблица заменена картами считывателя, "
                                           "несохранённый список карт (%1) записан в файл %2");
        break;
    case TableLoss::ProgramEnded:
        line = QCoreApplication::translate("CardListCommands",
            "Программа завершается: несохранённый список карт (%1) записан в файл %2");
        break;
    }
    // Both values go in through one arg call, so a %1 or %2 inside the folder's path is not taken
    // for a placeholder. The line is red although the write succeeded.
    m_log.ColorLog(line.arg(cards::CardCount(m_table.entryCount()), QDir::toNativeSeparators(path)), LogColour::Red);
    return TableKeeping::Kept;
}
