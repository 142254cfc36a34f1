#include "comlisting.h"

#include "registry.h"

#include <windows.h>
// After windows.h: the GUIDs of the headers below are defined here.
#include <initguid.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <knownfolders.h>
#include <setupapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace ovusb {

namespace {

// Nothing sensible in an allow-list is longer.
constexpr DWORD kMaxAllowListBytes = 64 * 1024;
constexpr unsigned kMaxComNumber = 255;

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring fromUtf8(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "COM1" to "COM255", in either case; given back upper-case.
std::optional<std::string> comPortName(const std::string &text)
{
    const std::string name = upper(trimmed(text));
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        number = number * 10 + unsigned(name[i] - '0');
    }
    if (number < 1 || number > kMaxComNumber)
        return std::nullopt;
    return name;
}

// Four hexadecimal digits after `key` ("VID_") in the ID, or nothing.
std::optional<uint16_t> idAfter(const std::string &id, const char *key)
{
    const std::size_t at = id.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const auto pair = parseVidPid(id.substr(at + 4, 4) + ":0");
    if (!pair || id.size() < at + 8 || !std::isxdigit(static_cast<unsigned char>(id[at + 7])))
        return std::nullopt;
    return pair->first;
}

struct DeviceInfoSet {
    HDEVINFO set;
    explicit DeviceInfoSet(HDEVINFO s) : set(s) {}
    ~DeviceInfoSet()
    {
        if (set != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(set);
    }
    DeviceInfoSet(const DeviceInfoSet &) = delete;
    DeviceInfoSet &operator=(const DeviceInfoSet &) = delete;
};

std::string instanceIdOf(DEVINST device)
{
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDW(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
        return {};
    return toUtf8(id);
}

// The IDs of a port's USB device: its own instance ID, or for one interface
// of a composite device (CDC ACM: "&MI_00") or a driver's own bus (FTDI's),
// those of the device above it, where the serial number stands.
std::optional<InstanceIds> usbIdsOf(DEVINST device)
{
    std::string id = instanceIdOf(device);
    std::optional<InstanceIds> ids = parseInstanceId(id);
    if (ids && id.find("&MI_") == std::string::npos)
        return ids;
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, device, 0) == CR_SUCCESS) {
        if (std::optional<InstanceIds> above = parseInstanceId(instanceIdOf(parent)))
            return above;
    }
    return ids;
}

std::string registryText(HDEVINFO set, SP_DEVINFO_DATA &info, DWORD property)
{
    wchar_t text[256] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, reinterpret_cast<BYTE *>(text),
                                           sizeof text - sizeof(wchar_t), nullptr)
        || type != REG_SZ)
        return {};
    return toUtf8(text);
}

std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA &info)
{
    const HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[32] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? toUtf8(name) : std::string();
}

// The allow-list's text; the problem, when it exists and was not read.
bool readAllowList(const std::string &path, std::string &text, ComScanNotes &notes)
{
    const HANDLE file = CreateFileW(fromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        notes.allowListFound = !(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
        if (notes.allowListFound)
            notes.allowListProblem = "error " + std::to_string(error);
        return false;
    }
    notes.allowListFound = true;
    LARGE_INTEGER size {};
    bool ok = false;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        notes.allowListProblem = "not a regular file";
    } else if (size.QuadPart > kMaxAllowListBytes) {
        notes.allowListProblem = "too long";
    } else {
        text.assign(std::size_t(size.QuadPart), '\0');
        DWORD got = 0;
        ok = text.empty() || (ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr) && got == text.size());
        if (!ok)
            notes.allowListProblem = "error " + std::to_string(GetLastError());
    }
    CloseHandle(file);
    return ok;
}

bool isAllowed(const std::vector<VidPid> &allowed, VidPid id)
{
    return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
}

// Allowed USB devices that Windows holds with a problem: no driver installed,
// or one that failed to start. Such a reader has no COM port to list.
void noteDevicesWithoutDriver(ComScanNotes &notes)
{
    DeviceInfoSet usb(SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT));
    if (usb.set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA info {};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(usb.set, i, &info); ++i) {
        ULONG status = 0, problem = 0;
        if (CM_Get_DevNode_Status(&status, &problem, info.DevInst, 0) != CR_SUCCESS || !(status & DN_HAS_PROBLEM))
            continue;
        const std::optional<InstanceIds> ids = parseInstanceId(instanceIdOf(info.DevInst));
        if (!ids || !isAllowed(notes.allowed, {ids->vid, ids->pid}))
            continue;
        notes.withoutDriver.push_back({std::string(), {ids->vid, ids->pid}, registryText(usb.set, info, SPDRP_DEVICEDESC), true});
    }
}

} // namespace

