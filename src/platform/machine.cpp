#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/bios_data.h"
#include "platform/rom_font.h"

namespace lectern {

namespace {
constexpr uint16_t kConventionalEnd = 0xA000;  // paragraphs: display memory starts here
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kDataSegmentBytes = 0xFFFF;  // + 1: a whole segment
// One diskette drive, 80 x 25 colour as the initial video mode, one serial
// port and one printer.
constexpr uint16_t kEquipmentWord = 0x4221;
constexpr uint32_t kMaxPollStride = 256;
// Longest real-time nap while sleeping, so that a window or terminal host
// still gets its events pumped.
constexpr uint64_t kMaxNapMs = 10;

uint16_t conventional_end(unsigned memory_kb) {
    return uint16_t(std::min<uint32_t>(uint32_t(memory_kb) * 64, kConventionalEnd));
}
}  // namespace

Machine::Machine(const MachineConfig& config)
    : clock(config.start_ticks ? *config.start_ticks : Clock::host_ticks_now(),
            config.date ? *config.date : Clock::host_date_now(), config.virtual_time),
      keyboard(memory),
      video(memory),
      dos(memory, kArenaStart, std::max(conventional_end(config.memory_kb), kArenaStart)),
      speaker(clock) {
    speaker.claim_ports(ports);
    serial.claim_ports(ports);
    const uint32_t memory_end = uint32_t(conventional_end(config.memory_kb)) * 16;
    const uint32_t data_start = uint32_t(kDataSegment) * 16;
    data_segment_size_ =
        memory_end > data_start ? std::min<uint32_t>(memory_end - data_start, kDataSegmentBytes + 1u) : 0;

    memory.write16(bda::kSegment, bda::kSerialPorts, kSerialBasePort);
    memory.write16(bda::kSegment, bda::kEquipment, kEquipmentWord);
    memory.write16(bda::kSegment, bda::kMemoryKb, uint16_t(std::min(config.memory_kb, 640u)));
    memory.write8(bda::kSegment, bda::kKeyboardFlags, 0);
    keyboard.reset();
    video.set_mode(3);
    memory.write8(kRomSegment, kModelByteOffset, kMachineModel);
    install_rom_font(memory);
    video.claim_ports(ports);
    // Vector 0x1F (the table of codes 128-255 in the CGA graphics modes)
    // starts at the card's own patterns, as an EGA-class BIOS leaves it, so
    // those codes draw as themselves until a program installs its table.
    memory.write16(0, 0x1F * 4, kRomHighFontOffset);
    memory.write16(0, 0x1F * 4 + 2, kRomFontSegment);
    // No timer interrupt writes the tick count: it is brought up to date
    // when it is read, which costs nothing while nobody looks.
    memory.set_read_watch(ReadWatch{linear(bda::kSegment, bda::kTickCount),
                                    bda::kMidnight + 1 - bda::kTickCount, [this] { update_tick_count(); }});
    update_tick_count();
}

// Written past the memory interface, as the timer interrupt's writes would
// be: the bytes are no program text, so cached decodings stay valid.
uint32_t Machine::update_tick_count() {
    const uint64_t unwrapped = clock.start_ticks() + clock.ticks_since_start();
    const uint32_t ticks = uint32_t(unwrapped % kTicksPerDay);
    uint8_t* area = memory.at(bda::kSegment);
    for (int i = 0; i < 4; ++i) area[bda::kTickCount + i] = uint8_t(ticks >> (8 * i));
    const uint64_t days = unwrapped / kTicksPerDay;
    if (days > days_written_) {
        days_written_ = days;
        area[bda::kMidnight] = 1;
    }
    return ticks;
}

uint32_t Machine::read_ticks() { return update_tick_count(); }

uint16_t Machine::bios_read_key() {
    while (keyboard.empty()) host->wait(*this, std::nullopt);
    return keyboard.pop();
}

void Machine::notice_host() {
    pump_host_ = host;
    pump_wanted_ = host != nullptr && host->wants_pump();
}

void Machine::poll_host() {
    if (host == nullptr || !host->wants_pump()) return;
    polls_ = 0;
    const uint64_t now = clock.now_ms();
    if (now == last_pump_ms_) {
        poll_stride_ = std::min(poll_stride_ * 2, kMaxPollStride);
        return;
    }
    if (poll_stride_ > 1) poll_stride_ /= 2;
    last_pump_ms_ = now;
    if (pumps_held_) {
        pump_owed_ = true;
        return;
    }
    host->pump(*this);
}

void Machine::give_owed_pump() {
    pump_owed_ = false;
    if (host != nullptr && host->wants_pump()) host->pump(*this);
}

bool Machine::key_at_head_ready() {
    if ((keyboard.peek() & 0xFF) == 0x03) {
        // DOS checks for Ctrl-C on a status call; its default break handler
        // echoes ^C and ends the process.
        keyboard.pop();
        write_stdout("^C\n");
        exit(0);
    }
    return true;
}

bool Machine::wait_key_until(std::optional<uint64_t> deadline_ms) {
    while (keyboard.empty()) {
        if (deadline_ms && clock.now_ms() >= *deadline_ms) return false;
        host->wait(*this, deadline_ms);
    }
    return true;
}

uint64_t Machine::deadline_after_ticks(uint32_t start, uint64_t ticks) const {
    // Place `start` on the unwrapped tick line: it lies at most a day back.
    const uint64_t since_start = clock.ticks_since_start();
    const uint32_t now = uint32_t((clock.start_ticks() + since_start) % kTicksPerDay);
    const uint64_t behind = (uint64_t(now) + kTicksPerDay - start % kTicksPerDay) % kTicksPerDay;
    const int64_t target = int64_t(since_start) - int64_t(behind) + int64_t(ticks);
    return target <= 0 ? 0 : clock.ms_at_ticks_since_start(uint64_t(target));
}

void Machine::sleep_until(uint64_t deadline_ms) {
    if (clock.is_virtual()) {
        clock.advance_to_ms(deadline_ms);
        return;
    }
    for (uint64_t now = clock.now_ms(); now < deadline_ms; now = clock.now_ms()) {
        if (host != nullptr && host->wants_pump()) host->pump(*this);
        if (host != nullptr && host->nap(*this, deadline_ms)) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(deadline_ms - now, kMaxNapMs)));
    }
}

void Machine::write_stdout(const char* text, size_t length) {
    if (host != nullptr) {
        host->write_stdout(text, length);
    } else {
        std::fwrite(text, 1, length, stdout);
    }
}

void Machine::note_for_user(const std::string& line) {
    if (std::find(notes_.begin(), notes_.end(), line) == notes_.end()) notes_.push_back(line);
}

void Machine::exit(int code) {
    if (!finished_) {
        finished_ = true;
        speaker.stop();
        if (host != nullptr) host->finish(*this, code);
        std::fflush(stdout);
        for (const std::string& line : notes_) std::fprintf(stderr, "lectern: %s\n", line.c_str());
    }
    std::fflush(nullptr);
    if (end_of_run != nullptr) end_of_run(code);
    std::exit(code);
}

}  // namespace lectern
