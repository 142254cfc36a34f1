/*
 * Turns one tab-separated line from the bridge into a translatable message that explains a
 * reader's port problem and names a remedy. DiagnosisText parses the line, looks its kind up in a
 * table and calls the function listed for the platform, or shows the line itself when there is
 * none. The text functions read named fields from the parsed line and share small helpers for
 * devices, holders and remedies. BusyHolders and IsShortOfDescriptors parse a line the same way,
 * but answer for one reader's serial number.
 */
#include "reader/diagnosistext.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

namespace {

// A bridge line taken apart: its kind, then "key=value" fields, tab-separated.
struct DiagnosisLine
{
    QString kind;
    QHash<QString, QString> fields;
    QStringList holders; // "pid/name", one per holder

    // A key the line does not carry reads as an empty string, the same as a key with an empty
    // value.
    QString field(const char *key) const { return fields.value(QLatin1String(key)); }
};

// A line made of busy, port=COM3 and holder=42/minicom gives the kind "busy", the field port with
// "COM3" and one holder, "42/minicom". Nothing is rejected here: a missing field only shows later,
// as empty text.
DiagnosisLine Parse(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char('\t'));
    DiagnosisLine parsed;
    parsed.kind = parts.first().trimmed();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf(QLatin1Char('='));
        // Skips a part with no equals sign (-1) or with nothing before it (0), as neither has a
        // key.
        if (equals <= 0)
            continue;
        const QString key = parts[i].left(equals);
        const QString value = parts[i].mid(equals + 1);
        if (key == QLatin1String("holder"))
            parsed.holders << value;
        else
            parsed.fields.insert(key, value);
    }
    return parsed;
}

// "1a86:7523 «USB Serial»", the product where the device tells it.
QString DeviceName(const DiagnosisLine &line)
{
    const QString product = line.field("product");
    // Both values go into one arg call, which fills the places in a single pass: a "%1" inside a
    // product name stays as it is, where chained calls would replace it.
    return product.isEmpty() ? line.field("id") : QStringLiteral("%1 «%2»").arg(line.field("id"), product);
}

// "minicom (pid 4242)"; the pid alone when the name could not be read.
QString HolderName(const QString &holder)
{
    // Without a slash the index is -1, and left(-1) returns the whole string, so "4242" alone
    // becomes the pid. For "4242/minicom" the pid is the first four characters and the name starts
    // at index 5.
    const qsizetype slash = holder.indexOf(QLatin1Char('/'));
    const QString pid = holder.left(slash);
    const QString name = slash < 0 ? QString() : holder.mid(slash + 1);
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid) : QStringLiteral("%1 (pid %2)").arg(name, pid);
}

QStringList HolderNames(const DiagnosisLine &line)
{
    QStringList names;
    for (const QString &holder : line.holders)
        names << HolderName(holder);
    return names;
}

QString ReloadAndReplug()
{
    return QCoreApplication::translate("DiagnosisText", "выполните «sudo udevadm control --reload» и переподключите считыватель");
}

// A clause without a leading separator or a full stop, because NoAccessText puts it after
// different words. The one argument fills both places marked %1.
QString GroupFix(const QString &group)
{
    return QCoreApplication::translate("DiagnosisText", "добавьте пользователя в группу %1 («sudo usermod -aG %1 $USER») и войдите "
                          "в систему заново").arg(group);
}

// Picks the remedy by the fix field: "relogin" and "group" each need a group name as well, and
// without one, or with another fix, the udev rule is advised. In that last case a known group is
// added as the alternative.
QString NoAccessText(const DiagnosisLine &line)
{
    const QString head = QCoreApplication::translate("DiagnosisText", "Нет доступа к %1 (считыватель %2): ").arg(line.field("port"), line.field("id"));
    const QString group = line.field("group");
    const QString fix = line.field("fix");
    if (fix == QLatin1String("relogin") && !group.isEmpty())
        return head + QCoreApplication::translate("DiagnosisText", "пользователь внесён в группу %1 после входа в систему; выйдите "
                                     "из системы и войдите заново").arg(group);
    if (fix == QLatin1String("group") && !group.isEmpty())
        return head + QCoreApplication::translate("DiagnosisText", "правило udev даёт доступ только тому, кто работает за этим "
                                     "компьютером; ") + GroupFix(group);
    QString text = head + QCoreApplication::translate("DiagnosisText", "установите правило udev из пакета, ") + ReloadAndReplug();
    if (!group.isEmpty())
        text += QCoreApplication::translate("DiagnosisText", ", или ") + GroupFix(group);
    return text;
}

