// Command-line probe for the Python cross-check.
//   pickle_probe write DIR          writes sample states as DIR/NAME.state
//   pickle_probe read KIND FILE...  decodes each file as KIND (vec2, vec3, vec4, mat3, affine3,
//                                   mat4, sphere) and prints one line per file: "ok" and the
//                                   decoded numbers as hex bits, or "error" and the message.
#include "codec/pickle/record.h"
#include "codec/pickle/value_state.h"

#include "sample_records.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kelvanor::pickle;

namespace {

// Binary mode keeps a 0A byte inside a pickle from being expanded to a line ending on platforms
// that translate text.
void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> load(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Components k = 0 .. n-1 of the sample value states: special values first, then k + 0.5.
std::vector<double> sample_components(std::size_t n) {
    // bit_cast fixes the exact NaN patterns, one with payload bits and one with the sign set,
    // which a computed NaN would not guarantee. Two components already cover -0.0 and a NaN; from
    // index 7 on, nine or more components continue with 7.5, 8.5 and so on.
    const double special[] = {-0.0, std::bit_cast<double>(0x7FF8000000000123ull), INFINITY, -INFINITY,
                              std::bit_cast<double>(0xFFF8000000000000ull), 0.1, 5e-324};
    std::vector<double> v(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = k < std::size(special) ? special[k] : static_cast<double>(k) + 0.5;
    return v;
}

int write_samples(const std::string& dir) {
    const struct {
        const char* name;
        std::size_t n;
    } values[] = {{"vec2", 2}, {"vec3", 3}, {"vec4", 4}, {"quat", 4}, {"mat3", 9}, {"mat4", 16}, {"affine3", 12}};
    for (const auto& v : values) save(dir + "/" + v.name + ".state", encode_value_state(sample_components(v.n)));

    // 0.1f has no exact binary value, so widening it to a double shows up in the written bytes.
    save(dir + "/sphere.state", encode_record_state(SphereRecord{{1, 2, 3}, 0.1f}));

    KindsRecord k;
    k.flag = true;
    // One above INT32_MAX, so it cannot be written as a four-byte signed integer.
    k.index = 0x80000000u;
    k.len = 0x7FFFFFFFFFFFFFFFull;
    k.point = {1, -2, 0.1f};
    // One element more than a full batch of 1000, so the list is written in two batches.
    for (int i = 0; i < 1001; ++i) k.values.push_back(static_cast<float>(i) * 0.25f);
    // The first row fills a batch exactly, the second is empty and the third is short.
    k.rows = {std::vector<float>(1000, 1.5f), {}, {3}};
    k.plane = {{0, 0, 1}, 0.5f};
    k.range = {-1, 1};
    k.corners = {Vec3f{0, 0, 0}, Vec3f{1, 1, 1}};
    k.extra = std::nullopt;
    k.sphere = {{4, 5, 6}, 7};
    save(dir + "/kinds.state", encode_record_state(k));
    return 0;
}

// Printing the bit pattern lets the other side compare -0.0 and NaN payloads exactly, which
// decimal text would lose. The buffer needs 18 bytes: a space, 16 digits and the terminator.
void print_bits(std::string& line, double v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, " %016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    line += buf;
}

// Zero marks an unknown kind; read_files turns it into exit status 2. "sphere" is handled before
// this is called.
std::size_t components_of(const std::string& kind) {
    if (kind == "vec2") return 2;
    if (kind == "vec3") return 3;
    if (kind == "vec4" || kind == "quat") return 4;
    if (kind == "mat3") return 9;
    if (kind == "affine3") return 12;
    if (kind == "mat4") return 16;
    return 0;
}

// A file that fails to decode yields an "error" line and the loop goes on, so the output stays in
// step with the file list and the status is still 0. Callers must read the lines to find decode
// failures.
int read_files(const std::string& kind, int count, char** files) {
    for (int i = 0; i < count; ++i) {
        const auto bytes = load(files[i]);
        std::string line;
        std::optional<DecodeError> err;
        if (kind == "sphere") {
            SphereRecord rec;
            err = decode_record_state(bytes, rec);
            if (!err) {
                line = "ok";
                // The f32 components are widened to double first, so a center value of 0.1f prints
                // as 3fb99999a0000000.
                for (float c : rec.center) print_bits(line, c);
                print_bits(line, rec.radius);
            }
        } else {
            std::vector<double> v(components_of(kind));
            if (v.empty()) return 2;
            err = read_value_state(bytes, v);
            if (!err) {
                line = "ok";
                for (double c : v) print_bits(line, c);
            }
        }
        if (err) line = "error " + err->message();
        std::puts(line.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write_samples(argv[2]);
    // Files start at argv[3]. With argc equal to 3 there are none, so nothing is printed and the
    // status is 0.
    if (argc >= 3 && std::strcmp(argv[1], "read") == 0) return read_files(argv[2], argc - 3, argv + 3);
    std::fputs("usage: pickle_probe write DIR | read KIND FILE...\n", stderr);
    return 2;
}
