// Record states driven by a record's field list. A record declares its fields once, by
// specialising RecordSchema, and gets its writer (a dictionary of one entry per field, in field
// order) and its reader (the dictionary form by field names, the sequence form by field order):
//
//   struct SphereRecord { std::array<float, 3> center; float radius; };
//   template <> struct kelvanor::pickle::RecordSchema<SphereRecord> {
//       static constexpr std::string_view name = "Sphere";
//       static constexpr auto fields = std::tuple{
//           field<Point>("center", &SphereRecord::center),
//           field<F32>("radius", &SphereRecord::radius)};
//   };
//
// A field kind is a type with `static void write(StateWriter&, const T&)` and
// `static bool read(Reader&, Slot, T&)`; the kinds below cover the common fields, and a record
// with a field of its own shape declares a kind of its own the same way.
#pragma once

#include "codec/pickle/state_reader.h"
#include "codec/pickle/state_writer.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kelvanor::pickle {

template <class Record>
struct RecordSchema;

template <class KindT, class Record, class Member>
struct FieldDef {
    using kind = KindT;
    std::string_view name;
    Member Record::*member;
};

template <class KindT, class Record, class Member>
constexpr FieldDef<KindT, Record, Member> field(std::string_view name, Member Record::*member) {
    return {name, member};
}

// --- scalar kinds -------------------------------------------------------------------------------

struct F32 {
    static void write(StateWriter& w, float v) { w.binfloat(static_cast<double>(v)); }
    static bool read(Reader& r, Slot s, float& v) { return read_f32(r, s, v); }
};

struct Bool {
    static void write(StateWriter& w, bool v) { w.boolean(v); }
    static bool read(Reader& r, Slot s, bool& v) { return read_bool(r, s, v); }
};

struct U32 {
    static void write(StateWriter& w, std::uint32_t v) { w.u32(v); }
    static bool read(Reader& r, Slot s, std::uint32_t& v) { return read_u32(r, s, v); }
};

// A 64-bit unsigned count (a length, a number of items).
struct Count {
    static void write(StateWriter& w, std::uint64_t v) { w.count(v); }
    static bool read(Reader& r, Slot s, std::uint64_t& v) { return read_count(r, s, v); }
};

// --- fixed sequences ----------------------------------------------------------------------------

namespace detail {

template <class T>
concept XYZ = requires(T& p) {
    p.x;
    p.y;
    p.z;
};

template <class T>
auto& element(T& v, std::size_t i) {
    if constexpr (XYZ<T>) {
        return i == 0 ? v.x : (i == 1 ? v.y : v.z);
    } else {
        return v[i];
    }
}

template <class T>
const auto& element(const T& v, std::size_t i) {
    if constexpr (XYZ<T>) {
        return i == 0 ? v.x : (i == 1 ? v.y : v.z);
    } else {
        return v[i];
    }
}

template <class Elem, class T>
void write_elements(StateWriter& w, const T& v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Elem::write(w, element(v, i));
}

template <class Elem, class T>
bool read_elements(Reader& r, Slot s, T& v, std::size_t n, std::string_view expected) {
    return read_fixed_sequence(r, s, n, expected,
                               [&](std::size_t i, Slot e) { return Elem::read(r, e, element(v, i)); });
}

inline std::string array_expectation(std::size_t n) { return "an array of length " + std::to_string(n); }

}  // namespace detail

// Three f32 (x, y, z): a std::array<float, 3>, a float[3] or a struct with x, y and z. Written as
// MARK, three BINFLOAT, TUPLE.
struct Point {
    static constexpr std::string_view expected = "a sequence of 3 f32 values";
    template <class T>
    static void write(StateWriter& w, const T& p) {
        w.mark();
        detail::write_elements<F32>(w, p, 3);
        w.tuple();
    }
    template <class T>
    static bool read(Reader& r, Slot s, T& p) {
        return detail::read_elements<F32>(r, s, p, 3, expected);
    }
};

// How a fixed-length field is written: as a tuple (MARK ... TUPLE), or as a list (EMPTY_LIST,
// MARK ... APPENDS) where the record says so.
enum class Layout { tuple, list };

// N elements of one kind in a std::array or a C array; read from any list, tuple, set or
// frozenset of at least N elements ("an array of length N").
template <class Elem, std::size_t N, Layout L = Layout::tuple>
struct Array {
    template <class T>
    static void write(StateWriter& w, const T& v) {
        if constexpr (L == Layout::tuple) {
            w.mark();
            detail::write_elements<Elem>(w, v, N);
            w.tuple();
        } else {
            ListWriter list(w, N);
            for (std::size_t i = 0; i < N; ++i) {
                Elem::write(w, detail::element(v, i));
                list.element_done();
            }
            list.finish();
        }
    }
    template <class T>
    static bool read(Reader& r, Slot s, T& v) {
        static const std::string expected = detail::array_expectation(N);
        return detail::read_elements<Elem>(r, s, v, N, expected);
    }
};

