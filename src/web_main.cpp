// The lesson of a web page: lectern.js calls main with the lesson's name
// once the page has laid the course's files into the working directory
// and set LECTERN_PIX_KEY to the key the course was published with.
//
//   main NAME [SIZE]
#include <cstdio>
#include <memory>
#include <string>

#include "core/interpreter.h"
#include "core/startup.h"
#include "host/web_host.h"
#include "platform/machine.h"

namespace {

// Printer output is kept beside the lesson's disk, not on it, so that the
// lesson cannot read or overwrite it by name; the page stores it with the
// files the lesson wrote.
constexpr const char* kPrinterPath = "/output/printer.txt";

}  // namespace

int main(int argc, char** argv) {
    lectern::StartOptions start;
    for (int i = 1; i < argc; ++i) start.arguments.push_back(argv[i]);
    // No parent hands a program over on a page: its standard input is empty.
    start.handover_input = std::fopen("/dev/null", "rb");

    lectern::MachineConfig config;  // real time, the student's clock and date
    auto machine = std::make_unique<lectern::Machine>(config);
    auto host = lectern::make_web_host();
    machine->host = host.get();
    lectern::set_web_machine(machine.get());
    // A page runs lessons from anywhere: they keep to their own disk, as
    // everywhere. VX: may try, since no command processor can start in a
    // browser: the lesson learns that the command could not run.
    machine->dos.allow_commands();
    if (std::FILE* printer = std::fopen(kPrinterPath, "ab")) {
        std::setvbuf(printer, nullptr, _IONBF, 0);  // each character on file, as it is printed
        machine->dos.set_printer(printer);
    }
    machine->speaker.add_listener(lectern::make_web_audio().release());

    std::string error;
    static lectern::Interpreter* interpreter = nullptr;  // lives until the page goes
    interpreter = new lectern::Interpreter(*machine);
    interpreter->pix_key = lectern::pix_key_from_environment(&error);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    machine.release();
    host.release();
    lectern::start_interpreter(*interpreter, start);
}
