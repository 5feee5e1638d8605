// The first serial port (COM1, ports 0x3F8-0x3FF): an 8250-class UART with
// nothing plugged in. No byte ever arrives, a byte written leaves at once,
// so the line status shows the transmitter empty and no data ready, and the
// modem lines are all low. The registers a program sets read back, and the
// UART's loopback mode echoes what is written, so the usual tests for a
// port's presence find one.
#pragma once
#include <cstdint>

#include "platform/ports.h"

namespace lectern {

constexpr uint16_t kSerialBasePort = 0x3F8;

class SerialPort {
  public:
    void claim_ports(Ports& ports);

  private:
    bool divisor_latch() const { return (line_control_ & 0x80) != 0; }
    bool loopback() const { return (modem_control_ & 0x10) != 0; }
    uint8_t read_data();
    void write_data(uint8_t value);
    uint8_t line_status() const;
    uint8_t modem_status() const;

    uint8_t received_ = 0;  // the receive register: 0 until a byte comes
    bool data_ready_ = false;
    uint16_t divisor_ = 12;  // 9600 baud
    uint8_t interrupt_enable_ = 0;
    uint8_t line_control_ = 0x03;  // 8 data bits, no parity, 1 stop bit
    uint8_t modem_control_ = 0;
    uint8_t scratch_ = 0;
};

}  // namespace lectern