QString BusyText(const DiagnosisLine &line)
{
    const QString head = QCoreApplication::translate("DiagnosisText", "Порт %1 (считыватель %2) занят ").arg(line.field("port"), line.field("id"));
    const QString fix = QCoreApplication::translate("DiagnosisText", ": закройте её и переподключите считыватель");
    // With no holder in the line, the text speaks of another program without naming it.
    if (line.holders.isEmpty())
        return head + QCoreApplication::translate("DiagnosisText", "другой программой") + fix;
    const QStringList names = HolderNames(line);
    // One holder and several need different Russian wording, "её" against "их" among others, which
    // is why the plural branch does not use the shared ending.
    if (names.size() == 1)
        return head + QCoreApplication::translate("DiagnosisText", "программой ") + names.first() + fix;
    return head + QCoreApplication::translate("DiagnosisText", "программами ") + names.join(QStringLiteral(", "))
        + QCoreApplication::translate("DiagnosisText", ": закройте их и переподключите считыватель");
}

// The message shows the product name through DeviceName, but the command gets the bare id, since a
// quoted product name would become part of its arguments.
QString NotAllowedText(const DiagnosisLine &line)
{
    // The allow-list's line alone would leave the port refused for access
    // and probed by ModemManager: the command adds the udev rule too.
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: его нет в списке разрешённых устройств %3; "
                          "если это считыватель, выполните «sudo reader-cli allow %4» (строка в %3 и правило udev) "
                          "и переподключите его")
        .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("id"));
}

QString NoAllowListText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: нет списка разрешённых устройств %3; "
                          "установите пакет или выполните «sudo reader-cli allow %4» и переподключите считыватель")
        .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("id"));
}

// Place %3, the list's path, appears both in the explanation and in the chmod command and is
// filled by one argument; %4 is the bridge's reason, passed on unchanged.
QString UnreadableAllowListText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: список разрешённых устройств %3 не читается (%4); "
                          "сделайте его обычным файлом, доступным для чтения всем "
                          "(«sudo chmod 644 %3»), и переподключите считыватель")
        .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("reason"));
}

QString ModemManagerText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "ModemManager может опрашивать порт %1 (считыватель %2) и мешать обмену: "
                          "установите правило udev из пакета (оно задаёт ID_MM_DEVICE_IGNORE=1), ")
               .arg(line.field("port"), line.field("id"))
        + ReloadAndReplug();
}

QString BrlttyText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Порт считывателя %1 появился и сразу пропал: адаптер забирает brltty; удалите "
                          "brltty («sudo apt remove brltty») или его правило udev для этого адаптера и "
                          "переподключите считыватель").arg(DeviceName(line));
}

// Windows: the allow-list lies in %ProgramData%, which only an administrator
// may change; reader-cli allow writes it from a command prompt started so.
QString WindowsAllowCommand(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "выполните «reader-cli allow %1» в командной строке, запущенной от имени "
                          "администратора").arg(line.field("id"));
}

// The sentence is joined around WindowsAllowCommand, whose text starts in lower case and has no
// full stop; the commas on both sides belong to the pieces here.
QString WindowsNotAllowedText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: его нет в списке разрешённых устройств %3; "
                          "если это считыватель, ").arg(line.field("port"), DeviceName(line), line.field("allowlist"))
        + WindowsAllowCommand(line) + QCoreApplication::translate("DiagnosisText", ", и переподключите его");
}

QString WindowsNoAllowListText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: нет списка разрешённых устройств %3; "
                          "установите программу заново или ").arg(line.field("port"), DeviceName(line), line.field("allowlist"))
        + WindowsAllowCommand(line) + QCoreApplication::translate("DiagnosisText", ", и переподключите считыватель");
}

QString WindowsUnreadableAllowListText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: список разрешённых устройств %3 не читается (%4); "
                          "это должен быть обычный файл, который пользователи могут читать (его свойства, "
                          "вкладка «Безопасность»); исправьте это от имени администратора и переподключите "
                          "считыватель")
        .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("reason"));
}

QString WindowsNoAccessText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Нет доступа к %1 (считыватель %2): Windows не дала открыть порт; переподключите "
                          "считыватель, а если это не поможет, проверьте его в диспетчере устройств")
        .arg(line.field("port"), line.field("id"));
}

