/*
 * Changes one card in a reader by reading the whole table, editing a copy and writing the whole
 * table back. Typed text first becomes a CardChange through the Typed... functions. ChangeCard
 * then works out the wanted records and refuses any change that would alter or reorder the other
 * cards. WriteTable is reached only when these checks pass and the run is not a dry one.
 * CardChangedText turns the filled CardChanged into a line for the log.
 */
#include "reader/cardchange.h"

#include "cards/cardimage.h"
#include "cards/cardtablemodel.h"
#include "cards/integerconversion.h"
#include "cards/outputscode.h"
#include "platform/showntext.h"
#include "reader/readerhistory.h"
#include "reader/readerjobs.h"
#include "reader/readersnapshot.h"

#include <QCoreApplication>

namespace jobs {

namespace {

// The records in the order a write sends them: sorted as the write sorts.
QList<cards::CardRecord> AsSent(const QList<cards::CardRecord> &records)
{
    // A scratch image is filled because SortCardImage, the sort the transfer itself uses, works on
    // that layout. The list must fit the image: ChangeCard refuses a grant to a full table before
    // it calls this.
    cards::CardImage image{};
    const int n = int(records.size());
    for (int i = 0; i < n; ++i)
        cards::SetCardRecordAt(image, i, records[i]);
    cards::SortCardImage(image, n);
    QList<cards::CardRecord> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i)
        sorted << cards::CardRecordAt(image, i);
    return sorted;
}

// The list is taken by value, so the caller's table stays as it was read. Every entry with the
// number goes, duplicates included.
QList<cards::CardRecord> Without(QList<cards::CardRecord> records, cards::CardNumber number)
{
    records.removeIf([number](const cards::CardRecord &r) { return r.CardNumber == number; });
    return records;
}

// WriteTable takes grid rows, so the records are wrapped in a snapshot to borrow its conversion.
// Some outputs words may not survive it, which is why ChangeCard converts the rows back and
// compares.
QList<cards::CardRow> RowsOf(const QList<cards::CardRecord> &records)
{
    snapshots::ReaderSnapshot table;
    table.records = records;
    return snapshots::SnapshotRows(table);
}

// The outputs of a held record as the grid shows them; a word that is no
// code of the grid's is named as it is.
QString HeldOutputs(quint32 word)
{
    const QString code = cards::UnpackOutputsCode(word);
    // Packing the code again shows whether it stands for the whole word; without this test a word
    // the grid cannot express would be shown as some other code.
    return cards::PackOutputsCode(code) == word ? code : QStringLiteral("#%1").arg(word);
}

} // namespace

// The first test that fails gives the message, and the number is dereferenced only after it is
// known to exist. problem may be null, and it is left untouched on success.
std::optional<cards::CardNumber> TypedCardNumber(QStringView text, QString *problem)
{
    const std::optional<cards::CardNumber> number = cards::ParseCardNumber(text);
    QString why;
    if (!number)
        why = QCoreApplication::translate("CardChange", "номер карты «%1» не читается как число").arg(ShownValue(text));
    else if (!cards::IsPlainCardNumberText(text))
        why = QCoreApplication::translate("CardChange", "номер карты «%1» записан не десятичными цифрами (читается как %2)")
                  .arg(ShownValue(text), cards::CardNumberText(*number));
    else if (*number == 0)
        why = QCoreApplication::translate("CardChange", "номер карты 0 означает «нет карты»");
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return std::nullopt;
    }
    return number;
}

std::optional<QString> TypedOutputsCode(QStringView text, QString *problem)
{
    // The outputs column's own reading (Enter): the code it would make, and
    // the text is taken only when that code is what it says.
    const QString code = cards::NormaliseOutputsCode(text, cards::LargestValidOutputsCode);
    // The text is also read as a number and padded to four digits: "12" gives "0012" and passes if
    // the column makes "0012" of it too. A difference means the column would have changed what was
    // typed.
    const std::optional<qint32> said = cards::ParseInteger32(text);
    if (!said || !cards::IsPlainCardNumberText(text) || QString::asprintf("%04d", *said) != code) {
        if (problem)
            *problem = QCoreApplication::translate("CardChange", "код выходов «%1» не годится: четыре цифры 0, 1 или 2 (выходы 4 3 2 1)").arg(ShownValue(text));
        return std::nullopt;
    }
    return code;
}

