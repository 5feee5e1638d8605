// libFuzzer target: one input is a lesson with its keys, run headless inside
// this process under the sanitizers.
//
// Input layout:  PROGRAM TEXT  0x00  KEY SCRIPT  [0x00  SETTINGS]
//
// The program text is handed over as `lectern 0 0 LENGTH` hands it over. The
// key script has the syntax of --keys; a script that does not parse types its
// bytes one by one. The first settings byte, when there is one, lowers the
// memory size from 640 KB towards 64 KB. Every run ends: the statement budget
// and the key script running out both end it, and time is virtual.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/interpreter.h"
#include "core/startup.h"
#include "host/dumps.h"
#include "host/headless.h"
#include "host/key_script.h"
#include "platform/machine.h"

namespace {

constexpr uint64_t kStatementBudget = 20000;
constexpr uint32_t kStartTicks = 0x0C0000;  // a little after 10 in the morning

// Where the lessons' files go: a fresh directory for this process.
std::string g_work_directory;

struct RunEnded {
    int exit_code = 0;
};

[[noreturn]] void end_run(int exit_code) { throw RunEnded{exit_code}; }

// The headless host without its output: what the program writes to standard
// output is dropped, and the end-of-run dumps are made but not written.
class QuietHost : public lectern::HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;
    void write_stdout(const char*, size_t) override {}
    void finish(lectern::Machine& machine, int) override {
        const lectern::VideoAdapter& video = machine.video;
        const size_t made = lectern::screen_text(video).size() + lectern::screen_cells(video).size() +
                            lectern::video_memory(video).size() + video.render(video.char_height()).rgb.size();
        if (made == SIZE_MAX) std::abort();  // keeps the work from being optimised away
    }
};

lectern::KeyScript key_script(const std::string& text) {
    std::string error;
    if (auto script = lectern::parse_key_script(text, &error)) return *script;
    lectern::KeyScript typed;
    for (unsigned char c : text) {
        lectern::ScriptItem item;
        item.key_word = lectern::key_word_for_char(c);
        typed.items.push_back(item);
    }
    return typed;
}

// Files the last lesson wrote would change what the next one reads.
void empty_work_directory() {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink(name.c_str());
    }
    ::closedir(dir);
}

void remove_work_directory() {
    if (g_work_directory.empty() || ::chdir(g_work_directory.c_str()) != 0) return;
    empty_work_directory();
    if (::chdir("/") == 0) ::rmdir(g_work_directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/lectern-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) {
        std::perror("lectern fuzz: cannot make a working directory");
        std::exit(1);
    }
    g_work_directory = pattern;
    std::atexit(remove_work_directory);
    ::unsetenv("PIPATH");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t program_end = std::min(input.find('\0'), input.size());
    const size_t keys_start = std::min(program_end + 1, input.size());
    const size_t keys_end = std::min(input.find('\0', keys_start), input.size());
    const std::string keys = input.substr(keys_start, keys_end - keys_start);

    lectern::MachineConfig config;
    config.virtual_time = true;
    config.start_ticks = kStartTicks;
    config.date = lectern::Date{1989, 9, 4};
    if (keys_end + 1 < input.size()) config.memory_kb = 640 - unsigned(uint8_t(input[keys_end + 1])) * 576 / 255;

    // The handover form reads the text from a stream; its length argument is
    // a 16-bit number, so a longer text is cut where the number wraps.
    std::FILE* text = ::fmemopen(const_cast<uint8_t*>(data), program_end == 0 ? 1 : program_end, "rb");
    if (text == nullptr) return 0;
    lectern::StartOptions start;
    start.arguments = {"0", "0", std::to_string(program_end)};
    start.handover_input = text;
    start.max_statements = kStatementBudget;

    auto machine = std::make_unique<lectern::Machine>(config);
    machine->dos.confine_to_working_directory();
    machine->end_of_run = end_run;
    QuietHost host(key_script(keys), lectern::OutputOptions{});
    machine->host = &host;
    auto interpreter = std::make_unique<lectern::Interpreter>(*machine);
    try {
        lectern::start_interpreter(*interpreter, start);
    } catch (const RunEnded&) {
    }
    interpreter.reset();
    machine.reset();
    std::fclose(text);
    empty_work_directory();
    return 0;
}
