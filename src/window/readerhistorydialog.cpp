/*
 * Shows a reader's snapshots as table rows and reports the one the user picks. ShowIn finds or
 * makes the dialog under its parent, setHistory copies the entries and rebuilds the rows in the
 * same order, and chosen turns the selected row back into an entry of that copy. A row's number is
 * therefore its index in m_history, and sorting the table alone would break the match. The two
 * action buttons emit the entry as a signal and leave the dialog open.
 */
#include "window/readerhistorydialog.h"
#include "window/windowdesign.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("ReaderHistoryDialog", text);
}

// Room for about a dozen snapshots and the change of each in one line.
constexpr QSize DialogSize(860, 380);

} // namespace

ReaderHistoryDialog::ReaderHistoryDialog(QWidget *parent)
    : QDialog(parent)
    , m_summary(new QLabel(this))
    , m_view(new QTableWidget(this))
    , m_writeBack(new QPushButton(this))
    , m_open(new QPushButton(this))
{
    setObjectName(QStringLiteral("HistoryDialog"));
    // A dialog is a window of its own and would not inherit the parent's font and palette without
    // this.
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(Tr("История считывателя"));
    m_summary->setObjectName(QStringLiteral("lbHistorySummary"));
    m_summary->setWordWrap(true);
    m_view->setObjectName(QStringLiteral("twHistory"));
    m_view->setColumnCount(ColumnCount);
    m_view->setHorizontalHeaderLabels(
        {Tr("Время"), Tr("Причина"), Tr("Карт"), Tr("Отпечаток"), Tr("Что изменила следующая запись")});
    ApplyListLook(*m_view, ColumnChange);
    // chosen reads one row only, so no more than one may be selected.
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);

    m_writeBack->setObjectName(QStringLiteral("btHistoryWriteBack"));
    m_writeBack->setText(Tr("Вернуть"));
    m_writeBack->setToolTip(Tr("Записать выбранный снимок в считыватель: настройки, затем таблицу карт, с проверкой"));
    m_open->setObjectName(QStringLiteral("btHistoryOpen"));
    m_open->setText(Tr("Открыть"));
    m_open->setToolTip(Tr("Показать таблицу карт выбранного снимка в таблице окна"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(Tr("Закрыть"));
    // A button with ActionRole triggers neither accepted nor rejected, so the dialog stays open;
    // only Close leads to reject.
    buttons->addButton(m_writeBack, QDialogButtonBox::ActionRole);
    buttons->addButton(m_open, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_writeBack, &QPushButton::clicked, this, [this] {
        // The signal carries a reference into m_history, which the next setHistory replaces; a
        // receiver that needs the entry for longer must copy it.
        if (const snapshots::HistoryEntry *entry = chosen())
            emit writeBackChosen(*entry);
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (const snapshots::HistoryEntry *entry = chosen())
            emit openChosen(*entry);
    });
    connect(m_view, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
    resize(DialogSize);
    // There are no rows yet, so both action buttons start disabled.
    UpdateButtons();
}

ReaderHistoryDialog *ReaderHistoryDialog::ShowIn(QWidget *parent, const QByteArray &serial,
                                                 const QList<snapshots::HistoryEntry> &history)
{
    // An empty name matches any child of this type. Closing only hides the dialog, so a later call
    // finds the same one with its signal connections intact.
    auto *dialog = parent->findChild<ReaderHistoryDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new ReaderHistoryDialog(parent);
    dialog->setHistory(serial, history);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void ReaderHistoryDialog::setHistory(const QByteArray &serial, const QList<snapshots::HistoryEntry> &history)
{
    // Replaced before the rows: changing them can fire itemSelectionChanged, whose handler calls
    // chosen, and that indexes m_history.
    m_history = history;
    m_summary->setText(history.isEmpty()
                           ? Tr("Считыватель %1: снимков нет. Снимок делается перед каждой записью в считыватель.")
                                 .arg(QString::fromLatin1(serial))
                           : Tr("Считыватель %1: снимков %2, новые сверху. Снимок хранит то, что было в "
                                "считывателе перед записью.")
                                 .arg(QString::fromLatin1(serial))
                                 .arg(history.size()));
    m_view->clearContents();
    m_view->setRowCount(int(history.size()));
    for (int row = 0; row < int(history.size()); ++row) {
        const snapshots::HistoryEntry &entry = history.at(row);
        // One text for each column, in the order of enum Column; a column added there needs its
        // cell here, or cells.at(column) runs past the end.
        const QStringList cells{
            entry.snapshot.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
            entry.snapshot.cause,
            QString::number(entry.snapshot.records.size()),
            entry.fingerprint,
            entry.followed ? snapshots::ChangeText(*entry.followed) : Tr("не сравнить: считыватель не ответил"),
        };
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            if (column == ColumnCards)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The time cell's tooltip gives the entry's id, which no column shows; the others
            // repeat their text, for when the column is too narrow for it.
            item->setToolTip(column == ColumnTime ? entry.id : cells.at(column));
            m_view->setItem(row, column, item);
        }
    }
    if (!history.isEmpty())
        m_view->selectRow(0);
    // Called even after selectRow, since the selection signal does not fire when the selection
    // stays as it was, as with an empty history.
    UpdateButtons();
}

const snapshots::HistoryEntry *ReaderHistoryDialog::chosen() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_view->selectedRanges();
    if (ranges.isEmpty())
        return nullptr;
    const int row = ranges.first().topRow();
    // With three entries, row 2 gives the last one and row 3 gives null. The pointer holds only
    // until m_history is replaced.
    return row >= 0 && row < m_history.size() ? &m_history.at(row) : nullptr;
}

void ReaderHistoryDialog::UpdateButtons()
{
    const bool any = chosen() != nullptr;
    m_writeBack->setEnabled(any);
    m_open->setEnabled(any);
}