// The number is judged first, so when both texts are wrong, problem names only the number.
std::optional<CardChange> GrantChange(QStringView number, QStringView outputs, QString *problem)
{
    const std::optional<cards::CardNumber> card = TypedCardNumber(number, problem);
    if (!card)
        return std::nullopt;
    const std::optional<QString> code = TypedOutputsCode(outputs, problem);
    if (!code)
        return std::nullopt;
    return CardChange{CardChange::Kind::Grant, *card, *code};
}

std::optional<CardChange> RevokeChange(QStringView number, QString *problem)
{
    const std::optional<cards::CardNumber> card = TypedCardNumber(number, problem);
    if (!card)
        return std::nullopt;
    return CardChange{CardChange::Kind::Revoke, *card, QString()};
}

CardChanged ChangeCard(ReaderLink &link, LogSink &log, const CardChange &change, const CardChangeOptions &options)
{
    CardChanged result;
    result.change = change;
    result.dryRun = options.dryRun;
    // The refusal is written into the shared result, so the fields filled before it reach the
    // caller along with the reason.
    const auto refuse = [&](const QString &why) {
        result.outcome = CardChanged::Outcome::Refused;
        result.failure = why;
        return result;
    };

    const QuietTable read = ReadTableQuietly(link);
    if (!read.table) {
        // The outcome is still the default NotRead here, so only the reason has to be added.
        result.failure = read.failure;
        return result;
    }
    const QList<cards::CardRecord> &held = read.table->records;
    result.cardsBefore = int(held.size());
    // A reader that holds more than a table shows (more than MaxCards) would
    // lose the rest with the write.
    if (read.table->announced != qint64(held.size()) * cards::CardRecordSize)
        return refuse(QCoreApplication::translate("CardChange", "считыватель прислал %1 байт таблицы, а взято %2 карт; "
                                                                "запись потеряла бы остальные")
                          .arg(read.table->announced)
                          .arg(held.size()));
    const QString number = cards::CardNumberText(change.number);
    // Every position is collected because a grant must tell no entry, one entry and several apart.
    QList<qsizetype> at;
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held[i].CardNumber == change.number)
            at << i;
    }
    // With duplicates, the first entry speaks for the card.
    if (!at.isEmpty())
        result.before = HeldOutputs(held[at.first()].PackedOutputs);

    QList<cards::CardRecord> wanted = held;
    if (change.kind == CardChange::Kind::Grant) {
        const cards::CardRecord granted{change.number, cards::PackOutputsCode(change.outputs)};
        if (at.size() > 1)
            return refuse(QCoreApplication::translate("CardChange", "карта %1 стоит в таблице считывателя не один раз; таблицу надо записать целиком")
                              .arg(number));
        // The card already has exactly these outputs, so the job ends before any snapshot or
        // write. This return skips the common count below and has to fill cardsAfter itself.
        if (at.size() == 1 && held[at.first()] == granted) {
            result.outcome = CardChanged::Outcome::Unchanged;
            result.after = result.before;
            result.cardsAfter = result.cardsBefore;
            return result;
        }
        // Only a new card needs a free place; new outputs for a held card are accepted even when
        // the table is full.
        if (at.isEmpty() && held.size() >= cards::MaxCards)
            return refuse(QCoreApplication::translate("CardChange", "в считывателе уже %1 карт, больше он не примет").arg(held.size()));
        if (at.isEmpty())
            wanted << granted;
        else
            wanted[at.first()] = granted;
        result.after = change.outputs;
        // The outcome is a forecast from here on: a dry run returns it as it is, and a write that
        // fails replaces it with NotWritten.
        result.outcome = at.isEmpty() ? CardChanged::Outcome::Granted : CardChanged::Outcome::OutputsChanged;
    } else {
        if (at.isEmpty()) {
            result.outcome = CardChanged::Outcome::Unchanged;
            result.cardsAfter = result.cardsBefore;
            return result;
        }
        // The count can fall by more than one: of 10 records with the card held twice, 8 remain.
        wanted = Without(held, change.number);
        // No reader takes an empty table, so the last card cannot go this way.
        if (wanted.isEmpty())
            return refuse(QCoreApplication::translate("CardChange", "карта %1 — последняя в считывателе, а пустую таблицу считыватель не примет; "
                             "карта осталась")
                              .arg(number));
        result.outcome = CardChanged::Outcome::Revoked;
    }
    result.cardsAfter = int(wanted.size());

    // The other cards go back as the reader holds them: each record as it
    // is, and all of them in the order the reader's own table is sent in.
    const QList<cards::CardRow> rows = RowsOf(wanted);
    // Rows and records are matched by index, so RowsOf must keep their order and number. A record
    // that comes back different would be changed in the reader by the write, even if nobody asked
    // for that card to change.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (cards::CardRecordOfRow(rows[i]) != wanted[i])
            return refuse(QCoreApplication::translate("CardChange", "у карты %1 в считывателе выходы %2, а такие запись не передаёт")
                              .arg(cards::CardNumberText(wanted[i].CardNumber))
                              .arg(wanted[i].PackedOutputs));
    }
    // The changed card is taken out after sorting, so its own coming, going or move does not
    // count. If 7 is added to 5 and 9 and the sort gives 5, 7, 9, both sides are left with 5, 9
    // and the write may go on.
    if (Without(AsSent(wanted), change.number) != Without(AsSent(held), change.number))
        return refuse(QCoreApplication::translate("CardChange", "другие карты считывателя легли бы в другом порядке; таблицу надо записать целиком"));

    // Leaving only after all the checks lets a dry run meet the same refusals as a real one; table
    // stays unset.
    if (options.dryRun)
        return result;

    TableWriteOptions write;
    write.verify = true;
    // The reader's own table: its findings are not this change's to report.
    write.findingsLogged = true;
    write.snapshot = options.snapshot;
    write.stopRequested = options.stopRequested;
    write.progress = options.progress;
    // Since verify is set, done has to cover the comparison after the write as well, and the
    // forecast outcome stands only then.
    result.table = WriteTable(link, log, rows, write);
    if (!result.table->done) {
        result.outcome = CardChanged::Outcome::NotWritten;
        // A failed snapshot gets its own text because nothing was sent in that case, while after
        // other failures the reader's table may be in doubt.
        result.failure = result.table->snapshotFailure
            ? QCoreApplication::translate("CardChange", "снимок считывателя не сделан, ничего не отправлено")
            : QCoreApplication::translate("CardChange", "таблица карт не записана или не сверена");
    }
    return result;
}

