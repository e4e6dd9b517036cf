// The state of a sphere column store: the record `Helper` of the four columns' live rows and the
// row count,
//
//   x, y, z, r   lists of f32, rows 0 to count - 1 of each column
//   len          the count
//
// It is the whole state of a SphereCollection and a field of the point-cloud and collider
// states. Read back, the four lists lie end to end in one buffer with stride = the length of x
// and count = len; a Helper whose lists differ in length, or whose len exceeds them, describes
// no store and is refused.
#pragma once

#include "codec/pickle/record.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kelvanor::pickle {

struct SphereSoaHelper {
    std::vector<float> x, y, z, r;
    std::uint64_t len = 0;
};

template <>
struct RecordSchema<SphereSoaHelper> {
    static constexpr std::string_view name = "Helper";
    static constexpr auto fields =
        std::tuple{field<List<F32>>("x", &SphereSoaHelper::x), field<List<F32>>("y", &SphereSoaHelper::y),
                   field<List<F32>>("z", &SphereSoaHelper::z), field<List<F32>>("r", &SphereSoaHelper::r),
                   field<Count>("len", &SphereSoaHelper::len)};
};

// Appends the store's Helper dictionary (no PROTO, no STOP): the live rows of each column,
// straight from the buffer. A store whose columns do not lie in its buffer is an internal fault.
inline void serialize_sphere_soa(StateWriter& w, const vrell::SphereSoa& store) {
    const vrell::SphereColumns c = vrell::sphere_columns(store);
    const float* const columns[4] = {c.x, c.y, c.z, c.r};
    const std::string_view keys[4] = {"x", "y", "z", "r"};
    w.empty_dict();
    w.mark();
    for (int k = 0; k < 4; ++k) {
        w.text(keys[k]);
        ListWriter list(w, c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            F32::write(w, columns[k][i]);
            list.element_done();
        }
        list.finish();
    }
    w.text("len");
    Count::write(w, c.n);
    w.setitems();
}

// The poll's units (about a nanosecond each) of copying a float into new memory.
inline constexpr std::uint64_t kCopiedFloatUnits = 4;

// Reads a Helper and builds its store, a column at a time; on failure `out` is left as it was.
inline bool deserialize_sphere_soa(Reader& r, Slot s, vrell::SphereSoa& out) {
    SphereSoaHelper h;
    if (!read_record(r, s, h)) return false;
    const std::size_t n = h.x.size();
    if (h.y.size() != n || h.z.size() != n || h.r.size() != n)
        return r.fail("the columns of struct Helper differ in length: x " + std::to_string(n) + ", y " +
                      std::to_string(h.y.size()) + ", z " + std::to_string(h.z.size()) + ", r " +
                      std::to_string(h.r.size()));
    if (h.len > n)
        return r.fail("struct Helper holds " + std::to_string(n) + " rows but a len of " + std::to_string(h.len));
    vrell::SphereSoa store;
    store.buffer.reserve(4 * n);
    for (std::vector<float>* column : {&h.x, &h.y, &h.z, &h.r}) {
        lanewright::poll_chunks(r.meter(), n, kCopiedFloatUnits, [&](std::uint64_t begin, std::uint64_t end) {
            store.buffer.insert(store.buffer.end(), column->begin() + std::ptrdiff_t(begin), column->begin() + std::ptrdiff_t(end));
            return true;
        });
        std::vector<float>().swap(*column);
    }
    store.stride = n;
    store.count = h.len;
    out = std::move(store);
    return true;
}

// A whole state: PROTO 3, the Helper dictionary, STOP.
inline std::vector<std::uint8_t> encode_sphere_soa_state(const vrell::SphereSoa& store) {
    StateWriter w;
    w.proto3();
    serialize_sphere_soa(w, store);
    w.stop();
    return w.take();
}

inline std::optional<DecodeError> decode_sphere_soa_state(std::span<const std::uint8_t> state, vrell::SphereSoa& out,
                                                          lanewright::PollMeter& meter) {
    vrell::SphereSoa store;
    auto err = decode_state(state, [&](Reader& r, Slot root) { return deserialize_sphere_soa(r, root, store); }, meter);
    if (!err) out = std::move(store);
    return err;
}
inline std::optional<DecodeError> decode_sphere_soa_state(std::span<const std::uint8_t> state, vrell::SphereSoa& out) {
    lanewright::PollMeter never;
    return decode_sphere_soa_state(state, out, never);
}

}  // namespace kelvanor::pickle
