#include "usbscan.h"

#include "registry.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace ovusb {

namespace {

// Terminal names of USB serial adapters (ttyUSB) and modem-class devices (ttyACM).
constexpr const char *kPortPrefixes[] = {"ttyUSB", "ttyACM"};
// Levels between a tty's device node and its USB device in sysfs: port,
// interface, device, with some room for hubs of odd drivers.
constexpr int kMaxSysfsLevels = 6;
// An allow-list kept by hand stays far below this; a longer one is refused
// whole rather than read in part, since a line cut short can make a pair.
constexpr std::size_t kMaxAllowListBytes = 1024 * 1024;

} // namespace

SmallFileRead readSmallFileOrWhy(const std::string &path, std::string &text, std::size_t limit)
{
    text.clear();
    // Without blocking: a named pipe in place of a file must not stop the
    // listing; and only a regular file is read (sysfs and /proc files are).
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT ? SmallFileRead::Missing : SmallFileRead::Unreadable, errno};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return {SmallFileRead::NotRegular, 0};
    }
    // The text grows by what each read brings, up to one byte past the limit:
    // sysfs and /proc give no size (or a page's), and a file kept by hand is
    // far smaller than the most it may hold.
    if (st.st_size > 0)
        text.reserve(std::min(std::size_t(st.st_size), limit) + 1);
    char chunk[4096];
    while (text.size() <= limit) {
        const ssize_t n = read(fd, chunk, std::min(sizeof chunk, limit + 1 - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            text.clear();
            return {SmallFileRead::Unreadable, error};
        }
        if (n == 0)
            break;
        text.append(chunk, std::size_t(n));
    }
    close(fd);
    return {text.size() <= limit ? SmallFileRead::Read : SmallFileRead::TooLong, 0};
}

bool readSmallFile(const std::string &path, std::string &text, std::size_t limit)
{
    return readSmallFileOrWhy(path, text, limit).outcome == SmallFileRead::Read;
}

std::string realPath(const std::string &path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

namespace {

bool isPortName(const std::string &name)
{
    return std::any_of(std::begin(kPortPrefixes), std::end(kPortPrefixes),
                       [&](const char *prefix) { return name.rfind(prefix, 0) == 0; });
}

} // namespace

// The folder of the USB device above a tty's device node: the first ancestor
// that has idVendor and idProduct, never above the sysfs root.
std::string usbDeviceFolder(const std::string &sysRoot, const std::string &ttyFolder)
{
    const std::string root = realPath(sysRoot);
    std::string folder = realPath(ttyFolder + "/device");
    if (root.empty() || folder.empty())
        return {};
    for (int level = 0; level < kMaxSysfsLevels; ++level) {
        if (folder.size() <= root.size() || folder.compare(0, root.size() + 1, root + '/') != 0)
            return {};
        struct stat st {};
        if (stat((folder + "/idVendor").c_str(), &st) == 0 && stat((folder + "/idProduct").c_str(), &st) == 0)
            return folder;
        folder = folder.substr(0, folder.rfind('/'));
    }
    return {};
}

std::vector<ListedDevice> listUsbPorts(const std::string &sysRoot, const std::string &devRoot,
                                       const std::string &allowListPath, UsbScanNotes *notes)
{
    std::vector<ListedDevice> ports;
    std::string allowText;
    const SmallFileRead read = readSmallFileOrWhy(allowListPath, allowText, kMaxAllowListBytes);
    const bool allowListRead = read.outcome == SmallFileRead::Read;
    if (read.outcome == SmallFileRead::TooLong)
        std::fprintf(stderr, "libOVUSB: %s is longer than %zu bytes; no USB port is listed\n",
                     allowListPath.c_str(), kMaxAllowListBytes);
    const std::vector<VidPid> allowed = allowListRead ? parseAllowList(allowText) : std::vector<VidPid>();
    if (notes) {
        notes->allowListFound = read.outcome != SmallFileRead::Missing;
        notes->allowListProblem = read.outcome == SmallFileRead::TooLong
            ? "longer than " + std::to_string(kMaxAllowListBytes) + " bytes"
            : read.outcome == SmallFileRead::NotRegular ? std::string("not a regular file")
            : read.outcome == SmallFileRead::Unreadable ? std::string(std::strerror(read.error))
                                                        : std::string();
        notes->allowed = allowed;
    }
    if (allowed.empty() && !notes)
        return ports;

    const std::string ttyClass = sysRoot + "/class/tty";
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(ttyClass.c_str()), closedir);
    if (!dir)
        return ports;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir.get())) {
        if (isPortName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());

    for (const std::string &name : names) {
        const std::string usb = usbDeviceFolder(sysRoot, ttyClass + '/' + name);
        std::string vendorText, productText, serial;
        if (usb.empty() || !readSmallFile(usb + "/idVendor", vendorText)
            || !readSmallFile(usb + "/idProduct", productText))
            continue;
        const auto id = parseVidPid(trimmed(vendorText) + ':' + trimmed(productText));
        if (!id)
            continue;
        const bool isAllowed = std::find(allowed.begin(), allowed.end(), *id) != allowed.end();
        if (notes) {
            std::string product;
            readSmallFile(usb + "/product", product);
            notes->ports.push_back({devRoot + '/' + name, usb, *id, trimmed(product), isAllowed});
        }
        if (!isAllowed)
            continue;
        if (!readSmallFile(usb + "/serial", serial) || trimmed(serial).empty())
            serial = name;
        ports.push_back({id->first, id->second, cutSerial(trimmed(serial)), devRoot + '/' + name, {}, true});
    }
    return ports;
}

} // namespace ovusb
