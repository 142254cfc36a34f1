#include "app/programend.h"

#include "app/cardlistcommands.h"
#include "app/handlerguard.h"
#include "platform/logsink.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <csignal>

namespace {

// The most dialogs, one above the other, that a signal's end answers: more
// than the tool ever stacks.
constexpr int MaxOpenDialogs = 16;

// The name a user knows a termination signal by.
QString SignalName(int signalNumber)
{
#ifdef Q_OS_UNIX
    if (signalNumber == SIGTERM)
        return QStringLiteral("SIGTERM");
    if (signalNumber == SIGHUP)
        return QStringLiteral("SIGHUP");
#endif
    return QString::number(signalNumber);
}

} // namespace

ProgramEnd::ProgramEnd(QWidget &window, CardListCommands &cardList, LogSink &log,
                       std::function<void()> commitTypedText)
    : m_window(window)
    , m_cardList(cardList)
    , m_log(log)
    , m_commitTypedText(std::move(commitTypedText))
{
}

bool ProgramEnd::MayClose()
{
    bool goOn = m_endingOnSignal;
    if (!goOn)
        RunHandler(&m_window, [&] { goOn = m_cardList.ConfirmTableLoss(); });
    return goOn;
}

void ProgramEnd::EndOnSignal(int signalNumber)
{
    if (m_endingOnSignal)
        return;
    m_endingOnSignal = true;
    // A question or a file dialog open now is answered "Отмена", so that the
    // command that asked ends before the window does.
    for (int open = 0; open < MaxOpenDialogs; ++open) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // Once the loops of those dialogs have given back control.
    QTimer::singleShot(0, &m_window, [this, signalNumber] {
        int status = 0;
        RunHandler(&m_window, [&] {
            // What is typed, in the entry row too, is what the user means to keep.
            m_commitTypedText();
            m_log.ColorLog(QCoreApplication::translate("MainWindow", "Программа завершается по сигналу %1")
                               .arg(SignalName(signalNumber)),
                           LogColour::Black);
            if (m_cardList.KeepUnsavedTable(CardListCommands::TableLoss::ProgramEnded)
                == CardListCommands::TableKeeping::NotKept)
                status = 1;
        });
        m_window.close();
        QCoreApplication::exit(status);
    });
}
