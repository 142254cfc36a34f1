/*
 * Works directly on a QListWidget, whose own items and selection are the list's only state.
 */
#include "window/newcardlistwidget.h"

#include <QListWidget>

int NewCardListWidget::count() const
{
    return m_list->count();
}

QString NewCardListWidget::text(int index) const
{
    const QListWidgetItem *item = m_list->item(index);
    return item ? item->text() : QString();
}

bool NewCardListWidget::isSelected(int index) const
{
    const QListWidgetItem *item = m_list->item(index);
    return item && item->isSelected();
}

void NewCardListWidget::appendSelected(const QString &text)
{
    auto *item = new QListWidgetItem(text, m_list);
    item->setSelected(true);
}

void NewCardListWidget::removeAt(int index)
{
    // takeItem passes ownership to the caller, hence the delete; an index out of range gives null,
    // which delete ignores.
    delete m_list->takeItem(index);
}

void NewCardListWidget::deselectAll()
{
    m_list->clearSelection();
}
