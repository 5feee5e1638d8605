// An interpreter set up as start-up leaves it, without a program, for tests
// that evaluate expressions and call routines directly. Errors are quiet
// (they only set ErrorFlag), so nothing waits for a key.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/interpreter.h"
#include "core/startup.h"
#include "host/headless.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

class InterpreterTest : public ::testing::Test {
  protected:
    static MachineConfig config() {
        MachineConfig c;
        c.virtual_time = true;
        c.start_ticks = 1000;
        c.date = Date{1991, 5, 17};
        return c;
    }

    InterpreterTest() : machine(config()), host(make_headless_host(KeyScript{}, OutputOptions{})), in(machine) {
        machine.host = host.get();
        in.ds = machine.memory.at(kDataSegment);
        in.pool.init(in.ds, ds::kHeapStart, machine.data_segment_size());
        in.main_segment = in.program_segment = machine.dos.allocate_paragraphs(2048);
        in.program_capacity = 32767;
        EXPECT_TRUE(initialise_state(in));
        in.quiet_errors = true;
    }

    // Puts `text` into the LineBuffer as the line being run.
    void line(const std::string& text) {
        uint8_t* buffer = in.line_buffer();
        std::memset(buffer, 0, ds::kLineBufferSize + 1);
        std::memcpy(buffer, text.data(), text.size());
        in.scan = buffer;
        in.no_write_back = true;
        in.reported_line = -1;
        reset_temporaries(in);
    }
    float number(const std::string& expression) {
        line(expression);
        EXPECT_TRUE(evaluate(in)) << expression;
        return pop_number(in);
    }
    std::string text(const std::string& expression) {
        line(expression);
        EXPECT_TRUE(evaluate(in)) << expression;
        StringRef s = pop_string(in);
        return std::string(reinterpret_cast<const char*>(in.at(s.text)), s.length);
    }
    std::string rest() const { return reinterpret_cast<const char*>(in.scan); }
    void set_answer(const std::string& answer) {
        std::memset(in.at(ds::kAnswerBuffer), 0, 257);
        std::memcpy(in.at(ds::kAnswerBuffer), answer.data(), answer.size());
    }

    Machine machine;
    std::unique_ptr<Host> host;
    Interpreter in;
};

}  // namespace lectern