// Two values of possibly different kinds in a std::pair; written as MARK, both, TUPLE.
template <class First, class Second>
struct Pair {
    static constexpr std::string_view expected = "a tuple of size 2";
    template <class T>
    static void write(StateWriter& w, const T& v) {
        w.mark();
        First::write(w, v.first);
        Second::write(w, v.second);
        w.tuple();
    }
    template <class T>
    static bool read(Reader& r, Slot s, T& v) {
        return read_fixed_sequence(r, s, 2, expected, [&](std::size_t i, Slot e) {
            return i == 0 ? First::read(r, e, v.first) : Second::read(r, e, v.second);
        });
    }
};

// --- growable lists, optional values, nested records --------------------------------------------

// A std::vector of any length, every element of one kind; written in APPENDS batches of 1000.
template <class Elem>
struct List {
    static constexpr std::string_view expected = "a sequence";
    template <class T>
    static void write(StateWriter& w, const std::vector<T>& v) {
        ListWriter list(w, v.size());
        for (const T& e : v) {
            Elem::write(w, e);
            list.element_done();
        }
        list.finish();
    }
    template <class T>
    static bool read(Reader& r, Slot s, std::vector<T>& v) {
        Items items;
        if (!enter_sequence(r, s, expected, items)) return false;
        const std::uint64_t n = items.size();
        std::vector<T> out;
        out.reserve(n);
        ItemCursor next = items.cursor();
        for (std::uint64_t i = 0; i < n; ++i) {
            T value{};
            if (!Elem::read(r, next.next(), value)) return false;
            out.push_back(std::move(value));
        }
        v = std::move(out);
        return true;
    }
};

// A std::optional: None when absent. In the dictionary form a missing entry is absent too.
template <class Inner>
struct Optional {
    template <class T>
    static void write(StateWriter& w, const std::optional<T>& v) {
        if (v) {
            Inner::write(w, *v);
        } else {
            w.none();
        }
    }
    template <class T>
    static bool read(Reader& r, Slot s, std::optional<T>& v) {
        Node n;
        if (!r.enter(s, n)) return false;
        if (n.kind == Kind::none) {
            v.reset();
            return true;
        }
        T value{};
        if (!Inner::read(r, s, value)) return false;
        v = std::move(value);
        return true;
    }
};

template <class T>
inline constexpr bool is_optional_kind = false;
template <class Inner>
inline constexpr bool is_optional_kind<Optional<Inner>> = true;

template <class Record>
void write_record(StateWriter& w, const Record& rec);
template <class Record>
bool read_record(Reader& r, Slot s, Record& out);

// Another record, written and read by its own schema.
struct Nested {
    template <class Record>
    static void write(StateWriter& w, const Record& v) {
        write_record(w, v);
    }
    template <class Record>
    static bool read(Reader& r, Slot s, Record& v) {
        return read_record(r, s, v);
    }
};

// --- records ------------------------------------------------------------------------------------

template <class Record>
std::string record_type_text() {
    return "struct " + std::string(RecordSchema<Record>::name);
}

template <class Record>
std::string record_length_text() {
    constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<Record>::fields)>>;
    return record_type_text<Record>() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

namespace detail {

template <class Record>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<Record>::fields)>>;

template <class Record, std::size_t... I>
constexpr auto field_names(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{std::get<I>(RecordSchema<Record>::fields).name...};
}

template <class Record, std::size_t I>
bool read_field(Reader& r, Slot s, Record& out) {
    constexpr auto f = std::get<I>(RecordSchema<Record>::fields);
    using K = typename std::remove_cvref_t<decltype(f)>::kind;
    return K::read(r, s, out.*(f.member));
}

template <class Record, std::size_t... I>
bool read_field_at(Reader& r, std::size_t index, Slot s, Record& out, std::index_sequence<I...>) {
    bool ok = false;
    ((index == I ? (ok = read_field<Record, I>(r, s, out), true) : false) || ...);
    return ok;
}

template <class Record, std::size_t... I>
constexpr auto optional_flags(std::index_sequence<I...>) {
    return std::array<bool, sizeof...(I)>{
        is_optional_kind<typename std::remove_cvref_t<decltype(std::get<I>(RecordSchema<Record>::fields))>::kind>...};
}

