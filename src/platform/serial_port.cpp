#include "platform/serial_port.h"

namespace lectern {

namespace {
// Register offsets from the base port.
constexpr uint16_t kData = 0;             // receive / transmit; divisor low with DLAB
constexpr uint16_t kInterruptEnable = 1;  // divisor high with DLAB
constexpr uint16_t kInterruptId = 2;
constexpr uint16_t kLineControl = 3;
constexpr uint16_t kModemControl = 4;
constexpr uint16_t kLineStatus = 5;
constexpr uint16_t kModemStatus = 6;
constexpr uint16_t kScratch = 7;

constexpr uint8_t kDataReady = 0x01;
constexpr uint8_t kTransmitterEmpty = 0x60;  // holding register and shift register
constexpr uint8_t kNoInterruptPending = 0x01;
}  // namespace

void SerialPort::claim_ports(Ports& ports) {
    const uint16_t base = kSerialBasePort;
    ports.claim(
        base + kData, [this] { return read_data(); }, [this](uint8_t v) { write_data(v); });
    ports.claim(
        base + kInterruptEnable,
        [this] { return divisor_latch() ? uint8_t(divisor_ >> 8) : interrupt_enable_; },
        [this](uint8_t v) {
            if (divisor_latch()) {
                divisor_ = uint16_t((divisor_ & 0x00FF) | v << 8);
            } else {
                interrupt_enable_ = v & 0x0F;
            }
        });
    // No FIFO on an 8250: a write to the interrupt identification port goes
    // nowhere.
    ports.claim(
        base + kInterruptId, [] { return kNoInterruptPending; }, [](uint8_t) {});
    ports.claim(
        base + kLineControl, [this] { return line_control_; }, [this](uint8_t v) { line_control_ = v; });
    ports.claim(
        base + kModemControl, [this] { return modem_control_; },
        [this](uint8_t v) { modem_control_ = v & 0x1F; });
    ports.claim(
        base + kLineStatus, [this] { return line_status(); }, [](uint8_t) {});
    ports.claim(
        base + kModemStatus, [this] { return modem_status(); }, [](uint8_t) {});
    ports.claim(
        base + kScratch, [this] { return scratch_; }, [this](uint8_t v) { scratch_ = v; });
}

uint8_t SerialPort::read_data() {
    if (divisor_latch()) return uint8_t(divisor_);
    data_ready_ = false;
    return received_;
}

void SerialPort::write_data(uint8_t value) {
    if (divisor_latch()) {
        divisor_ = uint16_t((divisor_ & 0xFF00) | value);
        return;
    }
    // With nothing on the line the byte is simply gone, unless the UART
    // feeds its output back to its input.
    if (loopback()) {
        received_ = value;
        data_ready_ = true;
    }
}

uint8_t SerialPort::line_status() const {
    return uint8_t(kTransmitterEmpty | (data_ready_ ? kDataReady : 0));
}

// With no cable every input line is low; in loopback mode the outputs RTS,
// DTR, OUT1 and OUT2 come back as CTS, DSR, RI and DCD.
uint8_t SerialPort::modem_status() const {
    if (!loopback()) return 0;
    const uint8_t m = modem_control_;
    return uint8_t(((m & 0x02) ? 0x10 : 0) | ((m & 0x01) ? 0x20 : 0) | ((m & 0x04) ? 0x40 : 0) |
                   ((m & 0x08) ? 0x80 : 0));
}

}  // namespace lectern
