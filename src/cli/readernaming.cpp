#include "cli/readernaming.h"
#include "cli/clitext.h"

#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "platform/datafolder.h"
#include "platform/showntext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

namespace {

QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonObject NameObject(const QString &serial, const readernames::ReaderName &name)
{
    QJsonObject object{{"serial", serial}};
    object.insert("name", TextOrNull(name.name));
    object.insert("place", TextOrNull(name.place));
    QJsonArray outputs;
    for (const QString &label : name.outputs)
        outputs.append(TextOrNull(label));
    object.insert("outputs", outputs);
    return object;
}

void PrintName(const QString &serial, const readernames::ReaderName &name, bool json)
{
    if (json) {
        console::OutBytes(console::JsonText(QJsonDocument(NameObject(serial, name))));
        return;
    }
    const QString none = ReaderCli::tr("(none)");
    console::Out(ReaderCli::tr("serial   %1").arg(ShownText(serial)));
    console::Out(ReaderCli::tr("name     %1").arg(name.name.isEmpty() ? none : ShownText(name.name)));
    console::Out(ReaderCli::tr("place    %1").arg(name.place.isEmpty() ? none : ShownText(name.place)));
    for (int i = 0; i < readernames::OutputCount; ++i) {
        const QString &label = name.outputs[std::size_t(i)];
        console::Out(ReaderCli::tr("output %1 %2").arg(i + 1).arg(label.isEmpty() ? none : ShownText(label)));
    }
}

} // namespace

const readernames::ReaderNames &KeptNames()
{
    static const readernames::ReaderNames names = [] {
        readernames::ReaderNames loaded(ReaderNamesFile());
        if (const std::optional<QString> problem = loaded.Load())
            console::Err(QStringLiteral("reader-cli: ") + *problem);
        return loaded;
    }();
    return names;
}

CliRequest WithReaderNamed(const CliRequest &request)
{
    if (request.reader.isEmpty())
        return request;
    const QStringList serials = KeptNames().SerialsNamed(request.reader);
    if (serials.size() > 1) {
        throw CliFailure{ExitUsage, ReaderCli::tr("the name \"%1\" is that of %2 readers: %3; choose one with "
                                                  "--reader SERIAL")
                                        .arg(ShownText(request.reader))
                                        .arg(serials.size())
                                        .arg(serials.join(QStringLiteral(", ")))};
    }
    // A name that is also the serial of another reader kept here could mean
    // either: neither is guessed.
    if (serials.size() == 1 && serials.first() != request.reader && KeptNames().Serials().contains(request.reader)) {
        throw CliFailure{ExitUsage, ReaderCli::tr("\"%1\" is the name of reader %2 and the serial of another; "
                                                  "name one of them otherwise")
                                        .arg(ShownText(request.reader), serials.first())};
    }
    CliRequest named = request;
    if (serials.size() == 1)
        named.reader = serials.first();
    return named;
}

void AddNameKeys(QJsonObject &object, const QString &serial)
{
    const QJsonObject name = NameObject(serial, KeptNames().Of(serial));
    for (const char *key : {"name", "place", "outputs"})
        object.insert(key, name.value(key));
}

int RunName(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    const QString serial = QString::fromLatin1(PickReader(bridge, request.reader).serial);
    // Read again here rather than taken from KeptNames: a file that cannot be
    // read is this command's failure, and nothing is written over it.
    readernames::ReaderNames names(ReaderNamesFile());
    if (const std::optional<QString> problem = names.Load())
        throw CliFailure{ExitUsage, *problem};
    readernames::ReaderName name = names.Of(serial);
    if (!request.readerName && !request.place && request.outputLabels.isEmpty()) {
        PrintName(serial, name, request.json);
        return ExitDone;
    }
    if (request.readerName)
        name.name = *request.readerName;
    if (request.place)
        name.place = *request.place;
    for (auto it = request.outputLabels.cbegin(); it != request.outputLabels.cend(); ++it)
        name.outputs[std::size_t(it.key() - 1)] = it.value();
    if (const std::optional<QString> problem = readernames::SaveReaderName(names.path(), serial, name))
        throw CliFailure{ExitUsage, *problem};
    names.Set(serial, name);
    PrintName(serial, names.Of(serial), request.json);
    return ExitDone;
}

} // namespace cli
