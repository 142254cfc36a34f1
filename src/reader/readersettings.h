#pragma once

#include "settings/settingsstore.h"

class LogSink;
class ReaderLink;

// The exchange of the reader's settings. Every step logs what it does in
// black; an "Ok" line, and the result Ok, means the reader answered (read)
// or echoed the value sent (write). A reply that does not come, a refusal
// ("ERROR=<name>;") and a mode or speed reply that is no integer leave the
// store as it was and the step says which it was; the caller goes on with its
// next step. A mode or speed in the store that is not an integer (the
// operator's own choice) throws cards::ConversionError, which ends the
// caller's sequence where it stands: what was done before stays done.

// What became of one step.
enum class SettingStep {
    Ok,           // answered, or the value sent confirmed
    NoReply,      // nothing came
    Refused,      // the reader refused the command
    Unreadable,   // a mode or speed reply that is no integer
    NotConfirmed, // the reader holds another value than the one sent
};

SettingStep ReadDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log);
SettingStep ReadModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log);
SettingStep ReadModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log);

// Each sends the store's value and shows what the reader then holds (the
// speed is compared only, the store keeps its choice). The address is sent
// cut to what the reader takes, and compared whole, so an address cut for
// sending never counts as confirmed.
SettingStep WriteDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log);
SettingStep WriteModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log);
SettingStep WriteModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log);

// Has the reader keep its settings over a power cycle; any reply but a
// refusal counts.
SettingStep SaveReaderConfig(ReaderLink &link, LogSink &log);

// The three reads, in the order mode, address, speed. A refused or
// unreadable reply is a red line, and the next read still runs.
void ReadReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log);

// The three writes and then the save; does nothing unless the link is ready.
// A refused or unreadable reply is a red line, and the next step still runs;
// a speed item that is no integer throws before the speed is sent, so that
// neither it nor the save goes out; a speed typed over the box that is no
// integer throws once the speed went out, when its echo is compared, and the
// save is not sent.
void WriteReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log);
