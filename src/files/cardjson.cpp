/*
 * Writes card rows as a JSON array and reads such an array back. Bytes that are no JSON array give
 * no result, which lets ParseCardFile try the next format; inside an array, faults are collected
 * as problems and reading goes on. Each entry gives one row, even a faulty one, so rows and
 * entries share their index.
 */
#include "files/cardjson.h"

#include <QCoreApplication>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace cards {

namespace {

// The largest integer a JSON number (a double) holds exactly.
constexpr double MaxExactJsonInteger = 9007199254740992.0;

// Anchored as a whole: "$" alone would let a line end follow.
const QRegularExpression OutputsPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-2]{4}")));

QString EntryProblem(qsizetype index, const QString &problem)
{
    return QCoreApplication::translate("CardJson", "запись %1: %2").arg(index + 1).arg(problem);
}

// The card number of an entry as decimal text; empty when it has none that
// can be taken (the table check names an empty number).
std::optional<QString> NumberText(const QJsonValue &number)
{
    if (number.isString())
        return number.toString();
    // 12345 becomes "12345"; 1.5 differs from its whole part and -1 is below the range, so both
    // are refused. The range is tested before the cast, which is undefined for a double that
    // qint64 cannot hold.
    if (number.isDouble()) {
        const double value = number.toDouble();
        if (value >= 0 && value <= MaxExactJsonInteger && value == double(qint64(value)))
            return QString::number(qint64(value));
    }
    return std::nullopt;
}

} // namespace

QByteArray FormatCardJson(const QList<CardRow> &rows)
{
    QJsonArray list;
    for (const CardRow &row : rows) {
        // Surnames are not written, so a table read back from this JSON has none.
        list.append(QJsonObject{{"number", row[ColumnCardNumber]},
                                {"outputs", row[ColumnOutputs]}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

std::optional<ParsedCardJson> ParseCardJson(const QByteArray &bytes)
{
    QByteArray text = bytes.trimmed();
    // The byte-order mark would hide the "[" from the test below; blanks may follow it, hence the
    // second trim.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.mid(3).trimmed();
    if (!text.startsWith('['))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    ParsedCardJson parsed;
    const QJsonArray entries = document.array();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        CardRow row;
        if (!entries.at(i).isObject()) {
            parsed.problems << EntryProblem(i, QCoreApplication::translate("CardJson", "не объект с номером и выходами"));
            // The empty row holds the entry's place.
            parsed.rows << row;
            continue;
        }
        const QJsonObject entry = entries.at(i).toObject();
        const std::optional<QString> number = NumberText(entry.value(QLatin1String("number")));
        if (!number)
            parsed.problems << EntryProblem(i, QCoreApplication::translate("CardJson", "«number» — не номер карты"));
        const QJsonValue outputs = entry.value(QLatin1String("outputs"));
        // "0121" passes; "0131", "01210" and a bare number do not.
        if (!outputs.isString() || !OutputsPattern.match(outputs.toString()).hasMatch())
            parsed.problems << EntryProblem(i, QCoreApplication::translate("CardJson", "«outputs» — не четыре цифры от 0 до 2"));
        const QJsonValue surname = entry.value(QLatin1String("surname"));
        // A missing surname is fine, but an explicit null is not undefined and is reported.
        if (!surname.isUndefined() && !surname.isString())
            parsed.problems << EntryProblem(i, QCoreApplication::translate("CardJson", "«surname» — не текст"));
        // Faulty values still land in the row, an outputs text as it stands and non-texts as
        // empty, so problems has to be looked at before the rows are used.
        row[ColumnCardNumber] = number.value_or(QString());
        row[ColumnOutputs] = outputs.toString();
        row[ColumnSurname] = surname.toString();
        parsed.rows << row;
    }
    return parsed;
}

} // namespace cards
