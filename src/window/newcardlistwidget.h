/*
 * Adapts a QListWidget to the cards::NewCardList interface, so its callers need not know the
 * widget.
 */
#pragma once

#include "cards/newcardlist.h"

class QListWidget;

// The new-card list control as the capture sees it.
class NewCardListWidget final : public cards::NewCardList
{
public:
    explicit NewCardListWidget(QListWidget *list) : m_list(list) {}

    int count() const override;
    QString text(int index) const override;
    bool isSelected(int index) const override;
    void appendSelected(const QString &text) override;
    void removeAt(int index) override;
    void deselectAll() override;

private:
    // Not owned and not deleted here, so the control must outlive this object.
    QListWidget *m_list;
};
