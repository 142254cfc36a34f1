#ifndef CARDS_NEWCARDCAPTURE_H
#define CARDS_NEWCARDCAPTURE_H

#include "cards/cardimage.h"
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "cards/newcardlist.h"

#include <functional>
#include <optional>

class LogSink;
class ReaderLink;

namespace cards {

// The most numbers the new-card list holds: no more than the card table takes.
constexpr int MaxNewCards = MaxCards;

// Collects the numbers of cards presented to the reader into the new-card
// list, and copies selected ones into the card table.
class NewCardCapture
{
public:
    // Makes a row of the card grid the current row, as the user moving to it
    // would (the output boxes then follow it).
    using MakeCurrentRow = std::function<void(int row)>;

    NewCardCapture(ReaderLink &link, CardTableModel &table, NewCardList &list, LogSink &log,
                   MakeCurrentRow makeCurrentRow);

    // One poll step (Timer2): asks the reader for the card held now and
    // appends a number not acted on before. A repeat or "no card" costs no
    // allocation and no log work, since it comes twice a second.
    void PollNewCard();
    // The two halves of a poll step, for a poll that runs where the link is
    // while the list is elsewhere. PollReader is the exchange with the
    // reader: whether a reply came, and the number of a card held now that
    // differs from the one of the last poll (with the reply's text). TakePolledCard
    // puts such a number into the list, refusing one the list has and one
    // more than MaxNewCards, each with a red line.
    struct PolledCard
    {
        CardNumber number = 0;
        QString text;
    };
    // A reply that names no card number (not an unsigned 64-bit number:
    // "-5", 23 digits) is neither a card nor "no card": it comes back in
    // unreadable, once for each new such reply, for a red line
    // (UnreadableCardText) and nothing else.
    struct PollResult
    {
        bool answered = false;
        std::optional<PolledCard> card;
        std::optional<QString> unreadable;
    };
    static PollResult PollReader(ReaderLink &link);
    void TakePolledCard(const PolledCard &card);
    static QString UnreadableCardText(const QString &reply);
    // "<<": copies the selected new numbers into the table's entry row, one
    // entry each, refusing numbers the table has and stopping at MaxCards.
    void Button1Click();
    // Removes the selected new numbers.
    void DelButton2Click();
    // Looks the number up in the card numbers of the table, the entry row
    // included; when found, reports it, makes that row current and returns true.
    bool FindCardInTable(CardNumber number);

private:
    ReaderLink &m_link;
    CardTableModel &m_table;
    NewCardList &m_list;
    LogSink &m_log;
    MakeCurrentRow m_makeCurrentRow;
};

} // namespace cards

#endif
