#include "window/cardcomparisondialog.h"

#include "window/cardcomparisonmodel.h"
#include "window/windowdesign.h"
#include "cards/cardcomparison.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Room for about a dozen differences and the five columns' captions.
constexpr QSize DialogSize(680, 360);

} // namespace

CardComparisonDialog::CardComparisonDialog(QWidget *parent)
    : QDialog(parent)
    , m_model(new CardComparisonModel(this))
    , m_summary(new QLabel(this))
    , m_view(new QTableView(this))
{
    setObjectName(QStringLiteral("CompareDialog"));
    // The main window's font, as every other part of the tool has it.
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(QCoreApplication::translate("CardComparisonDialog", "Сравнение со считывателем"));
    m_summary->setObjectName(QStringLiteral("lbCompareSummary"));
    m_summary->setWordWrap(true);
    m_view->setObjectName(QStringLiteral("tvCompare"));
    m_view->setModel(m_model);
    // The codes and numbers take what they need; the surname the rest.
    ApplyListLook(*m_view, CardComparisonModel::ColumnSurname);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QCoreApplication::translate("CardComparisonDialog", "Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
    resize(DialogSize);
}

void CardComparisonDialog::ShowIn(QWidget *parent, const cards::CardTableComparison &comparison)
{
    auto *dialog = parent->findChild<CardComparisonDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new CardComparisonDialog(parent);
    dialog->setComparison(comparison);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CardComparisonDialog::setComparison(const cards::CardTableComparison &comparison)
{
    m_model->setComparison(comparison);
    m_summary->setText(QCoreApplication::translate("CardComparisonDialog", "Только в таблице: %1. Только в считывателе: %2. "
                                      "Выходы различаются: %3. Совпадают: %4.")
                           .arg(comparison.onlyInGrid.size())
                           .arg(comparison.onlyInReader.size())
                           .arg(comparison.outputsDiffer.size())
                           .arg(comparison.matching));
}
