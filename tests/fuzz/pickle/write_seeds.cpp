// Writes the seed corpus of the fuzz target: states made by the writer, and a few pickles in the
// forms other picklers use (protocol 0 text, memo references, frames, sets).
#include "codec/pickle/record.h"
#include "codec/pickle/value_state.h"

#include "../../native/pickle/sample_records.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace kelvanor::pickle;

namespace {

// Both save overloads share this counter, so files are numbered seed0, seed1 and so on in call
// order; a call inserted early in main renumbers every later seed.
int serial = 0;

void save(const std::string& dir, const std::string& bytes) {
    // Binary mode keeps a newline byte from being rewritten on platforms whose text mode
    // translates it.
    std::ofstream f(dir + "/seed" + std::to_string(serial++), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void save(const std::string& dir, const std::vector<std::uint8_t>& bytes) {
    save(dir, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    for (std::size_t n : {2u, 3u, 4u, 9u, 12u, 16u}) {
        std::vector<double> v(n);
        // For n = 4 the values are 0, NaN, -0.0 and 4.5; n = 2 ends before the negative zero.
        for (std::size_t k = 0; k < n; ++k) v[k] = k == 1 ? NAN : (k == 2 ? -0.0 : static_cast<double>(k) * 1.5);
        save(dir, encode_value_state(v));
    }
    save(dir, encode_record_state(SphereRecord{{1, 2, 3}, 0.5f}));
    KindsRecord k;
    k.flag = true;
    k.index = 0x80000000u;
    k.len = 12;
    k.point = {1, 2, 3};
    k.values = {1, 2, 3};
    k.rows = {{1}, {}, {2, 3}};
    k.plane = {{0, 0, 1}, 2};
    k.range = {0, 1};
    k.corners = {Vec3f{0, 0, 0}, Vec3f{1, 1, 1}};
    k.extra = std::array<float, 2>{5, 6};
    k.sphere = {{4, 5, 6}, 7};
    save(dir, encode_record_state(k));
    // The second state differs from the first only in the emptied optional and the longer list.
    k.extra.reset();
    k.values.assign(1001, 0.5f);
    save(dir, encode_record_state(k));

    using namespace std::literals;
    save(dir, "(dp0\nVcenter\np1\n(F1.0\nF2.0\nF3.0\ntp2\nsVradius\np3\nF0.5\ns."s);
    save(dir, "(lp0\n(I1\nL2L\nS'a\\x41'\ntp1\nag1\na."s);
    // The s suffix keeps the NUL bytes, where a const char* conversion would stop. The literal is
    // split before "center" because a hex escape would take the following c and e as further
    // digits.
    save(dir, "\x80\x04\x95\x20\x00\x00\x00\x00\x00\x00\x00}\x94(\x8c\x06" "center\x94G?\xf0\x00\x00\x00\x00\x00\x00"
              "\x85\x94\x8c\x06radius\x94h\x01u."s);
    save(dir, "\x80\x04\x8f\x94(K\x01K\x02\x90(h\x00\x91\x8a\x01\xff\x86."s);
    save(dir, "\x80\x02]q\x00(K\x01h\x00" "2e\x85."s);
    return 0;
}
