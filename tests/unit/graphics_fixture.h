// A virtual PC with an interpreter on it, in a chosen graphics mode, for
// tests of the drawing routines that need no program text.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/interpreter.h"
#include "platform/machine.h"

namespace lectern {

inline MachineConfig graphics_test_config() {
    MachineConfig config;
    config.virtual_time = true;
    config.start_ticks = 0;
    config.date = Date{2024, 1, 1};
    return config;
}

class GraphicsTest : public ::testing::Test {
  protected:
    GraphicsTest() {
        in.ds = machine.memory.at(kDataSegment);
        in.pool.init(in.ds, ds::kHeapStart, machine.data_segment_size());
    }
    // What T:S m does to the screen state, without the text output.
    void set_mode(int mode) {
        ScreenState& s = in.screen;
        s.video_mode = int16_t(mode);
        s.max_column = (mode == 6 || mode >= 14) ? 79 : 39;
        s.screen_width = (mode == 6 || mode >= 14) ? 640 : 320;
        s.screen_height = mode >= 15 ? 350 : 200;
        s.window_right = s.max_column;
        machine.video.set_mode(uint8_t(mode == 5 ? 4 : mode));
    }
    uint8_t cga_byte(uint16_t offset) const { return machine.memory.read8(0xB800, offset); }
    // Byte of CGA display memory holding line y, byte column x_byte.
    uint8_t cga_line_byte(int y, int x_byte) const {
        return cga_byte(uint16_t((y / 2) * 80 + (y % 2 ? 0x2000 : 0) + x_byte));
    }
    uint8_t plane_byte(int plane, uint16_t offset) { return machine.video.ega().plane(plane)[offset]; }
    std::vector<uint8_t> video() const { return machine.video.dump_memory(); }
    // Fills display memory with a pattern that every test can tell apart
    // from a cleared screen.
    void scribble() {
        for (uint32_t i = 0; i < 0x4000; ++i)
            machine.memory.write8(0xB800, uint16_t(i), uint8_t(i * 37 + 11));
        for (int p = 0; p < 4; ++p) {
            for (uint32_t i = 0; i < 0x10000; ++i) machine.video.ega().plane(p)[i] = uint8_t(i * 13 + p * 71);
        }
    }

    Machine machine{graphics_test_config()};
    Interpreter in{machine};
};

}  // namespace lectern
