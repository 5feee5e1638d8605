#include "files/keep.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

// K: expression
void keep_statement(Interpreter& in) {
    const char* stored = reinterpret_cast<const char*>(in.at(ds::kKeepFileName));
    const std::string name(stored, strnlen(stored, 31));
    Dos& dos = in.machine.dos;
    // The file is opened before the operand is read, so a K: whose operand
    // fails still leaves the record file there.
    const int handle = dos.open(name, OpenMode::append);
    if (handle < 0) {
        report_error(in, ErrorCode::open);
        return;
    }
    bool kept = true;
    if (evaluate(in)) {
        const StringRef value = pop_string(in);
        std::vector<uint8_t> record(in.at(value.text), in.at(value.text) + value.length);
        record.push_back(13);
        record.push_back(10);
        // One write: the record reaches the file whole or not at all.
        kept = dos.write_bytes(handle, record.data(), uint32_t(record.size())) == record.size();
    }
    dos.close(handle);
    if (!kept) report_error(in, ErrorCode::open);
}

}  // namespace lectern
