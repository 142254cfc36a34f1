#include "window/cardcomparisonmodel.h"

#include <QCoreApplication>

void CardComparisonModel::setComparison(const cards::CardTableComparison &comparison)
{
    beginResetModel();
    m_differences = comparison.all();
    endResetModel();
}

int CardComparisonModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_differences.size());
}

int CardComparisonModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CardComparisonModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const cards::CardDifference &difference = m_differences[index.row()];
    if (role == Qt::TextAlignmentRole && index.column() != ColumnKind && index.column() != ColumnSurname)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case ColumnKind:
        return cards::CardDifferenceKindText(difference.kind);
    case ColumnNumber:
        return cards::CardNumberText(difference.number);
    case ColumnGridOutputs:
        return difference.gridOutputs;
    case ColumnReaderOutputs:
        return difference.readerOutputs;
    case ColumnSurname:
        return difference.surname;
    default:
        return QVariant();
    }
}

QVariant CardComparisonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnKind:
        return QCoreApplication::translate("CardComparisonModel", "Различие");
    case ColumnNumber:
        return QCoreApplication::translate("CardComparisonModel", "Номер карты");
    case ColumnGridOutputs:
        return QCoreApplication::translate("CardComparisonModel", "Выходы в таблице");
    case ColumnReaderOutputs:
        return QCoreApplication::translate("CardComparisonModel", "Выходы в считывателе");
    case ColumnSurname:
        return QCoreApplication::translate("CardComparisonModel", "Фамилия");
    default:
        return QVariant();
    }
}
