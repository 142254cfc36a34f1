#ifndef CARDS_NEWCARDCAPTURE_H
#define CARDS_NEWCARDCAPTURE_H

#include "cards/cardimage.h"
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "cards/newcardlist.h"

#include <functional>
#include <optional>

class LogSink;

namespace cards {

// The most numbers the new-card list holds: no more than the card table takes.
constexpr int MaxNewCards = MaxCards;

// A card a poll found held at the reader that differs from the one of the
// last poll: its number and the reply's text.
struct PolledCard
{
    CardNumber number = 0;
    QString text;
};

// What one poll of the reader came to (the exchange is the reader's, see
// reader/readerjobs.h): whether a reply came, a card newly held, and a reply
// that names no card number (not an unsigned 64-bit number: "-5", 23 digits),
// which is neither a card nor "no card" and comes back in unreadable once for
// each new such reply, for a red line (UnreadableCardText) and nothing else.
struct PollResult
{
    bool answered = false;
    std::optional<PolledCard> card;
    std::optional<QString> unreadable;
};

// The new-card list's side of the capture: puts the numbers of cards
// presented to the reader into the new-card list, and copies selected ones
// into the card table.
class NewCardCapture
{
public:
    // Makes a row of the card grid the current row, as the user moving to it
    // would (the output boxes then follow it).
    using MakeCurrentRow = std::function<void(int row)>;

    NewCardCapture(CardTableModel &table, NewCardList &list, LogSink &log, MakeCurrentRow makeCurrentRow);

    // A poll's outcome: the card it found into the list, or the red line of
    // a reply that names no card. A repeat or "no card" does nothing.
    void TakePoll(const PollResult &result);
    // Puts the number into the list, refusing one the list has and one more
    // than MaxNewCards, each with a red line.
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
    CardTableModel &m_table;
    NewCardList &m_list;
    LogSink &m_log;
    MakeCurrentRow m_makeCurrentRow;
};

} // namespace cards

#endif
