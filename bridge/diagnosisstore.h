// The diagnosis lines of the latest listing and of the opens that failed since,
// which VX_GetDiagnostics hands out.
#ifndef OVUSB_DIAGNOSISSTORE_H
#define OVUSB_DIAGNOSISSTORE_H

#include "listeddevice.h"
#include "portfacts.h"
#include "usbscan.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ovusb {

class DiagnosisStore
{
public:
    static DiagnosisStore &instance();

    // Replaces every line with those for the ports this listing saw.
    void noteListing(const UsbScanNotes &notes, const std::string &sysRoot, const std::string &allowListPath);
    // The port could not be opened: `result` is the open's result code.
    void noteOpenRefused(const ListedDevice &device, int32_t result);
    // The port is open: nothing stands in its way any more.
    void noteOpened(const ListedDevice &device);

    // Every line, each ending with a newline.
    std::string text();

private:
    struct PortLines {
        std::string port;
        std::vector<std::string> lines;
    };

    DiagnosisStore() = default;
    PortFacts factsFor(const ListedDevice &device) const;
    void replace(const std::string &port, std::vector<std::string> lines);

    std::mutex m_mutex;
    std::vector<PortLines> m_ports;
    std::vector<SeenPort> m_seen;
    std::string m_allowListPath;
};

} // namespace ovusb

#endif
