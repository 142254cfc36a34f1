#pragma once

#include "cards/cardcomparison.h"

#include <QAbstractTableModel>

// The differences of a comparison as rows of a table view: the kind of
// difference, the card number, the grid's and the reader's outputs code and
// the surname where the grid holds the card. Read-only.
class CardComparisonModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnKind, ColumnNumber, ColumnGridOutputs, ColumnReaderOutputs, ColumnSurname, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setComparison(const cards::CardTableComparison &comparison);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<cards::CardDifference> m_differences;
};
