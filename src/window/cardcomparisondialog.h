#pragma once

#include <QDialog>

class CardComparisonModel;
class QLabel;
class QTableView;
namespace cards {
struct CardTableComparison;
}

// "Сравнение со считывателем": the three lists of differences in one table,
// grouped by kind, with their counts above. Not modal, so that the operator
// can keep it open beside the card grid while putting things right.
class CardComparisonDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CardComparisonDialog(QWidget *parent = nullptr);

    // Shows the comparison in parent's dialog, made the first time: one
    // dialog shows the latest comparison, in front.
    static void ShowIn(QWidget *parent, const cards::CardTableComparison &comparison);

    // Shows the comparison, replacing the one shown before.
    void setComparison(const cards::CardTableComparison &comparison);

    QTableView *view() const { return m_view; }
    QLabel *summary() const { return m_summary; }

private:
    CardComparisonModel *m_model;
    QLabel *m_summary;
    QTableView *m_view;
};
