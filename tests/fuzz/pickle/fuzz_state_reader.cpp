// libFuzzer target of the pickle state reader: every input is decoded as a Sphere state, as a
// state of every field kind and as value states. Any crash, leak, sanitizer report, hang or trap
// below is a finding. Beyond not crashing, it checks that every error message is a well-formed
// "pickle decode failed: ..." text in valid UTF-8 and that whatever decodes writes back to a
// state that decodes to the same bits.
#include "codec/pickle/record.h"
#include "codec/pickle/texts.h"
#include "codec/pickle/value_state.h"
#include "pickle_state/shape_states.h"

#include "../../native/pickle/sample_records.h"

#include <cstdint>
#include <cstring>
#include <span>

using namespace kelvanor::pickle;

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

void check_error(const std::optional<DecodeError>& err) {
    if (!err) return;
    const std::string m = err->message();
    require(m.rfind("pickle decode failed: eval error at offset ", 0) == 0 ||
            m.rfind("pickle decode failed: decoding error: ", 0) == 0);
    require(valid_utf8(m));
}

void same_bits(const void* a, const void* b, std::size_t n) { require(std::memcmp(a, b, n) == 0); }

// A record that decodes writes back to a state that decodes to the same state again.
template <class R>
void shape_record(std::span<const std::uint8_t> in) {
    R rec{};
    const auto err = decode_record_state(in, rec);
    check_error(err);
    if (err) return;
    const auto state = encode_record_state(rec);
    R again{};
    require(!decode_record_state(state, again));
    require(encode_record_state(again) == state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);

    SphereRecord sphere;
    const auto sphere_err = decode_record_state(in, sphere);
    check_error(sphere_err);
    if (!sphere_err) {
        SphereRecord again;
        require(!decode_record_state(encode_record_state(sphere), again));
        same_bits(&sphere, &again, sizeof sphere);
    }

    KindsRecord kinds;
    const auto kinds_err = decode_record_state(in, kinds);
    check_error(kinds_err);
    if (!kinds_err) {
        const auto state = encode_record_state(kinds);
        KindsRecord again;
        require(!decode_record_state(state, again));
        require(encode_record_state(again) == state);
    }

    shape_record<vrell::Sphere>(in);
    shape_record<vrell::Capsule>(in);
    shape_record<vrell::Cuboid>(in);
    shape_record<vrell::Line>(in);
    shape_record<vrell::LineSegment>(in);
    shape_record<vrell::Plane>(in);

    for (std::size_t n : {2u, 3u, 16u}) {
        double v[16];
        const auto err = read_value_state(in, std::span(v, n));
        check_error(err);
        if (!err) {
            double again[16];
            require(!read_value_state(encode_value_state(std::span<const double>(v, n)), std::span(again, n)));
            same_bits(v, again, n * sizeof(double));
        }
    }
    return 0;
}
