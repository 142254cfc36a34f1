// backup and restore: a reader's table and settings kept in a file of a
// folder, one per reader, and written back. A backup is a snapshot file
// (readersnapshot.h) of the cause "backup", named after the reader's serial
// as its snapshot folder is: one format serves both, byte for byte, with the
// settings and the table's fingerprint.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cards/cardfingerprint.h"
#include "cli/clifailure.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/readersatonce.h"
#include "cli/readernaming.h"
#include "cli/writeback.h"
#include "files/readernames.h"
#include "platform/datafolder.h"
#include "files/wholefile.h"
#include "platform/showntext.h"
#include "reader/readerjobs.h"
#include "reader/readersnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <mutex>
#include <vector>

namespace cli {

namespace {

// A full table with its JSON cards takes some 40 KB: more is no backup.
constexpr qint64 MaxBackupBytes = 4 * 1024 * 1024;

const QString Extension = QStringLiteral(".json");

QString SerialText(const QByteArray &serial)
{
    return ShownText(QString::fromLatin1(serial));
}

// The reader's file in a backup folder: its serial as its snapshot folder
// is named, so that any serial can name it.
QString BackupFileName(const QByteArray &serial)
{
    return snapshots::ReaderFolderName(serial) + Extension;
}

// One reader's backup, made: what --json tells of it.
struct BackupMade
{
    QByteArray serial;
    int cards = 0;
    QString fingerprint;
    QString path;
};

// Reads the reader's table and settings and writes them to its file in the
// folder, replaced whole or not at all. A table or a setting that does not
// come is no backup: the file is left as it was.
int BackUpReader(const ReaderBridge &bridge, const AttachedReader &reader, const CliRequest &request,
                 const QDir &folder, std::optional<BackupMade> &made)
{
    OpenReader session(bridge, reader, request.reader);
    const jobs::HeldRead read = jobs::ReadHeld(session.link());
    if (read.failure) {
        console::Err(ReaderCli::tr("%1: %2; no backup was written").arg(session.serial(), *read.failure));
        return session.FailureStatus();
    }
    snapshots::ReaderSnapshot held = *read.held;
    // A setting the reader refused to tell would not come back on restore.
    QStringList untold;
    if (!held.mode)
        untold << QStringLiteral("mode");
    if (!held.address)
        untold << QStringLiteral("address");
    if (!held.speed)
        untold << QStringLiteral("speed");
    if (!untold.isEmpty()) {
        console::Err(ReaderCli::tr("%1: the reader did not tell its %2; no backup was written")
                         .arg(session.serial(), untold.join(QStringLiteral(", "))));
        return ExitRefused;
    }
    held.cause = QStringLiteral("backup");
    const QString path = folder.filePath(BackupFileName(reader.serial));
    QByteArray bytes = snapshots::FormatSnapshot(held);
    // The names the PC keeps of the reader go with it, for a restore on
    // another PC or to a reader that replaces it.
    if (const readernames::ReaderName names = KeptNames().Of(session.serial()); !names.isEmpty()) {
        QJsonObject backup = QJsonDocument::fromJson(bytes).object();
        backup.insert(QStringLiteral("names"), readernames::FormatReaderName(names));
        bytes = QJsonDocument(backup).toJson(QJsonDocument::Indented);
    }
    if (const std::optional<QString> reason = cards::WriteWholeFile(path, bytes))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot write %1: %2").arg(path, *reason)};
    const int count = int(held.records.size());
    const QString fingerprint = cards::TableFingerprint(held.records);
    if (!request.json) {
        console::Out((count == 1 ? ReaderCli::tr("%1: backed up %n card (fingerprint %2) into %3", nullptr, count)
                                 : ReaderCli::tr("%1: backed up %n cards (fingerprint %2) into %3", nullptr, count))
                         .arg(session.serial(), fingerprint, path));
    }
    made = BackupMade{reader.serial, count, fingerprint, path};
    return ExitDone;
}

// A backup file read and checked: a snapshot of a reader whose records are
// those its fingerprint was made of.
struct BackupFile
{
    QString path;
    snapshots::ReaderSnapshot snapshot;
    QString fingerprint;
    // The reader's names as the PC kept them; nothing in a backup of a
    // reader without names, and in a snapshot file.
    std::optional<readernames::ReaderName> names;
};

// Throws CliFailure (bad usage) for a file that cannot be read or is no
// backup, and for one whose records are not those it was made with.
BackupFile ReadBackupFile(const QString &path)
{
    QByteArray bytes;
    if (const std::optional<QString> reason = cards::ReadWholeFile(path, bytes, MaxBackupBytes))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot read %1: %2").arg(path, *reason)};
    std::optional<snapshots::ReaderSnapshot> snapshot = snapshots::ParseSnapshot(bytes);
    const QString kept = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("fingerprint")).toString();
    if (!snapshot || snapshot->serial.isEmpty() || kept.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1 is no backup: not a file that reader-cli backup writes").arg(path)};
    // A file edited by hand or damaged on its way holds other records than
    // the reader had: nothing of it goes out.
    const QString fingerprint = cards::TableFingerprint(snapshot->records);
    if (fingerprint != kept)
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: its records have the fingerprint %2, not the %3 it was "
                                                  "written with: the file was changed or is damaged")
                                        .arg(path, fingerprint, ShownValue(kept))};
    std::optional<readernames::ReaderName> names;
    if (const QJsonValue kept = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("names")); !kept.isUndefined()) {
        names = readernames::ParseReaderName(kept);
        if (!names)
            throw CliFailure{ExitUsage, ReaderCli::tr("%1: its names are not a reader's name, place and output labels")
                                            .arg(path)};
    }
    return {path, std::move(*snapshot), fingerprint, std::move(names)};
}

