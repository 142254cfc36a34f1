#include "readersettings.h"

#include "cards/integerconversion.h"
#include "logsink.h"
#include "readercommands.h"
#include "readerlink.h"
#include "readertext.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The reader accepts at most two characters of address.
constexpr int ModbusAddrChars = 2;

// One command and its reply; true when the reply came.
bool Exchange(ReaderLink &link, QByteArrayView command)
{
    link.SendCommand(command);
    return link.ReadReply() == 0;
}

QString ReplyText(const ReaderLink &link)
{
    return DecodeReaderText(link.ReplyValue());
}

void Log(LogSink &log, const QString &text)
{
    log.ColorLog(text, LogColour::Black);
}

// Shows the selected item's text, or the empty text when none is selected.
void ShowSelectedItem(QComboBox *box)
{
    box->setEditText(box->itemText(box->currentIndex()));
}

} // namespace

void ReadReaderSettings(ReaderLink &link, const SettingsControls &controls, LogSink &log)
{
    Log(log, QStringLiteral("Чтение DevMode"));
    if (Exchange(link, ReaderCommands::QueryDeviceMode)) {
        const int mode = cards::StrictToInt(ReplyText(link));
        // An index outside the items leaves no item selected.
        controls.cbDevMode->setCurrentIndex(mode);
        ShowSelectedItem(controls.cbDevMode);
        Log(log, QStringLiteral("DevMode Ok"));
    }

    Log(log, QStringLiteral("Чтение ModBusAddr"));
    if (Exchange(link, ReaderCommands::QueryModbusAddr)) {
        controls.edModBusAddr->setText(ReplyText(link));
        Log(log, QStringLiteral("ModBusAddr Ok"));
    }

    Log(log, QStringLiteral("Чтение ModBusSpeed"));
    if (!Exchange(link, ReaderCommands::QueryModbusSpeed))
        return;
    QComboBox *speedBox = controls.cbModBusSpeed;
    // Every item is tested, the item's text converted before the reply; a
    // speed that matches no item keeps the selection as it was.
    for (int i = 0; i < speedBox->count(); ++i) {
        const int itemSpeed = cards::StrictToInt(speedBox->itemText(i));
        if (itemSpeed == cards::StrictToInt(ReplyText(link)))
            speedBox->setCurrentIndex(i);
    }
    // Also replaces a "-----" shown while the reader was away.
    ShowSelectedItem(speedBox);
    Log(log, QStringLiteral("ModBusSpeed Ok"));
}

void WriteReaderSettings(ReaderLink &link, const SettingsControls &controls, LogSink &log)
{
    if (!link.hasFlag(LinkReady))
        return;

    QComboBox *modeBox = controls.cbDevMode;
    Log(log, QStringLiteral("Запись DevMode"));
    if (Exchange(link, ReaderCommands::SetDeviceMode(modeBox->currentIndex()))) {
        const int mode = cards::StrictToInt(ReplyText(link));
        if (mode == modeBox->currentIndex())
            Log(log, QStringLiteral("DevMode Ok"));
        // A mode the box has no item for leaves it with no item and an empty text.
        modeBox->setCurrentIndex(mode);
        ShowSelectedItem(modeBox);
    }

    QLineEdit *addrEdit = controls.edModBusAddr;
    Log(log, QStringLiteral("Запись ModBusAddr"));
    const QByteArray address = EncodeReaderText(addrEdit->text());
    if (Exchange(link, ReaderCommands::SetModbusAddr(address.left(ModbusAddrChars)))) {
        // The whole text is compared, so an address cut for sending never counts as confirmed.
        if (address == QByteArray(link.ReplyValue()))
            Log(log, QStringLiteral("ModBusAddr Ok"));
        addrEdit->setText(ReplyText(link));
    }

    QComboBox *speedBox = controls.cbModBusSpeed;
    Log(log, QStringLiteral("Запись ModBusSpeed"));
    const int speed = cards::StrictToInt(speedBox->itemText(speedBox->currentIndex()));
    if (Exchange(link, ReaderCommands::SetModbusSpeed(speed))) {
        const int shownSpeed = cards::StrictToInt(speedBox->currentText());
        if (shownSpeed == cards::StrictToInt(ReplyText(link)))
            Log(log, QStringLiteral("ModBusSpeed Ok"));
    }

    Log(log, QStringLiteral("Запись SaveConfig"));
    if (Exchange(link, ReaderCommands::SaveConfig))
        Log(log, QStringLiteral("SaveConfig Ok"));
}
