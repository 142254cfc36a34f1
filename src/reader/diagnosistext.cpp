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

    QString field(const char *key) const { return fields.value(QLatin1String(key)); }
};

DiagnosisLine Parse(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char('\t'));
    DiagnosisLine parsed;
    parsed.kind = parts.first().trimmed();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf(QLatin1Char('='));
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
    return product.isEmpty() ? line.field("id") : QStringLiteral("%1 «%2»").arg(line.field("id"), product);
}

// "minicom (pid 4242)"; the pid alone when the name could not be read.
QString HolderName(const QString &holder)
{
    const qsizetype slash = holder.indexOf(QLatin1Char('/'));
    const QString pid = holder.left(slash);
    const QString name = slash < 0 ? QString() : holder.mid(slash + 1);
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid) : QStringLiteral("%1 (pid %2)").arg(name, pid);
}

QString ReloadAndReplug()
{
    return QCoreApplication::translate("DiagnosisText", "выполните «sudo udevadm control --reload» и переподключите считыватель");
}

QString GroupFix(const QString &group)
{
    return QCoreApplication::translate("DiagnosisText", "добавьте пользователя в группу %1 («sudo usermod -aG %1 $USER») и войдите "
                          "в систему заново").arg(group);
}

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
    if (line.holders.isEmpty())
        return head + QCoreApplication::translate("DiagnosisText", "другой программой") + fix;
    QStringList names;
    for (const QString &holder : line.holders)
        names << HolderName(holder);
    if (names.size() == 1)
        return head + QCoreApplication::translate("DiagnosisText", "программой ") + names.first() + fix;
    return head + QCoreApplication::translate("DiagnosisText", "программами ") + names.join(QStringLiteral(", "))
        + QCoreApplication::translate("DiagnosisText", ": закройте их и переподключите считыватель");
}

} // namespace

QString DiagnosisText(const QString &bridgeLine)
{
    const DiagnosisLine line = Parse(bridgeLine);
    const QString &kind = line.kind;
    if (kind == QLatin1String("notallowed"))
        // The allow-list's line alone would leave the port refused for access
        // and probed by ModemManager: the command adds the udev rule too.
        return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: его нет в списке разрешённых устройств %3; "
                              "если это считыватель, выполните «sudo reader-cli allow %4» (строка в %3 и правило udev) "
                              "и переподключите его")
            .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("id"));
    if (kind == QLatin1String("noallowlist"))
        return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: нет списка разрешённых устройств %3; "
                              "установите пакет или выполните «sudo reader-cli allow %4» и переподключите считыватель")
            .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("id"));
    if (kind == QLatin1String("unreadableallowlist"))
        return QCoreApplication::translate("DiagnosisText", "Порт %1 (устройство %2) не открыт: список разрешённых устройств %3 не читается (%4); "
                              "сделайте его обычным файлом, доступным для чтения всем "
                              "(«sudo chmod 644 %3»), и переподключите считыватель")
            .arg(line.field("port"), DeviceName(line), line.field("allowlist"), line.field("reason"));
    if (kind == QLatin1String("noaccess"))
        return NoAccessText(line);
    if (kind == QLatin1String("busy"))
        return BusyText(line);
    if (kind == QLatin1String("modemmanager"))
        return QCoreApplication::translate("DiagnosisText", "ModemManager может опрашивать порт %1 (считыватель %2) и мешать обмену: "
                              "установите правило udev из пакета (оно задаёт ID_MM_DEVICE_IGNORE=1), ")
                   .arg(line.field("port"), line.field("id"))
            + ReloadAndReplug();
    if (kind == QLatin1String("brltty"))
        return QCoreApplication::translate("DiagnosisText", "Порт считывателя %1 появился и сразу пропал: адаптер забирает brltty; удалите "
                              "brltty («sudo apt remove brltty») или его правило udev для этого адаптера и "
                              "переподключите считыватель").arg(DeviceName(line));
    QString text = bridgeLine;
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).trimmed();
}

std::optional<QStringList> BusyHolders(const QString &bridgeLine, const QString &serial)
{
    const DiagnosisLine line = Parse(bridgeLine);
    if (line.kind != QLatin1String("busy") || line.field("serial") != serial)
        return std::nullopt;
    QStringList names;
    for (const QString &holder : line.holders)
        names << HolderName(holder);
    return names;
}
