/*
 * Keeps in.program_name in step with the text being run, with caller_names as a stack of the names
 * it replaced. enter_program starts a fresh chain, enter_module pushes the current name before the
 * module's name takes over, and leave_module brings back the latest caller. Both entries share one
 * step that names the text, ends the run when a scrambled file does not give program text, and
 * traces the load.
 */
#include "core/running_program.h"

#include <cstdio>
#include <vector>

#include "authoring/plausible_text.h"
#include "authoring/trace.h"
#include "core/pix_key.h"

namespace lectern {

namespace {

void entered(Interpreter& in, const std::string& dos_name, bool scrambled) {
    in.program_name = dos_name == kHandedOverName ? dos_name : in.machine.dos.map_name(dos_name);
    if (scrambled && !looks_like_program(in.program_text(), in.program_length)) {
        // Running the bytes would only show an op code error for every line.
        const char* name = in.program_name.c_str();
        // The copy is scrambled once more. If that gives program text, the file held plain text,
        // and the message says which of the two mistakes it was.
        std::vector<uint8_t> stored(in.program_text(), in.program_text() + in.program_length);
        scramble(stored.data(), uint32_t(stored.size()), in.pix_key);
        if (looks_like_program(stored.data(), uint32_t(stored.size())))
            std::fprintf(stderr, "lectern: %s is plain text, not scrambled: scramble it with pixtool\n",
                         name);
        else
            std::fprintf(
                stderr,
                "lectern: %s does not look like a program scrambled with this key; try: pixtool findkey %s\n",
                name, name);
        in.machine.exit(1);
    }
    trace_program_loaded(in);
}

}  // namespace

void enter_program(Interpreter& in, const std::string& dos_name, bool scrambled) {
    in.caller_names.clear();
    entered(in, dos_name, scrambled);
}

void enter_module(Interpreter& in, const std::string& dos_name, bool scrambled) {
    in.caller_names.push_back(in.program_name);
    entered(in, dos_name, scrambled);
}

void leave_module(Interpreter& in) {
    // A return with no caller recorded leaves the name as it is.
    if (in.caller_names.empty()) return;
    in.program_name = std::move(in.caller_names.back());
    in.caller_names.pop_back();
}

}  // namespace lectern
