// Random drawing made from a string of bytes, run on two virtual PCs: one
// draws boxes and fills a line at a time and EGA sprites straight into the
// planes, the other pixel by pixel through the BIOS services and byte by
// byte through the card's write path. Both must end with the same display
// memory, EGA registers and pen. Used by the unit test (bytes from a seeded generator)
// and by the fuzz target fuzz_drawing (bytes from the fuzzer).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "core/startup.h"
#include "graphics/turtle.h"
#include "host/headless.h"
#include "platform/machine.h"
#include "values/compute.h"
#include "values/values.h"

namespace lectern::drawing_case {

// Choices read from the bytes in order; zeros once they run out.
class Choices {
  public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool exhausted() const { return at_ >= size_; }
    int below(int n) { return int((unsigned(byte()) << 8 | unsigned(byte())) % unsigned(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Case {
    int mode = 16;
    bool scribbled = false;  // display memory full of a pattern first
    uint32_t pattern = 0;    // of the display memory and of the sprite
    // What a machine-code routine (V:) or a port write (P:J) may have left
    // in the sequencer and graphics controller.
    std::array<uint8_t, 5> sequencer{};
    std::array<uint8_t, 9> graphics{};
    bool registers_set = false;
    int16_t window[4] = {0, 39, 0, 24};
    std::vector<std::string> statements;  // G: operands
};

inline std::string number(Choices& c, int low, int high) { return std::to_string(c.between(low, high)); }

// Pen positions and sizes mostly on the screen, some beyond each edge.
inline std::string command(Choices& c) {
    switch (c.below(15)) {
        case 12:
            return "s sp$";  // the 64 x 64 sprite in sp$ (Pc)
        case 13:
            return "s " + number(c, 0, 2);
        case 14:
            return "f " + number(c, 0, 40);
        case 0:
            return "c " + number(c, -3, 300);
        case 1:
            return "c " + number(c, 0, 15) + "," + number(c, 0, 3);
        case 2:
            return "o " + number(c, 0, 1);
        case 3:
        case 4:
            return "g " + number(c, -40, 680) + "," + number(c, -40, 390);
        case 5:
        case 6:
            return "b " + number(c, -20, 700) + "," + number(c, -20, 400);
        case 7:
        case 8:
            return "p " + number(c, -2, 20);
        case 9:
            return "d " + number(c, -10, 650) + "," + number(c, -10, 360);
        case 10:
            return "a " + number(c, 0, 60) + "," + number(c, 0, 360);
        default:
            return "r " + number(c, 0, 359) + ";f " + number(c, 0, 80);
    }
}

inline Case make_case(Choices& c) {
    static constexpr int kModes[] = {4, 5, 6, 13, 14, 15, 16};
    Case k;
    k.mode = kModes[c.below(7)];
    k.scribbled = c.below(4) == 0;
    k.pattern = uint32_t(c.byte()) * 0x01000193u + 7;
    k.registers_set = c.below(2) == 0;
    for (auto& r : k.sequencer) r = uint8_t(c.byte());
    for (auto& r : k.graphics) r = uint8_t(c.byte());
    k.window[0] = int16_t(c.below(40));
    k.window[1] = int16_t(k.window[0] + c.below(40 - k.window[0]));
    k.window[2] = int16_t(c.below(25));
    k.window[3] = int16_t(k.window[2] + c.below(25 - k.window[2]));
    const int count = 1 + c.below(6);
    for (int i = 0; i < count && !c.exhausted(); ++i) {
        std::string statement = command(c);
        const int more = c.below(5);
        for (int j = 0; j < more; ++j) statement += ";" + command(c);
        k.statements.push_back(statement);
    }
    return k;
}

// A virtual PC as start-up leaves it, with errors quiet.
struct Pc {
    static MachineConfig config() {
        MachineConfig c;
        c.virtual_time = true;
        c.start_ticks = 0;
        c.date = Date{1991, 5, 17};
        return c;
    }

    explicit Pc(bool pixel_by_pixel)
        : machine(config()), host(make_headless_host(KeyScript{}, OutputOptions{})), in(machine) {
        machine.host = host.get();
        in.ds = machine.memory.at(kDataSegment);
        in.pool.init(in.ds, ds::kHeapStart, machine.data_segment_size());
        in.main_segment = in.program_segment = machine.dos.allocate_paragraphs(2048);
        in.program_capacity = 32767;
        initialise_state(in);
        in.quiet_errors = true;
        in.pixel_by_pixel = pixel_by_pixel;
        run(dimension_statement, "sp$(2218)");
        sprite_text = in.variable(in.variable_next - 1).var_text;
    }

    void prepare(const Case& k) {
        ScreenState& s = in.screen;
        s.video_mode = int16_t(k.mode);
        s.max_column = (k.mode == 6 || k.mode >= 14) ? 79 : 39;
        s.screen_width = (k.mode == 6 || k.mode >= 14) ? 640 : 320;
        s.screen_height = k.mode >= 15 ? 350 : 200;
        s.window_left = k.window[0];
        s.window_right = k.window[1];
        s.window_top = k.window[2];
        s.window_bottom = k.window[3];
        machine.video.set_mode(uint8_t(k.mode == 5 ? 4 : k.mode));
        if (k.scribbled) {
            uint32_t x = k.pattern;
            for (uint32_t i = 0; i < 0x4000; ++i, x = x * 1103515245u + 12345u)
                machine.memory.at(0xB800)[i] = uint8_t(x >> 16);
            for (int p = 0; p < Ega::kPlanes; ++p)
                for (uint32_t i = 0; i < Ega::kPlaneBytes; ++i, x = x * 1103515245u + 12345u)
                    machine.video.ega().plane(p)[i] = uint8_t(x >> 16);
        }
        uint32_t y = k.pattern * 2654435761u + 1;
        for (uint32_t i = 0; i < 2218; ++i, y = y * 1103515245u + 12345u)
            in.ds[sprite_text + i] = uint8_t(y >> 16);
        if (k.registers_set) {
            for (uint8_t i = 0; i < k.sequencer.size(); ++i)
                machine.video.ega().set_sequencer(i, k.sequencer[i]);
            for (uint8_t i = 0; i < k.graphics.size(); ++i)
                machine.video.ega().set_graphics(i, k.graphics[i]);
        }
    }

    void draw(const std::string& operand) { run(graphics_statement, operand); }

    void run(void (*statement)(Interpreter&), const std::string& operand) {
        uint8_t* buffer = in.line_buffer();
        std::memset(buffer, 0, ds::kLineBufferSize + 1);
        std::memcpy(buffer, operand.data(), std::min<size_t>(operand.size(), ds::kLineBufferSize - 1));
        in.scan = buffer;
        in.no_write_back = true;
        in.reported_line = -1;
        reset_temporaries(in);
        in.head = StatementHead{};
        statement(in);
    }

    // Everything a drawing may change, as text for a failure message.
    std::string state() const {
        const Ega& ega = machine.video.ega();
        std::string s;
        for (uint8_t i = 0; i < 5; ++i) s += std::to_string(ega.sequencer(i)) + " ";
        for (uint8_t i = 0; i < 9; ++i) s += std::to_string(ega.graphics(i)) + " ";
        for (int p = 0; p < Ega::kPlanes; ++p) s += std::to_string(ega.latch(p)) + " ";
        const GraphicsState& g = in.graphics;
        for (int v :
             {int(g.pen_x), int(g.pen_y), int(g.pen_x_fraction), int(g.pen_y_fraction), int(g.heading),
              int(g.pen_colour), int(g.pen_size), int(g.fill_target), int(in.screen.xor_mode)})
            s += std::to_string(v) + " ";
        return s;
    }

    Machine machine;
    std::unique_ptr<Host> host;
    Interpreter in;
    uint16_t sprite_text = 0;
};

// Runs the case on both PCs; empty when they agree, else what differs.
inline std::string compare(const Case& k) {
    Pc rows(false), pixels(true);
    rows.prepare(k);
    pixels.prepare(k);
    for (const std::string& statement : k.statements) {
        rows.draw(statement);
        pixels.draw(statement);
        const std::vector<uint8_t> a = rows.machine.video.dump_memory(),
                                   b = pixels.machine.video.dump_memory();
        std::string where = "mode " + std::to_string(k.mode) + ", after G:" + statement;
        if (a != b) {
            size_t i = 0;
            while (a[i] == b[i]) ++i;
            return where + ": display memory differs at byte " + std::to_string(i);
        }
        if (rows.state() != pixels.state())
            return where + ": state " + rows.state() + "(rows) against " + pixels.state() + "(pixels)";
    }
    return "";
}

}  // namespace lectern::drawing_case
