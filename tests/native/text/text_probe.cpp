// Line-oriented probe for the cross-check script. Each input line is one request:
//   h <hex bytes>        -> signed SipHash-1-3 hash of the bytes
//   f <16 hex digits>    -> positional, debug and JSON number texts of the double with these bits
//   g <8 hex digits>     -> positional text of the float with these bits
//   r <count> <json>     -> "ok" and the bit patterns read, or "err" and the reader's message
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/text/json_array.h"
#include "codec/text/number_text.h"
#include "codec/text/siphash.h"

namespace {

using namespace kelvanor::text;

std::vector<std::uint8_t> parse_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

void hash_request(const std::string& hex) { std::cout << signed_hash(siphash13(parse_hex(hex))) << '\n'; }

void format_request(const std::string& hex) {
    const double v = std::bit_cast<double>(std::stoull(hex, nullptr, 16));
    std::cout << format_positional(v) << '\t' << format_debug(v) << '\t' << format_json_number(v) << '\n';
}

void format_f32_request(const std::string& hex) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
    std::cout << format_positional_f32(v) << '\n';
}

void read_request(const std::string& rest) {
    const std::size_t space = rest.find(' ');
    const std::size_t count = std::stoul(rest.substr(0, space));
    std::vector<double> out(count);
    const ReadStatus st = read_json_f64_array(rest.substr(space + 1), out, f64_sequence_expectation(count));
    if (!st.ok) {
        std::cout << "err " << st.message << '\n';
        return;
    }
    std::cout << "ok";
    for (double v : out) {
        char buf[24];
        std::snprintf(buf, sizeof buf, " %016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
        std::cout << buf;
    }
    std::cout << '\n';
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2) continue;
        const std::string rest = line.substr(2);
        switch (line[0]) {
        case 'h': hash_request(rest); break;
        case 'f': format_request(rest); break;
        case 'g': format_f32_request(rest); break;
        case 'r': read_request(rest); break;
        default: std::cout << "?\n"; break;
        }
    }
    return 0;
}
