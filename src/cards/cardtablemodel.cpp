#include "cards/cardtablemodel.h"

#include "cards/integerconversion.h"

#include <QCoreApplication>

#include <algorithm>

namespace cards {

namespace {

constexpr quint32 DecimalBase = 10;

bool isCellRole(int role)
{
    return role == Qt::DisplayRole || role == Qt::EditRole;
}

} // namespace

QString TableFullText()
{
    return QCoreApplication::translate("CardTableModel", "Число карт больше %1").arg(MaxCards);
}

CardTableModel::CardTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(1)
{
}

QList<CardTableModel::KeptRow> CardTableModel::InFile(const QList<CardRow> &rows)
{
    QList<KeptRow> kept;
    kept.reserve(rows.size());
    for (const CardRow &row : rows)
        kept.append({row[ColumnSurname], row[ColumnOutputs], row[ColumnCardNumber]});
    return kept;
}

QList<CardTableModel::KeptRow> CardTableModel::WithoutSurnames(QList<KeptRow> rows)
{
    for (KeptRow &row : rows)
        row[0].clear();
    return rows;
}

UnkeptPart CardTableModel::Unkept() const
{
    const QList<CardRow> entries = m_rows.mid(0, entryCount());
    if (entries.isEmpty())
        return UnkeptPart::None;
    const QList<KeptRow> now = InFile(entries);
    if (m_fileRows && now == *m_fileRows)
        return UnkeptPart::None;
    // The texts are compared, not the numbers they read as: a card retyped
    // as "0042" for "42" counts as changed, which asks once too often rather
    // than once too few.
    const QList<KeptRow> cards = WithoutSurnames(now);
    if (m_fileRows && cards == WithoutSurnames(*m_fileRows))
        return UnkeptPart::Surnames; // the file's cards with other surnames
    if (m_readerCards && cards == *m_readerCards) {
        const bool named = std::any_of(entries.begin(), entries.end(),
                                       [](const CardRow &row) { return !row[ColumnSurname].isEmpty(); });
        return named ? UnkeptPart::Surnames : UnkeptPart::None;
    }
    return UnkeptPart::Cards;
}

bool CardTableModel::keptInFile() const
{
    return m_fileRows && InFile(m_rows.mid(0, entryCount())) == *m_fileRows;
}

void CardTableModel::MarkSavedToFile()
{
    m_fileRows = InFile(m_rows.mid(0, entryCount()));
}

void CardTableModel::NoteReaderWrite(const QList<CardRow> &sent, ReaderWriteOutcome outcome)
{
    switch (outcome) {
    case ReaderWriteOutcome::Acknowledged:
        m_readerCards = WithoutSurnames(InFile(sent));
        break;
    case ReaderWriteOutcome::Unchanged:
        break;
    case ReaderWriteOutcome::Unknown:
        m_readerCards.reset();
        break;
    }
}

int CardTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowCount();
}

int CardTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CardColumnCount;
}

QVariant CardTableModel::data(const QModelIndex &index, int role) const
{
    // The row and column are used unchecked below, so an index outside the grid or from another
    // model must stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !isCellRole(role))
        return QVariant();
    return m_rows[index.row()][index.column()];
}

bool CardTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !isCellRole(role))
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags CardTableModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEditable | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QString CardTableModel::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= CardColumnCount)
        return QString();
    return m_rows[row][column];
}

void CardTableModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= CardColumnCount)
        return;
    QString &held = m_rows[row][column];
    // Writing the same text again sends no signal and so leaves the modified flags alone.
    if (held == text)
        return;
    held = text;
    emitCellChanged(row, column);
}

CardRow CardTableModel::row(int row) const
{
    if (row < 0 || row >= rowCount())
        return CardRow();
    return m_rows[row];
}

void CardTableModel::setRowCount(int count)
{
    const int wanted = std::clamp(count, 1, MaxTableRows);
    const int current = rowCount();
    if (wanted > current) {
        // Qt takes the first and last new row, both inclusive, before the list changes: growing
        // from 3 to 5 rows announces 3 and 4.
        beginInsertRows(QModelIndex(), current, wanted - 1);
        m_rows.resize(wanted);
        endInsertRows();
    } else if (wanted < current) {
        beginRemoveRows(QModelIndex(), wanted, current - 1);
        m_rows.resize(wanted);
        endRemoveRows();
    }
}

void CardTableModel::ClearCardTable()
{
    beginResetModel();
    m_rows = QList<CardRow>(1);
    endResetModel();
}

void CardTableModel::LoadRows(const QList<CardRow> &rows)
{
    beginResetModel();
    m_rows = rows.mid(0, MaxTableRows);
    // After the cut, 250 rows get an empty entry row as the 251st, while with 251 rows the last
    // one already serves as it.
    if (m_rows.size() < MaxTableRows)
        m_rows.append(CardRow());
    endResetModel();
}

