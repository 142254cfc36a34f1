/*
 * Reads, checks, edits and writes a JSON record of texts kept by reader serial. Load goes through
 * ReadWholeFile and ParseReaderNames into the map; Set and Of work on that map alone, and Save
 * formats it back through WriteWholeFile. m_unreadable ties the two ends together: a failed Load
 * sets it, and Save then refuses. TextProblem guards both the file's texts and those given to
 * SaveReaderName, which runs the whole load, set, save round for one reader.
 */
#include "files/readernames.h"

#include "files/wholefile.h"
#include "platform/showntext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace readernames {

namespace {

// A site of some hundred readers is a few tens of kilobytes.
constexpr qint64 MaxFileBytes = 1024 * 1024;

QString BrokenText(const QString &path, const QString &why)
{
    // Both values go in with one arg call, so a "%2" within the path is not taken for a
    // placeholder.
    return QCoreApplication::translate("ReaderNames", "Файл имён считывателей %1 не прочитан: %2. Он оставлен как есть; имена не сохраняются, пока он не "
              "исправлен или не убран.")
        .arg(ShownText(QDir::toNativeSeparators(path)), why);
}

QString NotSuchFileText()
{
    return QCoreApplication::translate("ReaderNames", "это не файл имён считывателей");
}

// One text of a reader's entry: a string within the rules, or absent.
bool ReadText(const QJsonObject &entry, const QString &key, QString &text)
{
    const QJsonValue value = entry.value(key);
    // An absent or null key leaves text untouched, which for ParseReaderName's fresh ReaderName
    // means empty.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString() || TextProblem(value.toString()))
        return false;
    text = Cleaned(value.toString());
    return true;
}

} // namespace

std::optional<ReaderName> ParseReaderName(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject entry = value.toObject();
    ReaderName name;
    if (!ReadText(entry, QStringLiteral("name"), name.name) || !ReadText(entry, QStringLiteral("place"), name.place))
        return std::nullopt;
    const QJsonValue outputs = entry.value(QStringLiteral("outputs"));
    if (outputs.isUndefined() || outputs.isNull())
        return name;
    // More labels than OutputCount would run past the fixed array below. Fewer are fine: the
    // remaining outputs stay empty.
    if (!outputs.isArray() || outputs.toArray().size() > OutputCount)
        return std::nullopt;
    const QJsonArray labels = outputs.toArray();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QJsonValue label = labels.at(i);
        // A null label still takes its position: in ["A", null, "B"], "B" belongs to output 3.
        if (label.isNull())
            continue;
        if (!label.isString() || TextProblem(label.toString()))
            return std::nullopt;
        name.outputs[std::size_t(i)] = Cleaned(label.toString());
    }
    return name;
}

QJsonObject FormatReaderName(const ReaderName &name)
{
    // Empty labels are written too, since a label's place in the array is what tells its output.
    QJsonArray outputs;
    for (const QString &label : name.outputs)
        outputs.append(label);
    return QJsonObject{{"name", name.name}, {"place", name.place}, {"outputs", outputs}};
}

bool ReaderName::isEmpty() const
{
    // A null and an empty QString compare equal, so texts cleaned down to nothing count as empty
    // here.
    return *this == ReaderName{};
}

QString Cleaned(const QString &text)
{
    return text.trimmed();
}

std::optional<QString> TextProblem(const QString &text)
{
    // Judged after trimming, so a line break at either end passes and is dropped when the text is
    // kept; one in the middle is refused.
    const QString cleaned = Cleaned(text);
    // Counted as the user sees them: a letter outside the basic plane is one.
    if (cleaned.toUcs4().size() > MaxTextLength)
        return QCoreApplication::translate("ReaderNames", "длиннее %1 знаков").arg(MaxTextLength);
    for (const char32_t c : cleaned.toUcs4()) {
        // Other_Format covers invisible marks such as the zero-width space U+200B, which would
        // make two names look alike yet differ.
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return QCoreApplication::translate("ReaderNames", "в нём управляющий знак (перевод строки, табуляция и подобные)");
    }
    return std::nullopt;
}

