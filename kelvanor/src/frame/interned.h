// Interned Python strings made on first use and kept for the life of the process.
#pragma once
#include "frame/once.h"
#include "frame/python.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace kv {

struct InternedName {
    const char* text;
    std::atomic<PyObject*> value{nullptr};

    // Borrowed reference, or nullptr with an error set.
    PyObject* get() {
        return create_once(value, [this] { return PyUnicode_InternFromString(text); });
    }
};

// A string usable as a template argument.
template <std::size_t N>
struct Str {
    char v[N];
    constexpr Str(const char (&s)[N]) { std::copy_n(s, N, v); }
    static constexpr std::size_t size = N - 1;
};

// One interned name per distinct text, shared by every file that names it: `interned<"x">`.
template <Str Text>
inline InternedName interned{Text.v};

}  // namespace kv
