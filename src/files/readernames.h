// What the PC keeps of each reader besides its table: a name ("Вход 1,
// турникет"), the place it stands and a label for each of its four outputs
// ("Замок"). The reader itself holds none of it: it is the installer's record
// of a site, shared by the window and reader-cli, in one small file of the
// user's data folder (ReaderNamesFile), keyed by the reader's serial:
//
//   {"readers": {"OV000123": {"name": "Вход 1", "place": "Корпус А",
//                             "outputs": ["Замок", "", "", "Сирена"]}}}
//
// A missing file is a site with no names yet. A file that cannot be read as
// such is never replaced: the user is told, the file stays as it is for them
// to look into, and nothing is saved over it.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace readernames {

constexpr int OutputCount = 4;
// Long enough for "Вход 1, турникет, корпус А, 3-й этаж", short enough for
// a line of a report and the window's caption.
constexpr int MaxTextLength = 64;

struct ReaderName
{
    QString name;
    QString place;
    std::array<QString, OutputCount> outputs; // output 1 first

    bool isEmpty() const;
    bool operator==(const ReaderName &other) const = default;
};

// The text as it is kept: blanks at either end taken off.
QString Cleaned(const QString &text);
// Why the text (cleaned) cannot be a name, place or label, for the user:
// longer than MaxTextLength characters, or holding a control character (a
// line break, a tab). Nothing when it can; an empty text can (none is kept).
std::optional<QString> TextProblem(const QString &text);

// Every reader's names by serial, as a names file holds them.
using NamesBySerial = QMap<QString, ReaderName>;

// The file's bytes read into readers; the reason, for the user, when they are
// no names file (not JSON, another shape, a text against TextProblem, a
// reader with no serial). readers is left empty then.
std::optional<QString> ParseReaderNames(const QByteArray &bytes, NamesBySerial &readers);
// One reader's entry as the file keeps it, {"name", "place", "outputs"};
// also in a backup of the reader. Nothing when the value is no such entry or
// a text of it fails TextProblem.
QJsonObject FormatReaderName(const ReaderName &name);
std::optional<ReaderName> ParseReaderName(const QJsonValue &value);

// The file's bytes, readers without a name, place or label left out.
QByteArray FormatReaderNames(const NamesBySerial &readers);

// The names of every reader, as the file holds them.
class ReaderNames
{
public:
    explicit ReaderNames(QString path = {});

    QString path() const { return m_path; }

    // Reads the file. A missing file gives no names. Otherwise the reason,
    // for the user, when it cannot be read or is not such a file: the names
    // are then empty, the file is left as it is and Save refuses.
    std::optional<QString> Load();
    // Writes every name as one whole file (the old one stays until the new
    // one is complete), creating the folder when missing; the reason when it
    // could not be written, or when the file on disk could not be read.
    std::optional<QString> Save() const;

    // The reader's names; empty ones for a reader with none.
    ReaderName Of(const QString &serial) const;
    // Cleaned of blanks at either end; all empty removes the reader. The
    // texts must have passed TextProblem.
    void Set(const QString &serial, const ReaderName &name);
    // The serials of the readers of that name, exactly as kept.
    QStringList SerialsNamed(const QString &name) const;
    QStringList Serials() const { return m_readers.keys(); }

private:
    QString m_path;
    NamesBySerial m_readers;
    bool m_unreadable = false;
};

// Loads the file, sets one reader's names and saves it: nothing of another
// reader that another program wrote meanwhile is lost. The reason when the
// names are refused (TextProblem), the file cannot be read or written.
std::optional<QString> SaveReaderName(const QString &path, const QString &serial, const ReaderName &name);

} // namespace readernames
