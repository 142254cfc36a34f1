#ifndef CARDS_NEWCARDLIST_H
#define CARDS_NEWCARDLIST_H

#include <QString>

namespace cards {

// The list of new card numbers (lbReadingCard) as the capture sees it: texts
// in order, any set of them selected. The window adapts its list control.
class NewCardList
{
public:
    virtual ~NewCardList() = default;
    virtual int count() const = 0;
    virtual QString text(int index) const = 0;
    virtual bool isSelected(int index) const = 0;
    // Appends the text as the last item and selects it; other items keep
    // their selection.
    virtual void appendSelected(const QString &text) = 0;
    virtual void removeAt(int index) = 0;
    virtual void deselectAll() = 0;
};

} // namespace cards

#endif
