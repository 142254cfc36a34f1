#include "cards/newcardcapture.h"

#include "platform/logsink.h"

#include <QCoreApplication>

namespace cards {

NewCardCapture::NewCardCapture(CardTableModel &table, NewCardList &list, LogSink &log,
                               MakeCurrentRow makeCurrentRow)
    : m_table(table), m_list(list), m_log(log), m_makeCurrentRow(std::move(makeCurrentRow))
{
}

void NewCardCapture::TakePoll(const PollResult &result)
{
    if (result.card)
        TakePolledCard(*result.card);
    if (result.unreadable)
        m_log.ColorLog(UnreadableCardText(*result.unreadable), LogColour::Red);
}

QString NewCardCapture::UnreadableCardText(const QString &reply)
{
    return QCoreApplication::translate("NewCardCapture", "Считыватель сообщил номер карты «%1»: это не номер карты (целое от 0 до 18446744073709551615); карта не взята")
        .arg(reply);
}

void NewCardCapture::TakePolledCard(const PolledCard &card)
{
    for (int i = 0; i < m_list.count(); ++i) {
        // Compared as numbers, so two spellings of one number count as the same card.
        if (TextToCardNumber(m_list.text(i)) == card.number) {
            m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Карта уже есть в списке новых карт"), LogColour::Red);
            return;
        }
    }
    // Checked after the duplicates, so a card already in a full list is reported as a duplicate.
    if (m_list.count() >= MaxNewCards) {
        m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Список новых карт заполнен (%1): карта %2 не добавлена")
                           .arg(MaxNewCards)
                           .arg(card.text),
                       LogColour::Red);
        return;
    }
    m_list.appendSelected(card.text);
    m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Новая карта считана"), LogColour::Black);
}

bool NewCardCapture::FindCardInTable(CardNumber number)
{
    const int row = m_table.FindCardInTable(number);
    if (row < 0)
        return false;
    m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Номер %1 уже есть в списке").arg(number), LogColour::Red);
    m_makeCurrentRow(row);
    return true;
}

void NewCardCapture::Button1Click()
{
    bool anySelected = false;
    for (int i = 0; i < m_list.count() && !anySelected; ++i)
        anySelected = m_list.isSelected(i);
    if (!anySelected) {
        m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Карты не выделены"), LogColour::Red);
        return;
    }
    m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Копирование новых карт в список"), LogColour::Black);
    for (int i = 0; i < m_list.count(); ++i) {
        if (!m_list.isSelected(i))
            continue;
        const QString text = m_list.text(i);
        // A number found in the table is skipped with the red line and row change made by
        // FindCardInTable; the remaining selected numbers are still tried.
        if (FindCardInTable(TextToCardNumber(text)))
            continue;
        if (!m_table.AppendCapturedCard(text)) {
            m_log.ColorLog(TableFullText(), LogColour::Red);
            break;
        }
    }
    m_list.deselectAll();
}

void NewCardCapture::DelButton2Click()
{
    bool removed = false;
    // Runs from the end because a removal shifts the later items: with 1 and 2 selected, removing
    // 1 first would move 2 to index 1 and the loop would miss it.
    for (int i = m_list.count() - 1; i >= 0; --i) {
        if (m_list.isSelected(i)) {
            m_list.removeAt(i);
            removed = true;
        }
    }
    if (!removed) {
        m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Новые карты не выделены"), LogColour::Red);
        return;
    }
    m_log.ColorLog(QCoreApplication::translate("NewCardCapture", "Карты удалены"), LogColour::Black);
}

} // namespace cards