EnterResult CardTableModel::EnterKey(int row, int column)
{
    if (row < 0 || row >= rowCount())
        return {EnterOutcome::Ignored, row};

    if (column == ColumnOutputs)
        setCell(row, ColumnOutputs, NormaliseOutputsCode(cell(row, ColumnOutputs), LargestValidOutputsCode));

    if (row < entryRow())
        return {EnterOutcome::MovedDown, row + 1};

    if (rowCount() >= MaxTableRows) {
        setCell(row, ColumnCardNumber, QString());
        return {EnterOutcome::TableFull, row};
    }

    // The cells are completed while this is still the entry row; growing the grid then makes it an
    // entry, and row + 1 is the new last row.
    if (cell(row, ColumnOutputs).isEmpty())
        setCell(row, ColumnOutputs, NoActionsCode());
    setCell(row, ColumnOrdinal, OrdinalText(row));
    setRowCount(rowCount() + 1);
    return {EnterOutcome::Committed, row + 1};
}

bool CardTableModel::DeleteSelectedRow(int row)
{
    if (row < 0 || row >= entryRow())
        return false;

    // The rows below move up by their texts and the grid drops its last
    // row, so the current row keeps its index (now showing the next entry)
    // and a view's current cell does not move.
    const int last = entryRow();
    // With three entries, last is 3: deleting row 0 gives rows 0 and 1 the ordinals 1 and 2, and
    // row 2 takes the entry row's texts with no ordinal. Row 3 is then a spare copy, removed
    // below.
    for (int a = row; a < last; ++a) {
        m_rows[a] = m_rows[a + 1];
        m_rows[a][ColumnOrdinal] = a < last - 1 ? OrdinalText(a) : QString();
    }
    beginRemoveRows(QModelIndex(), last, last);
    m_rows.removeLast();
    endRemoveRows();
    // Sent after the removal, so that entryRow() is the new last row and both indexes exist.
    emit dataChanged(index(row, 0), index(entryRow(), CardColumnCount - 1));
    return true;
}

std::array<int, OutputCount> CardTableModel::OutputBoxIndexes(int row) const
{
    // The unsigned type keeps remainders from being negative: a value of -1 becomes 4294967295,
    // whose last digits 5, 9, 2, 7 give 0, 0, 2, 0. The code 2101 gives 1, 0, 1, 2.
    quint32 value = quint32(TextToInteger32(cell(row, ColumnOutputs)));
    std::array<int, OutputCount> indexes{};
    for (int &itemIndex : indexes) {
        const int digit = int(value % DecimalBase);
        itemIndex = digit > OutputHold ? OutputNothing : digit;
        value /= DecimalBase;
    }
    return indexes;
}

void CardTableModel::SetOutputAction(int row, int output, int itemIndex)
{
    if (row < 0 || row >= rowCount() || output < 1 || output > OutputCount)
        return;
    const int action = (itemIndex >= OutputNothing && itemIndex <= OutputHold) ? itemIndex : OutputNothing;
    // Normalising comes first because the next line overwrites one character in place and needs it
    // to exist, even when the cell was empty.
    QString code = NormaliseOutputsCode(cell(row, ColumnOutputs), AnyFourDigitCeiling);
    code[OutputCharacterIndex(output)] = QChar(u'0' + char16_t(action));
    setCell(row, ColumnOutputs, code);
}

int CardTableModel::FindCardInTable(CardNumber number) const
{
    for (int r = 0; r < rowCount(); ++r) {
        // Compares values, not texts, so a search for 42 also finds a cell holding "0042".
        if (TextToCardNumber(m_rows[r][ColumnCardNumber]) == number)
            return r;
    }
    return -1;
}

bool CardTableModel::AppendCapturedCard(const QString &numberText)
{
    if (rowCount() >= MaxTableRows)
        return false;
    const int row = entryRow();
    setCell(row, ColumnCardNumber, numberText);
    setCell(row, ColumnOutputs, NoActionsCode());
    setCell(row, ColumnOrdinal, OrdinalText(row));
    setRowCount(rowCount() + 1);
    return true;
}

int CardTableModel::BuildCardImage(CardImage &image) const
{
    const int n = entryCount();
    for (int i = 0; i < n; ++i)
        SetCardRecordAt(image, i, CardRecordOfRow(m_rows[i]));
    return n;
}

CardRecord CardRecordOfRow(const CardRow &row)
{
    CardRecord record;
    record.CardNumber = TextToCardNumber(row[ColumnCardNumber]);
    record.PackedOutputs = PackOutputsCode(NormaliseOutputsCode(row[ColumnOutputs], AnyFourDigitCeiling));
    return record;
}

void CardTableModel::FillFromCardImage(const CardImage &image, int n)
{
    const int count = std::clamp(n, 0, MaxCards);
    // Growing comes first, since the loop indexes rows directly. The grid never shrinks: showing 3
    // records over 10 entries leaves rows 3 to 9 and the entry row as they were.
    setRowCount(std::max(rowCount(), count + 1));
    // With no records, the last index of the signal below would be row -1.
    if (count == 0)
        return;
    for (int i = 0; i < count; ++i) {
        const CardRecord record = CardRecordAt(image, i);
        CardRow &target = m_rows[i];
        target[ColumnCardNumber] = CardNumberText(record.CardNumber);
        target[ColumnOutputs] = UnpackOutputsCode(record.PackedOutputs);
        target[ColumnOrdinal] = OrdinalText(i);
    }
    // The loop bypasses setCell, so this one signal is what tells views and the modified flags
    // about all the rows.
    emit dataChanged(index(0, 0), index(count - 1, CardColumnCount - 1));
}

void CardTableModel::emitCellChanged(int row, int column)
{
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

} // namespace cards
