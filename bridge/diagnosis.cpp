#include "diagnosis.h"

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <sys/stat.h>

namespace ovusb {

namespace {

// One diagnosis line under construction; values never break the line apart.
class Line
{
public:
    explicit Line(const char *kind) : m_text(kind) {}

    Line &field(const char *key, const std::string &value)
    {
        m_text += '\t';
        m_text += key;
        m_text += '=';
        for (const char c : value)
            m_text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        return *this;
    }

    Line &port(const PortFacts &facts)
    {
        return field("port", facts.port).field("id", facts.usbId).field("product", facts.product);
    }

    const std::string &text() const { return m_text; }

private:
    std::string m_text;
};

bool isRunning(const std::vector<ProcessEntry> &processes, const char *name)
{
    return std::any_of(processes.begin(), processes.end(),
                       [&](const ProcessEntry &p) { return p.name == name; });
}

std::vector<std::string> udevLines(const std::string &udevData, char type)
{
    std::vector<std::string> values;
    std::istringstream lines(udevData);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() >= 2 && line[0] == type && line[1] == ':')
            values.push_back(line.substr(2));
    }
    return values;
}

// The node's group where joining it would give access.
std::string usefulGroup(const PortFacts &facts)
{
    const bool groupMayUse = (facts.nodeMode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return groupMayUse ? facts.nodeGroup : std::string();
}

// The fix for a refused access, from the node's group and the udev tag that
// gives the user at the computer access through an ACL.
const char *accessFix(const PortFacts &facts)
{
    const bool hasGroup = !usefulGroup(facts).empty();
    if (hasGroup && facts.accountInNodeGroup && !facts.inNodeGroup)
        return "relogin";
    // With the tag, udev already gives the seat's user access; a user who
    // still has none is not at this computer's seat (a remote login).
    if (hasGroup && udevHasTag(facts.udevData, "uaccess"))
        return "group";
    return "rule";
}

} // namespace

bool udevHasTag(const std::string &udevData, const std::string &tag)
{
    const auto has = [&](char type) {
        const auto values = udevLines(udevData, type);
        return std::find(values.begin(), values.end(), tag) != values.end();
    };
    return has('G') || has('Q');
}

std::string udevProperty(const std::string &udevData, const std::string &key)
{
    for (const std::string &property : udevLines(udevData, 'E')) {
        if (property.size() > key.size() && property.compare(0, key.size(), key) == 0 && property[key.size()] == '=')
            return property.substr(key.size() + 1);
    }
    return {};
}

std::vector<std::string> diagnosePort(const PortFacts &facts)
{
    std::vector<std::string> lines;
    if (facts.allowList == PortFacts::AllowList::Unreadable) {
        lines.push_back(Line("unreadableallowlist").port(facts).field("allowlist", facts.allowListPath)
                            .field("reason", facts.allowListProblem).text());
        return lines;
    }
    if (facts.allowList != PortFacts::AllowList::Listed) {
        const char *kind = facts.allowList == PortFacts::AllowList::Missing ? "noallowlist" : "notallowed";
        lines.push_back(Line(kind).port(facts).field("allowlist", facts.allowListPath).text());
        return lines;
    }
    if (facts.vanished) {
        if (isRunning(facts.processes, "brltty"))
            lines.push_back(Line("brltty").field("id", facts.usbId).field("product", facts.product).text());
        return lines;
    }
    if (facts.openErrno == EACCES || facts.openErrno == EPERM) {
        lines.push_back(Line("noaccess").port(facts).field("group", usefulGroup(facts))
                            .field("fix", accessFix(facts)).text());
    } else if (facts.lockRefused || facts.openErrno == EBUSY) {
        Line busy("busy");
        busy.port(facts);
        // The serial it was asked for by, so that the caller can tell its reader's line.
        if (!facts.serial.empty())
            busy.field("serial", facts.serial);
        for (const ProcessEntry &holder : facts.holders)
            busy.field("holder", std::to_string(holder.pid) + '/' + holder.name);
        lines.push_back(busy.text());
    }
    if (isRunning(facts.processes, "ModemManager") && udevProperty(facts.udevData, "ID_MM_DEVICE_IGNORE") != "1")
        lines.push_back(Line("modemmanager").port(facts).text());
    return lines;
}

std::string shortOfDescriptorsLine(const std::string &serial, unsigned long long limit)
{
    return Line("nodescriptors").field("serial", serial).field("limit", std::to_string(limit)).text();
}

} // namespace ovusb