template <class Record>
bool read_keyed(Reader& r, const Node& dict, Record& out) {
    constexpr std::size_t n = field_count<Record>;
    constexpr auto names = field_names<Record>(std::make_index_sequence<n>{});
    std::array<bool, n> set{};
    const Items items = r.graph().items_of(dict);
    ItemCursor next = items.cursor();
    for (std::uint64_t k = 0; k + 1 < items.size(); k += 2) {
        const Slot key = next.next();
        const Slot value = next.next();
        int index = -1;
        if (!match_field(r, key, names, index)) return false;
        if (index < 0) {
            if (!r.skip(value)) return false;
            continue;
        }
        const auto i = static_cast<std::size_t>(index);
        if (set[i]) return r.fail("duplicate field `" + std::string(names[i]) + "`");
        set[i] = true;
        if (!read_field_at(r, i, value, out, std::make_index_sequence<n>{})) return false;
    }
    constexpr auto optional = optional_flags<Record>(std::make_index_sequence<n>{});
    for (std::size_t i = 0; i < n; ++i) {
        if (!set[i] && !optional[i]) return r.fail("missing field `" + std::string(names[i]) + "`");
    }
    return true;
}

template <class Record>
bool read_positional(Reader& r, const Node& seq, Record& out) {
    constexpr std::size_t n = field_count<Record>;
    const Items items = r.graph().items_of(seq);
    ItemCursor next = items.cursor();
    for (std::size_t i = 0; i < n; ++i) {
        if (i == items.size()) return r.invalid_length(items.size(), record_length_text<Record>());
        if (!read_field_at(r, i, next.next(), out, std::make_index_sequence<n>{})) return false;
    }
    return r.skip_next(next, items.size() - n);
}

}  // namespace detail

// Appends the record's dictionary: EMPTY_DICT, MARK, per field its name (BINUNICODE) and value,
// SETITEMS and a new MARK after every 1000th entry, SETITEMS.
template <class Record>
void write_record(StateWriter& w, const Record& rec) {
    w.empty_dict();
    w.mark();
    std::size_t entries = 0;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using K = typename std::remove_cvref_t<decltype(f)>::kind;
                    w.text(f.name);
                    K::write(w, rec.*(f.member));
                    if (++entries % batch_size == 0) {
                        w.setitems();
                        w.mark();
                    }
                }(),
                ...);
        },
        RecordSchema<Record>::fields);
    w.setitems();
}

// A record whose fields must agree with one another declares
// `static std::optional<std::string> refuse(const Record&)` in its schema: a text refuses the
// record, read in full, with that decoding error.
template <class Record>
concept CheckedRecord = requires(const Record& rec) {
    { RecordSchema<Record>::refuse(rec) } -> std::same_as<std::optional<std::string>>;
};

// Reads a record from a dictionary (by field names) or a sequence (by field order). On failure
// `out` is left as it was.
template <class Record>
bool read_record(Reader& r, Slot s, Record& out) {
    Node n;
    if (!r.enter(s, n)) return false;
    Record rec{};
    bool ok = false;
    if (n.kind == Kind::dict) {
        ok = detail::read_keyed(r, n, rec);
    } else if (is_sequence(n.kind)) {
        ok = detail::read_positional(r, n, rec);
    } else {
        return r.unexpected(n, record_type_text<Record>());
    }
    if constexpr (CheckedRecord<Record>) {
        if (ok) {
            if (std::optional<std::string> why = RecordSchema<Record>::refuse(rec)) return r.fail(std::move(*why));
        }
    }
    if (ok) out = std::move(rec);
    return ok;
}

// A whole state: PROTO 3, the record's dictionary, STOP.
template <class Record>
std::vector<std::uint8_t> encode_record_state(const Record& rec) {
    StateWriter w;
    w.proto3();
    write_record(w, rec);
    w.stop();
    return w.take();
}

// The record of a whole state; on failure, or a stop, `out` is left as it was.
template <class Record>
std::optional<DecodeError> decode_record_state(std::span<const std::uint8_t> state, Record& out,
                                               lanewright::PollMeter& meter) {
    Record rec{};
    auto err = decode_state(state, [&](Reader& r, Slot root) { return read_record(r, root, rec); }, meter);
    if (!err) out = std::move(rec);
    return err;
}
template <class Record>
std::optional<DecodeError> decode_record_state(std::span<const std::uint8_t> state, Record& out) {
    lanewright::PollMeter never;
    return decode_record_state(state, out, never);
}

}  // namespace kelvanor::pickle
