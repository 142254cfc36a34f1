// The settings of one reader written as settings and plan apply both do it:
// what the reader holds is compared first, a value it holds already is not
// sent again, each value sent is confirmed by the reader's echo, and a save
// (SAVECONFIG) keeps them over a power cut.
#pragma once

#include "reader/readerhistory.h"
#include "reader/readersnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LogSink;

namespace cli {

class OpenReader;

// The settings a command asks a reader to hold; a value not given is left as it is.
struct SettingsAsked
{
    std::optional<int> mode;
    std::optional<QString> address;
    std::optional<int> speed;

    bool any() const { return mode || address || speed; }
};

// Which of the settings asked for the reader holds already (an address
// as a number: "a" is "0A"); none without what it holds.
struct SettingsWanted
{
    SettingsWanted(const SettingsAsked &asked, const std::optional<snapshots::ReaderSnapshot> &held);
    bool anyToSend() const { return !changes.isEmpty(); }

    bool modeHeld = false;
    bool addressHeld = false;
    bool speedHeld = false;
    QList<snapshots::SettingChange> changes; // each one that would go, from what the reader holds
};

// What would be sent, one part each: "mode 1 -> 0", "address ? -> 0A", "save".
QStringList WouldSend(const SettingsWanted &wanted, bool save);

// --dry-run: each setting that would go, from what the reader holds, after
// the prefix; then the change in one line ("SERIAL: would send: ...", or
// "SERIAL: would skip: unchanged" when nothing would go).
void PrintWouldSet(const QString &serial, const QString &prefix, const SettingsWanted &wanted, bool save);

// The settings asked for that the reader does not hold (all of them when
// wanted holds none) sent one by one, each line after the prefix, then the
// save when asked; a refusal or a reply not understood is a red line and the
// next step still runs. The exit status.
int SendSettings(OpenReader &session, LogSink &log, const SettingsAsked &asked, const SettingsWanted &wanted,
                 bool save, const QString &prefix);

// "no reply from the reader"
QString NoReplyText();

} // namespace cli