std::vector<ListedDevice> parseAnnouncedPorts(const std::string &text)
{
    std::vector<ListedDevice> ports;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        // NAME=VVVV:PPPP:SERIAL
        const std::size_t equals = entry.find('=');
        const std::size_t lastColon = entry.rfind(':');
        if (equals == std::string::npos || lastColon == std::string::npos || lastColon <= equals)
            continue;
        const auto name = comPortName(entry.substr(0, equals));
        const auto ids = parseVidPid(entry.substr(equals + 1, lastColon - equals - 1));
        const std::string serial = cutSerial(trimmed(entry.substr(lastColon + 1)));
        if (!name || !ids || serial.empty())
            continue;
        ListedDevice device;
        device.vid = ids->first;
        device.pid = ids->second;
        device.serial = serial;
        device.devicePath = *name;
        device.registryLink = entry;
        ports.push_back(device);
    }
    return ports;
}

std::optional<InstanceIds> parseInstanceId(const std::string &instanceId)
{
    const std::string id = upper(instanceId);
    const auto vid = idAfter(id, "VID_");
    const auto pid = idAfter(id, "PID_");
    if (!vid || !pid)
        return std::nullopt;
    InstanceIds ids;
    ids.vid = *vid;
    ids.pid = *pid;
    // FTDI's bus: "VID_0403+PID_6001+SERIAL\0000"; USB: the part after the
    // last backslash, unless Windows made it up.
    const std::size_t pidAt = id.find("PID_");
    if (id.size() > pidAt + 8 && instanceId[pidAt + 8] == '+') {
        const std::size_t end = instanceId.find('\\', pidAt + 9);
        ids.serial = instanceId.substr(pidAt + 9, end == std::string::npos ? std::string::npos : end - pidAt - 9);
    } else {
        const std::size_t slash = instanceId.rfind('\\');
        if (slash != std::string::npos && slash > pidAt)
            ids.serial = instanceId.substr(slash + 1);
    }
    if (ids.serial.find('&') != std::string::npos)
        ids.serial.clear();
    ids.serial = cutSerial(ids.serial);
    return ids;
}

std::string allowListPath()
{
    // Where reader-cli allow writes it, in the system's own separators.
    std::string belowProgramData = OVUSB_WINDOWS_ALLOWLIST;
    std::replace(belowProgramData.begin(), belowProgramData.end(), '/', '\\');
    PWSTR folder = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK)
        path = toUtf8(folder) + '\\' + belowProgramData;
    CoTaskMemFree(folder);
    return path;
}

std::vector<ListedDevice> listComPorts(const std::string &allowListPath, ComScanNotes *notesOut)
{
    ComScanNotes notes;
    std::string allowText;
    const bool read = !allowListPath.empty() && readAllowList(allowListPath, allowText, notes);
    notes.allowed = read ? parseAllowList(allowText) : std::vector<VidPid>();

    std::vector<ListedDevice> listed;
    DeviceInfoSet ports(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
    if (ports.set != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA info {};
        info.cbSize = sizeof info;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(ports.set, i, &info); ++i) {
            const auto name = comPortName(portNameOf(ports.set, info));
            const std::optional<InstanceIds> ids = name ? usbIdsOf(info.DevInst) : std::nullopt;
            // Only USB serial ports: a port built into the computer is nobody's reader.
            if (!ids)
                continue;
            SeenComPort seen {*name, {ids->vid, ids->pid}, registryText(ports.set, info, SPDRP_DEVICEDESC),
                              isAllowed(notes.allowed, {ids->vid, ids->pid})};
            notes.ports.push_back(seen);
            if (!seen.allowed)
                continue;
            ListedDevice device;
            device.vid = ids->vid;
            device.pid = ids->pid;
            // A port without a serial number is listed under its name, as on Linux under its terminal's.
            device.serial = ids->serial.empty() ? *name : ids->serial;
            device.devicePath = *name;
            device.usbPort = true;
            listed.push_back(device);
        }
    }
    if (!notes.allowed.empty())
        noteDevicesWithoutDriver(notes);
    std::sort(listed.begin(), listed.end(), [](const ListedDevice &a, const ListedDevice &b) {
        return a.devicePath.size() != b.devicePath.size() ? a.devicePath.size() < b.devicePath.size()
                                                          : a.devicePath < b.devicePath;
    });
    if (notesOut)
        *notesOut = std::move(notes);
    return listed;
}

} // namespace ovusb
