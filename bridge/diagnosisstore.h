// The diagnosis lines of the latest listing and of the latest failed open of
// each port still listed, which VX_GetDiagnostics hands out. Every call may
// come from any thread: the lines are kept under one lock.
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

    // Replaces the lines of the listing before with those for the ports this
    // listing saw. The line of a refused open stays as long as its port is
    // listed and not opened since: a listing that another thread makes (each
    // open lists) does not take it away before its caller asks for it.
    void noteListing(const UsbScanNotes &notes, const std::vector<ListedDevice> &listed, const std::string &sysRoot,
                     const std::string &allowListPath);
    // The port could not be opened: `result` is the open's result code.
    void noteOpenRefused(const ListedDevice &device, int32_t result);
    // The reader with that serial could not be listed or opened for lack of
    // file descriptors; kept until it is opened.
    void noteShortOfDescriptors(const std::string &serial);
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
    void replaceRefusal(const std::string &port, std::vector<std::string> lines);

    std::mutex m_mutex;
    std::vector<PortLines> m_ports;   // the latest listing's, in its order
    std::vector<PortLines> m_refused; // the latest refused open of ports still listed
    std::vector<PortLines> m_shortOfDescriptors; // by serial: opens refused for want of descriptors
    std::vector<SeenPort> m_seen;
    std::string m_allowListPath;
};

} // namespace ovusb

#endif
