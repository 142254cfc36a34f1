#pragma once

#include "settingsstore.h"

class LogSink;
class ReaderLink;

// The exchange of the reader's settings. Every step logs what it does in
// black; an "Ok" line, and a true result, means the reader answered (read)
// or echoed the value sent (write). A reply that does not come leaves the
// store as it was. A mode or speed that is not an integer, in a reply or in
// the store, throws cards::ConversionError, which ends the caller's sequence
// where it stands: what was done before stays done.

bool ReadDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log);
bool ReadModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log);
bool ReadModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log);

// Each sends the store's value and shows what the reader then holds (the
// speed is compared only, the store keeps its choice). The address is sent
// cut to what the reader takes, and compared whole, so an address cut for
// sending never counts as confirmed.
bool WriteDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log);
bool WriteModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log);
bool WriteModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log);

// Has the reader keep its settings over a power cycle; any reply counts.
bool SaveReaderConfig(ReaderLink &link, LogSink &log);

// The three reads, in the order mode, address, speed.
void ReadReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log);

// The three writes and then the save; does nothing unless the link is ready.
// A conversion error on the way means the save is not sent.
void WriteReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log);
