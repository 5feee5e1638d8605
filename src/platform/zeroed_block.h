// A block of `count` objects of T, all bytes zero, from calloc: a large
// block comes straight from the system already zeroed, so only the pages a
// run touches are ever mapped (a block cleared by hand is touched whole at
// every start). T must be a type for which all bytes zero is a value, an
// implicit-lifetime type: bytes, or an aggregate of such with nothing to
// destroy.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace lectern {

template <typename T>
class ZeroedBlock {
    static_assert(std::is_trivially_destructible_v<T> && (std::is_arithmetic_v<T> || std::is_aggregate_v<T>));

  public:
    explicit ZeroedBlock(std::size_t count) : data_(static_cast<T*>(std::calloc(count, sizeof(T)))) {
        if (!data_) throw std::bad_alloc();
    }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](std::size_t i) { return data_.get()[i]; }

  private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
};

}  // namespace lectern
