#include "cards/readertable.h"

#include "cards/cardimage.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "platform/logsink.h"

#include <QCoreApplication>

namespace cards {

bool ApplyReaderTable(CardTableModel &table, const ReaderTable &read, LogSink &log,
                      const std::function<bool()> &beforeReplacing)
{
    if (beforeReplacing && !beforeReplacing())
        return false;
    table.ClearCardTable();
    table.NoteReaderHolds({});
    if (read.announced == 0)
        return true;
    const int count = int(qMin<qsizetype>(read.records.size(), MaxCards));
    CardImage image{};
    for (int i = 0; i < count; ++i)
        SetCardRecordAt(image, i, read.records[i]);
    table.FillFromCardImage(image, count);
    table.NoteReaderHolds(EntryRows(table));
    log.ColorLog(QCoreApplication::translate("CardTransfer", "Считано карт - %1 ").arg(count), LogColour::Black);
    return true;
}

} // namespace cards