std::optional<QString> ParseReaderNames(const QByteArray &bytes, NamesBySerial &readers)
{
    readers.clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QCoreApplication::translate("ReaderNames", "ошибка JSON на знаке %1: %2").arg(error.offset).arg(error.errorString());
    // For a document that is not an object, object() is empty, so this lookup is harmless before
    // the check below.
    const QJsonValue entries = document.object().value(QStringLiteral("readers"));
    if (!document.isObject() || !entries.isObject())
        return NotSuchFileText();
    NamesBySerial loaded;
    const QJsonObject all = entries.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const std::optional<ReaderName> name = ParseReaderName(it.value());
        // One bad entry refuses the whole file; skipping it would let the next Save drop that
        // reader unnoticed.
        if (!name || it.key().isEmpty())
            return QCoreApplication::translate("ReaderNames", "запись считывателя «%1» не читается").arg(ShownText(it.key()));
        if (!name->isEmpty())
            loaded.insert(it.key(), *name);
    }
    // Handed over only once every entry has passed, so a failure midway leaves readers empty, not
    // half filled.
    readers = loaded;
    return std::nullopt;
}

QByteArray FormatReaderNames(const NamesBySerial &readers)
{
    QJsonObject entries;
    for (auto it = readers.cbegin(); it != readers.cend(); ++it) {
        if (it->isEmpty())
            continue;
        entries.insert(it.key(), FormatReaderName(*it));
    }
    return QJsonDocument(QJsonObject{{"readers", entries}}).toJson(QJsonDocument::Indented);
}

ReaderNames::ReaderNames(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> ReaderNames::Load()
{
    m_readers.clear();
    m_unreadable = false;
    const QFileInfo info(m_path);
    // exists() follows links and is false for a dangling one. Such a link is not a missing file,
    // so it goes on to the read and its error.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    // Set before the attempt, so that both failure returns below leave Save blocked; only a
    // complete parse clears it.
    m_unreadable = true;
    QByteArray bytes;
    if (const std::optional<QString> reason = cards::ReadWholeFile(m_path, bytes, MaxFileBytes))
        return BrokenText(m_path, *reason);
    NamesBySerial loaded;
    if (const std::optional<QString> why = ParseReaderNames(bytes, loaded))
        return BrokenText(m_path, *why);
    m_readers = loaded;
    m_unreadable = false;
    return std::nullopt;
}

std::optional<QString> ReaderNames::Save() const
{
    if (m_unreadable)
        return BrokenText(m_path, QCoreApplication::translate("ReaderNames", "файл не прочитан"));
    const QByteArray bytes = FormatReaderNames(m_readers);
    // The result is not checked: if the folder cannot be made, the write below fails and gives the
    // reason.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (const std::optional<QString> reason = cards::WriteWholeFile(m_path, bytes))
        return QCoreApplication::translate("ReaderNames", "Имена считывателей не сохранены в %1: %2").arg(ShownText(QDir::toNativeSeparators(m_path)), *reason);
    return std::nullopt;
}

ReaderName ReaderNames::Of(const QString &serial) const
{
    return m_readers.value(serial);
}

void ReaderNames::Set(const QString &serial, const ReaderName &name)
{
    // Cleaned before the emptiness test, so a name of blanks alone removes the reader. The entry
    // is replaced whole, never merged with the old one.
    ReaderName cleaned{Cleaned(name.name), Cleaned(name.place), {}};
    for (int i = 0; i < OutputCount; ++i)
        cleaned.outputs[std::size_t(i)] = Cleaned(name.outputs[std::size_t(i)]);
    if (cleaned.isEmpty())
        m_readers.remove(serial);
    else
        m_readers.insert(serial, cleaned);
}

QStringList ReaderNames::SerialsNamed(const QString &name) const
{
    QStringList serials;
    // Without this, an empty name would match every reader that has only a place or labels.
    if (name.isEmpty())
        return serials;
    for (auto it = m_readers.cbegin(); it != m_readers.cend(); ++it) {
        if (it->name == name)
            serials << it.key();
    }
    return serials;
}

std::optional<QString> SaveReaderName(const QString &path, const QString &serial, const ReaderName &name)
{
    // All texts are checked before the file is touched; the first one refused ends the call.
    const std::pair<QString, QString> texts[] = {{QCoreApplication::translate("ReaderNames", "Имя"), name.name}, {QCoreApplication::translate("ReaderNames", "Место"), name.place}};
    for (const auto &[what, text] : texts) {
        if (const std::optional<QString> problem = TextProblem(text))
            return QCoreApplication::translate("ReaderNames", "%1 не принято: %2").arg(what, *problem);
    }
    for (int i = 0; i < OutputCount; ++i) {
        if (const std::optional<QString> problem = TextProblem(name.outputs[std::size_t(i)]))
            return QCoreApplication::translate("ReaderNames", "Название выхода %1 не принято: %2").arg(i + 1).arg(*problem);
    }
    // Loaded afresh, because Save writes the whole map and other readers' entries must be in it.
    ReaderNames names(path);
    if (const std::optional<QString> problem = names.Load())
        return problem;
    names.Set(serial, name);
    return names.Save();
}

} // namespace readernames
