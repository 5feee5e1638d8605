#include "core/loading.h"

#include "core/pix_key.h"

namespace lectern {

uint16_t load_program_file(Interpreter& in, uint16_t segment, const std::string& name, bool unscramble,
                           uint32_t max_bytes) {
    Dos& dos = in.machine.dos;
    int handle = dos.open(name, OpenMode::read);
    if (handle < 0) return 0;
    uint32_t count = dos.read(handle, segment, 0, max_bytes);
    dos.close(handle);
    if (unscramble) lectern::unscramble(in.machine.memory.at(segment), count, in.pix_key);
    return uint16_t(count);
}

std::string find_on_path(Interpreter& in, const std::string& name, const char* variable) {
    Dos& dos = in.machine.dos;
    if (dos.exists(name)) return name;
    auto value = dos.environment(variable);
    if (!value || value->empty()) return name;
    size_t start = 0;
    for (;;) {
        size_t end = value->find(';', start);
        std::string entry = value->substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (entry.empty() || (entry.back() != '\\' && entry.back() != '/')) entry += '\\';
        std::string candidate = entry + name;
        if (dos.exists(candidate)) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return name;
}

int32_t file_size_query(Interpreter& in, const std::string& name, bool search) {
    Dos& dos = in.machine.dos;
    int handle = dos.open(name, OpenMode::read);
    if (handle < 0 && search) handle = dos.open(find_on_path(in, name, "PIPATH"), OpenMode::read);
    if (handle < 0) return -1;
    int64_t size = dos.size(handle);
    dos.close(handle);
    return size < 0 ? -1 : int32_t(size);
}

}  // namespace lectern
