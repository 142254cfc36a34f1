#include "reader/leftovercommand.h"

#include "platform/tablewritemarker.h"

#include "reader/readercommands.h"
#include "reader/readerlink.h"
#include "reader/replyparser.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cstring>

namespace {

// The end of whatever the reader holds.
constexpr char CommandEnd = ';';
// Replies taken while waiting for the query's at most: a reader that babbles
// costs no more than this.
constexpr int MaxLeftoverReplies = 16;

} // namespace

bool EndLeftoverCommand(ReaderLink &link)
{
    if (!link.isLoaded() || link.isStopping())
        return false;
    const QByteArray mark = ReaderCommands::QueryNumber.toByteArray();
    const QByteArray markName = ReaderCommands::CommandName(mark).toByteArray();
    // One write: nothing can come between the end and the query.
    const QByteArray bytes = CommandEnd + mark;
    link.Purge();
    bool answered = false;
    if (link.WriteBytes(bytes.constData(), quint32(bytes.size()))) {
        const QDeadlineTimer deadline(link.ReadTimeoutMs());
        for (int taken = 0; taken < MaxLeftoverReplies && !answered; ++taken) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            QByteArray frame = link.ReadAvailable(quint32(left));
            if (frame.isEmpty())
                break;
            char buffer[ReplyBufferBytes] = {};
            std::memcpy(buffer, frame.constData(), size_t(frame.size()));
            ReplyFields fields;
            answered = ParseReply(buffer, quint32(frame.size()), fields) == 0 && markName == fields.ReplyName;
        }
    }
    link.Purge();
    return answered;
}

bool WaitOutCutOffTableWrite(ReaderLink &link, const std::function<void(int milliseconds)> &pause)
{
    // What the dead writer sent after the reader's table mode had ended waits
    // there as a command with no end.
    return TakeCutOffTableWrite(link.ReaderSerial, pause, [&link] { EndLeftoverCommand(link); });
}
