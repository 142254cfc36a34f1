// What OVUSB.dll's entry points and handle table (bridge/bridgeapi.cpp,
// bridge/devicetable.cpp, shared with libOVUSB.so) work on over COM ports:
// the listing and the diagnoses. Towards the tool it behaves as libOVUSB.so does: the same listing
// order (announced ports, then allowed USB ports), the same handles (never
// reused; an open serial number keeps its handle), the same framing and the
// same diagnosis lines. Included by the entry points alone.
#ifndef OVUSB_WINDOWS_PORTTABLE_H
#define OVUSB_WINDOWS_PORTTABLE_H

#include "bridgeabi.h"

#include "comlisting.h"
#include "comport.h"
#include "diagnosis.h"
#include "resultcodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace ovusb {

inline std::string formatId(uint16_t vid, uint16_t pid)
{
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", unsigned(vid), unsigned(pid));
    return text;
}

// The lines of the latest listing, port by port, and of the latest refused
// open of each port still listed.
class DiagnosisStore
{
public:
    static DiagnosisStore &instance()
    {
        static DiagnosisStore diagnoses;
        return diagnoses;
    }

    void noteListing(const ComScanNotes &notes, const std::vector<ListedDevice> &listed, const std::string &allowList)
    {
        std::vector<PortLines> ports;
        for (const SeenComPort &port : notes.ports) {
            PortFacts facts;
            facts.port = port.portName;
            facts.usbId = formatId(port.id.first, port.id.second);
            facts.product = port.product;
            facts.allowListPath = allowList;
            facts.allowList = !notes.allowListFound            ? PortFacts::AllowList::Missing
                : !notes.allowListProblem.empty()              ? PortFacts::AllowList::Unreadable
                : port.allowed                                 ? PortFacts::AllowList::Listed
                                                               : PortFacts::AllowList::NotListed;
            facts.allowListProblem = notes.allowListProblem;
            ports.push_back({port.portName, diagnosePort(facts)});
        }
        // nodriver id product: an allowed reader that Windows has no working
        // driver for, so that it has no COM port.
        for (const SeenComPort &device : notes.withoutDriver) {
            std::string line = "nodriver\tid=" + formatId(device.id.first, device.id.second) + "\tproduct=";
            for (const char c : device.product)
                line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
            ports.push_back({std::string(), {line}});
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports = std::move(ports);
        m_products.clear();
        for (const SeenComPort &port : notes.ports)
            m_products[port.portName] = port.product;
        m_refused.erase(std::remove_if(m_refused.begin(), m_refused.end(),
                                       [&](const PortLines &refusal) {
                                           return std::none_of(listed.begin(), listed.end(), [&](const ListedDevice &d) {
                                               return d.devicePath == refusal.port;
                                           });
                                       }),
                        m_refused.end());
    }

    // As the Linux store is told: an open that went through, and one refused.
    void noteOpened(const ListedDevice &device) { noteOpenResult(device, Ok); }
    void noteOpenRefused(const ListedDevice &device, int32_t result) { noteOpenResult(device, result); }

    void noteOpenResult(const ListedDevice &device, int32_t result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refused.erase(std::remove_if(m_refused.begin(), m_refused.end(),
                                       [&](const PortLines &entry) { return entry.port == device.devicePath; }),
                        m_refused.end());
        if (result == Ok) {
            for (PortLines &entry : m_ports) {
                if (entry.port == device.devicePath)
                    entry.lines.clear();
            }
            return;
        }
        PortFacts facts;
        facts.port = device.devicePath;
        facts.serial = device.serial;
        facts.usbId = formatId(device.vid, device.pid);
        facts.product = m_products[device.devicePath];
        // Windows does not tell which program holds a COM port: a busy line
        // without holders, which the tool words as "another program".
        facts.lockRefused = result == Busy;
        m_refused.push_back({device.devicePath, diagnosePort(facts)});
    }

    std::string text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string text;
        const auto refusalOf = [&](const std::string &port) {
            return std::find_if(m_refused.begin(), m_refused.end(),
                                [&](const PortLines &entry) { return entry.port == port; });
        };
        for (const PortLines &port : m_ports) {
            const auto refusal = port.port.empty() ? m_refused.end() : refusalOf(port.port);
            for (const std::string &line : refusal != m_refused.end() ? refusal->lines : port.lines)
                text += line + '\n';
        }
        for (const PortLines &refusal : m_refused) {
            if (std::none_of(m_ports.begin(), m_ports.end(),
                             [&](const PortLines &entry) { return entry.port == refusal.port; })) {
                for (const std::string &line : refusal.lines)
                    text += line + '\n';
            }
        }
        return text;
    }

private:
    struct PortLines {
        std::string port;
        std::vector<std::string> lines;
    };
    std::mutex m_mutex;
    std::vector<PortLines> m_ports;
    std::vector<PortLines> m_refused;
    std::map<std::string, std::string> m_products;
};

// Whether the system has a COM port of that name now: an announcement
// outlives the port it named (Wine's mapping removed, an adapter pulled out),
// as a registry link outlives nothing on Linux.
inline bool comPortExists(const std::string &name)
{
    wchar_t target[512];
    const std::wstring wide(name.begin(), name.end());
    if (QueryDosDeviceW(wide.c_str(), target, DWORD(std::size(target))) != 0)
        return true;
    // Wine's mappings (dosdevices/com9 -> /dev/pts/N) are not DOS device
    // names to QueryDosDevice: ask the file system, which tells a name that
    // leads nowhere from a port that is there (held by some program, or not
    // a file to take attributes of).
    if (GetFileAttributesW(comDevicePath(name).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_BAD_DEV_TYPE;
}

inline std::vector<ListedDevice> listDevices()
{
    std::vector<ListedDevice> devices;
    if (const char *announced = std::getenv(kAnnounceVariable)) {
        for (ListedDevice &port : parseAnnouncedPorts(announced)) {
            if (comPortExists(port.devicePath))
                devices.push_back(std::move(port));
        }
    }
    const std::string allowList = allowListPath();
    ComScanNotes notes;
    for (ListedDevice &port : listComPorts(allowList, &notes)) {
        // A port announced and found both is listed once, as announced.
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const ListedDevice &d) { return d.devicePath == port.devicePath; }))
            devices.push_back(std::move(port));
    }
    DiagnosisStore::instance().noteListing(notes, devices, allowList);
    return devices;
}

} // namespace ovusb

#endif
