#include "window/commandrouter.h"

#include "app/handlerguard.h"
#include "window/cardgrideditor.h"
#include "window/cardgridview.h"

#include <QWidget>

CommandRouter::CommandRouter(QWidget &window, CardGridView &grid, CardGridEditor &editor,
                             std::function<bool()> readerConnected)
    : m_window(window)
    , m_grid(grid)
    , m_editor(editor)
    , m_readerConnected(std::move(readerConnected))
{
}

void CommandRouter::RunRouted(const std::function<void()> &handler)
{
    RunHandler(&m_window, handler);
    m_editor.FollowReplacedTable();
}

void CommandRouter::RunCommand(const std::function<void()> &handler, bool entryRowIsCard)
{
    // The grid holds what is typed into a cell as typed: a command sees it
    // even while the cell's editor is still open.
    m_grid.CommitOpenEdit();
    if (entryRowIsCard)
        RunHandler(&m_window, [this] { m_editor.CommitTypedEntryRow(); });
    RunRouted(handler);
}

void CommandRouter::RunReaderCommand(const std::function<void()> &handler, bool entryRowIsCard)
{
    RunCommand(
        [this, &handler] {
            if (!m_readerConnected())
                return;
            handler();
        },
        entryRowIsCard);
}
