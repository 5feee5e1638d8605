// I/O ports of the virtual PC: every read and write goes through one table
// of handlers; an unclaimed port reads 0xFF and ignores writes, as an empty
// ISA bus does.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace lectern {

class Ports {
  public:
    using Reader = std::function<uint8_t()>;
    using Writer = std::function<void(uint8_t)>;

    void claim(uint16_t port, Reader reader, Writer writer);
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

  private:
    struct Handler {
        Reader reader;
        Writer writer;
    };
    std::unordered_map<uint16_t, Handler> handlers_;
};

}  // namespace lectern
