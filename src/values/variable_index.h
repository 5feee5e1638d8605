// A hash index from variable names to VariableTable entries. Entries never
// move or change their name, so the index stays valid; a hit is still
// checked against the table, which remains the source of truth.
#pragma once
#include <cstdint>
#include <cstring>

namespace lectern {

class VariableIndex {
  public:
    static uint64_t key(const char name[7]) {
        uint64_t k = 0;
        std::memcpy(&k, name, 7);
        return k;
    }
    int find(uint64_t k) const {
        for (uint32_t slot = hash(k);; slot = (slot + 1) & (kSlots - 1)) {
            if (keys_[slot] == k) return indices_[slot];
            if (keys_[slot] == 0) return -1;
        }
    }
    void insert(uint64_t k, int index) {
        uint32_t slot = hash(k);
        while (keys_[slot] != 0 && keys_[slot] != k) slot = (slot + 1) & (kSlots - 1);
        keys_[slot] = k;
        indices_[slot] = int16_t(index);
    }

  private:
    static constexpr uint32_t kSlots = 1024;  // well above twice the 219 entries
    static uint32_t hash(uint64_t k) { return uint32_t((k * 0x9E3779B97F4A7C15ull) >> 54); }
    uint64_t keys_[kSlots] = {};
    int16_t indices_[kSlots] = {};
};

}  // namespace lectern