// Windows does not tell who holds a COM port: the user is told which port to
// look for among the programs that may have it open.
QString WindowsBusyText(const DiagnosisLine &line)
{
    // Holders are still named when the line carries them, in the wording shared with Linux.
    if (!line.holders.isEmpty())
        return BusyText(line);
    return QCoreApplication::translate("DiagnosisText", "Порт %1 (считыватель %2) занят другой программой: закройте программу, "
                          "которая держит %1 открытым (терминал, другую программу настройки), и переподключите "
                          "считыватель").arg(line.field("port"), line.field("id"));
}

// A USB device of an allowed model that Windows holds without a working
// driver: it has no COM port until one is installed.
QString WindowsNoDriverText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Считыватель %1 подключён, но у него нет COM-порта: для него не установлен "
                          "драйвер или драйвер не работает; откройте диспетчер устройств, найдите устройство "
                          "с жёлтым значком (в «Других устройствах» или в «Портах (COM и LPT)»), установите "
                          "драйвер адаптера («Обновить драйвер») и переподключите считыватель").arg(DeviceName(line));
}

// The process may keep only so many files open at once; each reader's port is
// one of them. The limit is the shell's to raise.
QString NoDescriptorsText(const DiagnosisLine &line)
{
    return QCoreApplication::translate("DiagnosisText", "Считыватель %1 не открыт: программе не хватило файловых "
                          "дескрипторов (предел — %2 открытых файлов); поднимите предел («ulimit -n» в оболочке, "
                          "из которой запускается программа) и повторите")
        .arg(line.field("serial"), line.field("limit"));
}

using TextOf = QString (*)(const DiagnosisLine &);

// Each kind of line with its message on each system; none where that
// system's bridge never writes the kind (the line is then shown as written).
struct KindTexts
{
    const char *kind;
    // A null pointer makes DiagnosisText show the bridge's line itself; a function listed here
    // must cope with absent fields, which read as empty.
    TextOf linuxText;
    TextOf windowsText;
};

// The spellings are compared exactly, case included. "busy" and "nodescriptors" are also written
// out in BusyHolders and IsShortOfDescriptors, so renaming either takes a change in both places.
constexpr KindTexts Texts[] = {
    {"notallowed", NotAllowedText, WindowsNotAllowedText},
    {"noallowlist", NoAllowListText, WindowsNoAllowListText},
    {"unreadableallowlist", UnreadableAllowListText, WindowsUnreadableAllowListText},
    {"noaccess", NoAccessText, WindowsNoAccessText},
    {"busy", BusyText, WindowsBusyText},
    {"modemmanager", ModemManagerText, nullptr},
    {"brltty", BrlttyText, nullptr},
    {"nodriver", nullptr, WindowsNoDriverText},
    {"nodescriptors", NoDescriptorsText, nullptr},
};

} // namespace

// A modemmanager line with port=COM3 gets its own text on Linux; on Windows the table holds a null
// pointer, so the result is "modemmanager port=COM3", the line with its tabs turned into spaces.
// An unknown kind ends the same way.
QString DiagnosisText(const QString &bridgeLine, DiagnosisPlatform platform)
{
    const DiagnosisLine line = Parse(bridgeLine);
    for (const KindTexts &texts : Texts) {
        if (line.kind != QLatin1String(texts.kind))
            continue;
        const TextOf text = platform == DiagnosisPlatform::Windows ? texts.windowsText : texts.linuxText;
        if (text)
            return text(line);
        break;
    }
    QString text = bridgeLine;
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).trimmed();
}

// Tells two outcomes apart: nothing when the line is of another kind or about another reader, and
// an empty list when this reader is busy but the line names no holder. Callers must test the
// optional before reading the list.
std::optional<QStringList> BusyHolders(const QString &bridgeLine, const QString &serial)
{
    const DiagnosisLine line = Parse(bridgeLine);
    if (line.kind != QLatin1String("busy") || line.field("serial") != serial)
        return std::nullopt;
    return HolderNames(line);
}

// Answers for the given reader alone: the same kind of line about another serial gives false.
bool IsShortOfDescriptors(const QString &bridgeLine, const QString &serial)
{
    const DiagnosisLine line = Parse(bridgeLine);
    return line.kind == QLatin1String("nodescriptors") && line.field("serial") == serial;
}
