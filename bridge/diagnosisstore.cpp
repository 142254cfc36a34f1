#include "diagnosisstore.h"

#include "diagnosis.h"
#include "registry.h"
#include "resultcodes.h"
#include "systemfacts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

// Fixed when the library is built, like the other system paths; test builds
// point the udev database at a fake folder.
#ifndef OVUSB_UDEV_DATA_ROOT
#  define OVUSB_UDEV_DATA_ROOT "/run/udev/data"
#endif

namespace ovusb {

namespace {

constexpr const char *kProcRoot = "/proc";

std::string formatId(VidPid id)
{
    // Two IDs of four digits, the colon and the NUL fill the 10 bytes exactly: 0x12 and 0xabcd
    // give "0012:abcd".
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", id.first, id.second);
    return text;
}

// The programs that take USB serial ports from others, which the diagnosis names.
const std::vector<std::string> &portTakers()
{
    static const std::vector<std::string> names {"brltty", "ModemManager"};
    return names;
}

// The errno of opening the port for reading and writing as this process may.
int accessErrno(const std::string &devicePath)
{
    // AT_EACCESS checks with the effective user and group, as a real open would; by default the
    // call uses the real ones. The device itself is not opened.
    return faccessat(AT_FDCWD, devicePath.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Allowed USB devices in sysfs that have no terminal any more: a program such
// as brltty has taken the adapter from its serial driver.
std::vector<SeenPort> vanishedPorts(const std::string &sysRoot, const UsbScanNotes &notes)
{
    // An unreadable folder gives an empty result, the same as finding nothing.
    std::vector<SeenPort> vanished;
    const std::string usbDevices = sysRoot + "/bus/usb/devices";
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(usbDevices.c_str()), closedir);
    if (!dir)
        return vanished;
    while (const dirent *entry = readdir(dir.get())) {
        // The entries are symbolic links, so they are resolved before the comparison with the
        // folders of the ports seen. Interface entries have no idVendor file and drop out here.
        const std::string folder = realPath(usbDevices + '/' + entry->d_name);
        std::string vendor, product;
        if (entry->d_name[0] == '.' || folder.empty() || !readSmallFile(folder + "/idVendor", vendor)
            || !readSmallFile(folder + "/idProduct", product))
            continue;
        const auto id = parseVidPid(trimmed(vendor) + ':' + trimmed(product));
        const bool hasPort = std::any_of(notes.ports.begin(), notes.ports.end(),
                                         [&](const SeenPort &port) { return port.usbFolder == folder; });
        // Skips a device whose ID does not parse, one that still has a port, and one whose ID is
        // not in the allow-list.
        if (!id || hasPort || std::find(notes.allowed.begin(), notes.allowed.end(), *id) == notes.allowed.end())
            continue;
        // The product string is optional: when it cannot be read, the device is still reported.
        std::string name;
        readSmallFile(folder + "/product", name);
        // The empty device path is what marks the port as vanished in noteListing().
        vanished.push_back({std::string(), folder, *id, trimmed(name), true});
    }
    return vanished;
}

} // namespace

DiagnosisStore &DiagnosisStore::instance()
{
    static DiagnosisStore store;
    return store;
}

void DiagnosisStore::noteListing(const UsbScanNotes &notes, const std::vector<ListedDevice> &listed,
                                 const std::string &sysRoot, const std::string &allowListPath)
{
    std::vector<PortLines> ports;
    // Processes only matter where some port is ours: one that runs ModemManager
    // beside an allowed port, or brltty where an allowed adapter lost its
    // terminal. Only their names are looked for, and only then.
    const bool anyAllowed = !notes.allowed.empty();
    std::vector<SeenPort> seen = notes.ports;
    const std::vector<SeenPort> vanished = anyAllowed ? vanishedPorts(sysRoot, notes) : std::vector<SeenPort>();
    const bool allowedPortSeen = std::any_of(seen.begin(), seen.end(), [](const SeenPort &port) {
        return port.allowed && !port.devicePath.empty();
    });
    const std::vector<ProcessEntry> processes = allowedPortSeen || !vanished.empty()
        ? runningProcesses(kProcRoot, portTakers())
        : std::vector<ProcessEntry>();
    if (std::any_of(processes.begin(), processes.end(), [](const ProcessEntry &p) { return p.name == "brltty"; }))
        seen.insert(seen.end(), vanished.begin(), vanished.end());
    for (const SeenPort &port : seen) {
        PortFacts facts;
        facts.port = port.devicePath;
        facts.usbId = formatId(port.id);
        facts.product = port.product;
        facts.allowListPath = allowListPath;
        facts.allowList = !notes.allowListFound            ? PortFacts::AllowList::Missing
            : !notes.allowListProblem.empty()              ? PortFacts::AllowList::Unreadable
            : port.allowed                                 ? PortFacts::AllowList::Listed
                                                           : PortFacts::AllowList::NotListed;
        facts.allowListProblem = notes.allowListProblem;
        facts.vanished = port.devicePath.empty();
        if (port.allowed && !facts.vanished) {
            facts.openErrno = accessErrno(port.devicePath);
            addNodeFacts(facts, port.devicePath, OVUSB_UDEV_DATA_ROOT);
        }
        facts.processes = processes;
        ports.push_back({port.devicePath, diagnosePort(facts)});
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports = std::move(ports);
    m_seen = std::move(seen);
    m_allowListPath = allowListPath;
    m_refused.erase(std::remove_if(m_refused.begin(), m_refused.end(),
                                   [&](const PortLines &refusal) {
                                       return std::none_of(listed.begin(), listed.end(), [&](const ListedDevice &d) {
                                           return d.devicePath == refusal.port;
                                       });
                                   }),
                    m_refused.end());
}

// The caller must hold m_mutex, since this reads what the latest listing stored. The allow-list
// state keeps its default, Listed, so diagnosePort() goes on to the access and lock checks. A port
// the listing did not see, such as a registry device, gets no product.
PortFacts DiagnosisStore::factsFor(const ListedDevice &device) const
{
    PortFacts facts;
    facts.port = device.devicePath;
    facts.serial = device.serial;
    facts.usbId = formatId({device.vid, device.pid});
    facts.allowListPath = m_allowListPath;
    const auto seen = std::find_if(m_seen.begin(), m_seen.end(),
                                   [&](const SeenPort &port) { return port.devicePath == device.devicePath; });
    if (seen != m_seen.end())
        facts.product = seen->product;
    return facts;
}

void DiagnosisStore::noteOpenRefused(const ListedDevice &device, int32_t result)
{
    PortFacts facts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        facts = factsFor(device);
    }
    if (result == Busy) {
        facts.lockRefused = true;
        facts.holders = portHolders(kProcRoot, device.devicePath);
        if (!device.registryLink.empty()) {
            // The program that announces the reader (the emulator) keeps its
            // own terminal open: it serves the port, it does not hold it.
            const std::vector<ProcessEntry> owners = portHolders(kProcRoot, registryLockPath(device.registryLink));
            facts.holders.erase(std::remove_if(facts.holders.begin(), facts.holders.end(),
                                               [&](const ProcessEntry &holder) {
                                                   return std::any_of(owners.begin(), owners.end(),
                                                                      [&](const ProcessEntry &owner) {
                                                                          return owner.pid == holder.pid;
                                                                      });
                                               }),
                                facts.holders.end());
        }
    } else {
        facts.openErrno = accessErrno(device.devicePath);
    }
    addNodeFacts(facts, device.devicePath, OVUSB_UDEV_DATA_ROOT);
    // ModemManager and brltty go after USB adapters, not the emulator's terminals.
    if (device.usbPort)
        facts.processes = runningProcesses(kProcRoot, portTakers());
    replaceRefusal(device.devicePath, diagnosePort(facts));
}

void DiagnosisStore::noteShortOfDescriptors(const std::string &serial)
{
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    std::string line = shortOfDescriptorsLine(serial, limit.rlim_cur);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_shortOfDescriptors.begin(), m_shortOfDescriptors.end(),
                                 [&](const PortLines &entry) { return entry.port == serial; });
    if (it != m_shortOfDescriptors.end())
        it->lines = {std::move(line)};
    else
        m_shortOfDescriptors.push_back({serial, {std::move(line)}});
}

void DiagnosisStore::noteOpened(const ListedDevice &device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shortOfDescriptors.erase(std::remove_if(m_shortOfDescriptors.begin(), m_shortOfDescriptors.end(),
                                              [&](const PortLines &entry) { return entry.port == device.serial; }),
                               m_shortOfDescriptors.end());
    // Nothing stands in its way any more, whatever the listing saw.
    for (PortLines &entry : m_ports) {
        if (entry.port == device.devicePath)
            entry.lines.clear();
    }
    m_refused.erase(std::remove_if(m_refused.begin(), m_refused.end(),
                                   [&](const PortLines &entry) { return entry.port == device.devicePath; }),
                    m_refused.end());
}

void DiagnosisStore::replaceRefusal(const std::string &port, std::vector<std::string> lines)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At most one refusal is kept for each port; a newer one overwrites the older.
    const auto it = std::find_if(m_refused.begin(), m_refused.end(),
                                 [&](const PortLines &entry) { return entry.port == port; });
    if (it != m_refused.end())
        it->lines = std::move(lines);
    else
        m_refused.push_back({port, std::move(lines)});
}

std::string DiagnosisStore::text()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto refusalOf = [&](const std::string &port) {
        return std::find_if(m_refused.begin(), m_refused.end(),
                            [&](const PortLines &entry) { return entry.port == port; });
    };
    std::string text;
    // A port's refused open says more than what the listing saw of it.
    for (const PortLines &port : m_ports) {
        const auto refusal = refusalOf(port.port);
        for (const std::string &line : refusal != m_refused.end() ? refusal->lines : port.lines)
            text += line + '\n';
    }
    for (const PortLines &refusal : m_refused) {
        const bool listedPort = std::any_of(m_ports.begin(), m_ports.end(),
                                            [&](const PortLines &entry) { return entry.port == refusal.port; });
        if (!listedPort) {
            for (const std::string &line : refusal.lines)
                text += line + '\n';
        }
    }
    for (const PortLines &reader : m_shortOfDescriptors) {
        for (const std::string &line : reader.lines)
            text += line + '\n';
    }
    return text;
}

} // namespace ovusb
