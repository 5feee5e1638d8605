// Finding the key of a .PIX file made with another mask and constant, and
// the mask and constant behind the keys of several files.
//
// Each file's key is (length AND mask) XOR constant. A file gives its key by
// trial: of the 65,536 keys, the one whose unscrambled text reads most like
// a program. Each file then gives one equation in the mask and constant, and
// since the equations hold bit by bit, every bit is solved on its own: where
// the lengths differ the bit of the mask is settled; where they all agree,
// mask bit 0 and mask bit 1 fit equally well.
#pragma once
#include <cstdint>
#include <vector>

namespace lectern {

struct KeyGuess {
    uint16_t key = 0;
    int64_t score = 0;
    uint16_t runner_up = 0;  // the next best key
    int64_t runner_up_score = 0;
    bool plausible = false;  // the best key's text passes looks_like_program
};

// Tries every key on (the start of) a scrambled file of two bytes or more.
KeyGuess find_key(const uint8_t* scrambled, uint32_t length);

struct KeyEquation {
    uint32_t length = 0;
    uint16_t key = 0;
};

struct MaskSolution {
    bool consistent = false;
    uint16_t mask = 0, constant = 0;  // the smallest mask that fits, and its constant
    uint16_t open_bits = 0;           // mask bits the equations leave open (taken as 0)
    uint16_t conflict_bits = 0;       // bits where no mask and constant fit every equation
};

MaskSolution solve_mask(const std::vector<KeyEquation>& equations);

}  // namespace lectern