// dryRun is not looked at here: a trial reads the same as a real change, so the caller has to say
// which it was.
QString CardChangedText(const CardChanged &changed)
{
    const QString number = cards::CardNumberText(changed.change.number);
    switch (changed.outcome) {
    case CardChanged::Outcome::Granted:
        return QCoreApplication::translate("CardChange", "Карта %1 выдана, выходы %2").arg(number, changed.after);
    case CardChanged::Outcome::OutputsChanged:
        return QCoreApplication::translate("CardChange", "Карта %1: выходы %2 → %3").arg(number, changed.before, changed.after);
    case CardChanged::Outcome::Revoked:
        return QCoreApplication::translate("CardChange", "Карта %1 забрана").arg(number);
    case CardChanged::Outcome::Unchanged:
        return changed.change.kind == CardChange::Kind::Grant
            ? QCoreApplication::translate("CardChange", "Карта %1 уже есть в считывателе с выходами %2: ничего не отправлено").arg(number, changed.after)
            : QCoreApplication::translate("CardChange", "Карты %1 в считывателе нет: ничего не отправлено").arg(number);
    case CardChanged::Outcome::Refused:
    case CardChanged::Outcome::NotRead:
    case CardChanged::Outcome::NotWritten:
        break;
    }
    // The three failed outcomes share this line, and failure tells them apart.
    return QCoreApplication::translate("CardChange", "Карта %1 не изменена: %2").arg(number, changed.failure.value_or(QString()));
}

} // namespace jobs
