#pragma once

#include "cli/commandline.h"

// The commands of reader-cli. Each returns the exit status, or throws
// CliFailure; every reader it opens is closed again before it returns.
namespace cli {

int RunList(const CliRequest &request);
int RunInfo(const CliRequest &request);
int RunSettings(const CliRequest &request);
int RunCardsRead(const CliRequest &request);
int RunCardsWrite(const CliRequest &request);
int RunCardsCompare(const CliRequest &request);
int RunCardsGrant(const CliRequest &request);
int RunCardsRevoke(const CliRequest &request);
int RunCardsDiff(const CliRequest &request);
int RunHistory(const CliRequest &request);
int RunUndo(const CliRequest &request);
int RunBackup(const CliRequest &request);
int RunRestore(const CliRequest &request);
int RunWatch(const CliRequest &request);
int RunAllow(const CliRequest &request);
int RunName(const CliRequest &request);
int RunReport(const CliRequest &request);
int RunPlanCheck(const CliRequest &request);
int RunPlanApply(const CliRequest &request);

// A reader model's USB ID as allow takes it, VVVV:PPPP in hexadecimal,
// lower-cased; empty when the text is anything else.
QString ParseUsbId(const QString &text);

} // namespace cli
