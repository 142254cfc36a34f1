#pragma once

class QComboBox;
class QLineEdit;
class LogSink;
class ReaderLink;

// The Settings tab's three controls, which are the only store of the
// reader's settings in the tool.
struct SettingsControls
{
    QComboBox *cbDevMode;       // operating mode: item 0 every card, item 1 only listed cards
    QLineEdit *edModBusAddr;    // Modbus address, hexadecimal text as the reader holds it
    QComboBox *cbModBusSpeed;   // Modbus speed in bit/s
};

// Fills the controls from the reader, one exchange per setting, logging each
// step in black. A reply that does not come leaves its control as it was.
// A mode or speed reply that is not an integer throws cards::ConversionError,
// which ends the routine where it stands: what was done before stays done.
void ReadReaderSettings(ReaderLink &link, const SettingsControls &controls, LogSink &log);

// Sends the three settings and then has the reader save them; does nothing
// unless the link is ready. Each "Ok" line is logged only when the reader
// echoes the value sent. A speed that is not an integer (no item selected)
// or a mode or speed reply that is not one throws cards::ConversionError,
// and then the save command is not sent.
void WriteReaderSettings(ReaderLink &link, const SettingsControls &controls, LogSink &log);