QString MismatchText(const BackupFile &file, const AttachedReader &reader)
{
    return ReaderCli::tr("%1 is the backup of %2, not of %3; nothing was sent")
        .arg(file.path, SerialText(file.snapshot.serial), SerialText(reader.serial));
}

// One reader and the backup it gets.
struct RestoreJob
{
    AttachedReader reader;
    BackupFile file;
};

// restore --from FILE: the one reader chosen gets the file. A file of
// another reader goes to it only when both were named, the file by its path
// and the reader by --reader: a reader taken as the only one attached is no
// choice of the user's.
QList<RestoreJob> JobOfFile(const ReaderBridge &bridge, const CliRequest &request)
{
    if (request.all)
        throw CliFailure{ExitUsage, ReaderCli::tr("restore --all needs --from DIR, a folder of backups; %1 is a file")
                                        .arg(request.from)};
    BackupFile file = ReadBackupFile(request.from);
    const AttachedReader reader = PickReader(bridge, request.reader);
    if (file.snapshot.serial != reader.serial) {
        if (request.reader.isEmpty())
            throw CliFailure{ExitUsage, MismatchText(file, reader) + ReaderCli::tr("; --reader %1 writes it all the same")
                                                                         .arg(SerialText(reader.serial))};
        console::Err(ReaderCli::tr("reader-cli: %1: %2 is the backup of %3; it goes to %1 as --reader names it")
                         .arg(SerialText(reader.serial), file.path, SerialText(file.snapshot.serial)));
    }
    return {RestoreJob{reader, std::move(file)}};
}

// restore --from DIR: each reader its own file, DIR/<serial>.json, which must
// hold that reader's backup. Every file is read and checked before any
// reader is touched. With --all a reader without a file and a file without
// a reader are each named and left alone; one reader's missing file is bad
// usage.
QList<RestoreJob> JobsOfFolder(const ReaderBridge &bridge, const CliRequest &request, int &status)
{
    const QDir folder(request.from);
    const QList<AttachedReader> attached = ChosenReaders(bridge, request.reader, request.all);
    const QList<AttachedReader> readers =
        UsableReaders(attached, status, ReaderCli::tr("nothing was written to them"));
    QStringList unclaimed = folder.entryList({QStringLiteral("*") + Extension}, QDir::Files, QDir::Name);
    for (const AttachedReader &reader : attached)
        unclaimed.removeAll(BackupFileName(reader.serial));

    QList<RestoreJob> jobs;
    for (const AttachedReader &reader : readers) {
        const QString path = folder.filePath(BackupFileName(reader.serial));
        if (!QFileInfo::exists(path)) {
            if (!request.all)
                throw CliFailure{ExitUsage, ReaderCli::tr("%1: no backup of it in %2 (%3)")
                                                .arg(SerialText(reader.serial), request.from, path)};
            console::Err(ReaderCli::tr("reader-cli: %1: no backup of it in %2; it was left alone")
                             .arg(SerialText(reader.serial), request.from));
            continue;
        }
        BackupFile file = ReadBackupFile(path);
        // Named by the folder, not by the user: a file of another reader
        // under this one's name is never written.
        if (file.snapshot.serial != reader.serial)
            throw CliFailure{ExitUsage, MismatchText(file, reader)};
        jobs << RestoreJob{reader, std::move(file)};
    }
    for (const QString &name : std::as_const(unclaimed))
        console::Err(ReaderCli::tr("reader-cli: %1: no reader with that serial is attached").arg(folder.filePath(name)));
    if (jobs.isEmpty() && !readers.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("no backup in %1 of any reader attached; nothing was sent").arg(request.from)};
    return jobs;
}

} // namespace

