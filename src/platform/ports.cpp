#include "platform/ports.h"

#include <utility>

namespace lectern {

void Ports::claim(uint16_t port, Reader reader, Writer writer) {
    handlers_[port] = Handler{std::move(reader), std::move(writer)};
}

uint8_t Ports::in(uint16_t port) {
    const auto found = handlers_.find(port);
    // Nothing drives the data lines of an unclaimed port: they float high.
    if (found == handlers_.end() || !found->second.reader) return 0xFF;
    return found->second.reader();
}

void Ports::out(uint16_t port, uint8_t value) {
    const auto found = handlers_.find(port);
    if (found == handlers_.end() || !found->second.writer) return;
    found->second.writer(value);
}

}  // namespace lectern
