#pragma once

#include "cli/commandline.h"
#include "files/readernames.h"

#include <QJsonObject>

// The names the PC keeps of the readers (files/readernames.h), as reader-cli
// shows them and finds a reader by one.
namespace cli {

// The names of every reader as the file holds them. A file that cannot be
// read gives none, and is said once on standard error: a command that only
// shows names goes on without them.
const readernames::ReaderNames &KeptNames();

// The request with --reader NAME turned into that reader's serial: a text
// that is exactly one reader's name. Throws CliFailure (bad usage) when two
// or more readers have that name, naming their serials, or when it is also
// the serial of another reader whose names are kept. A text that is no name
// stays as it is, a serial.
CliRequest WithReaderNamed(const CliRequest &request);

// "name", "place" and "outputs" (four labels, output 1 first) of the reader;
// null where none is kept.
void AddNameKeys(QJsonObject &object, const QString &serial);

} // namespace cli