int RunBackup(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    const QList<AttachedReader> chosen = ChosenReaders(bridge, request.reader, request.all);
    const QDir folder(request.output);
    if (!folder.exists() && !QDir().mkpath(request.output))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot make the folder %1").arg(request.output)};
    int status = ExitDone;
    const QList<AttachedReader> readers = UsableReaders(chosen, status, ReaderCli::tr("nothing was read from them"));
    // Each reader's job fills its own place: the threads share nothing else.
    std::vector<std::optional<BackupMade>> made(std::size_t(readers.size()));
    status = std::max(status, RunForEachReader(readers, [&](const AttachedReader &reader) {
        const auto at = std::find_if(readers.begin(), readers.end(),
                                     [&](const AttachedReader &r) { return r.serial == reader.serial; });
        return BackUpReader(bridge, reader, request, folder, made[std::size_t(at - readers.begin())]);
    }));
    if (request.json) {
        // The backups written; a reader left without one is said on standard error.
        QJsonArray list;
        for (const std::optional<BackupMade> &one : made) {
            if (one)
                list.append(QJsonObject{{"serial", QString::fromLatin1(one->serial)},
                                        {"cards", one->cards},
                                        {"fingerprint", one->fingerprint},
                                        {"path", one->path}});
        }
        console::OutBytes(console::JsonText(QJsonDocument(list)));
    }
    return status;
}

int RunRestore(const CliRequest &request)
{
    const QFileInfo from(request.from);
    if (!from.exists())
        throw CliFailure{ExitUsage, ReaderCli::tr("no folder or file %1").arg(request.from)};
    const ReaderBridge &bridge = LoadBridge();
    int status = ExitDone;
    const QList<RestoreJob> jobs = from.isDir() ? JobsOfFolder(bridge, request, status) : JobOfFile(bridge, request);
    QList<AttachedReader> readers;
    for (const RestoreJob &job : jobs)
        readers << job.reader;
    return std::max(status, RunForEachReader(readers, [&](const AttachedReader &reader) {
        const RestoreJob &job = *std::find_if(jobs.begin(), jobs.end(),
                                              [&](const RestoreJob &j) { return j.reader.serial == reader.serial; });
        OpenReader session(bridge, reader, request.reader);
        const QString serial = session.serial();
        const int restored = WriteBack(session, request, job.file.snapshot, QStringLiteral("restore"),
                         {[&](const QString &change) {
                              return ReaderCli::tr("%1: restore from %2 would change: %3; nothing was sent")
                                  .arg(serial, job.file.path, change);
                          },
                          [&](const QString &change) {
                              return ReaderCli::tr("%1: restored from %2 (%3): %4")
                                  .arg(serial, job.file.path, job.file.fingerprint, change);
                          }});
        if (restored != ExitDone || request.dryRun || !job.file.names)
            return restored;
        // One reader at a time: each save reads the file and writes it whole.
        static std::mutex namesSaved;
        const std::lock_guard lock(namesSaved);
        if (const std::optional<QString> why = readernames::SaveReaderName(ReaderNamesFile(), serial, *job.file.names)) {
            console::Err(ReaderCli::tr("%1: its names were not kept: %2").arg(serial, *why));
            return int(ExitUsage);
        }
        return restored;
    }));
}

} // namespace cli
