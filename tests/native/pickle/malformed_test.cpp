// Malformed and hostile states: each must end in an error value, never in a crash, a hang or
// an allocation sized by the input's claims.
#include "codec/pickle/record.h"
#include "codec/pickle/value_state.h"

#include "pickle_bytes.h"
#include "sample_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

using namespace kelvanor::pickle;
using namespace std::literals;

namespace {

std::string sphere_error(const std::string& state) {
    SphereRecord rec{};
    const auto err = decode_record_state(as_bytes(state), rec);
    return err ? err->message() : "";
}

std::string vec3_error(const std::string& state) {
    double v[3];
    const auto err = read_value_state(as_bytes(state), v);
    return err ? err->message() : "";
}

std::string kinds_error(const std::string& state) {
    KindsRecord rec{};
    const auto err = decode_record_state(as_bytes(state), rec);
    return err ? err->message() : "";
}

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The CPU time this thread spends in f(), which other work on the machine does not stretch.
template <class F>
std::chrono::nanoseconds thread_cpu_time(F&& f) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return std::chrono::seconds(end.tv_sec - start.tv_sec) + std::chrono::nanoseconds(end.tv_nsec - start.tv_nsec);
}

const std::string eval = "pickle decode failed: eval error at offset ";
const std::string decoding = "pickle decode failed: decoding error: ";

}  // namespace

TEST(Malformed, EveryTruncationOfAValidStateIsAnEofError) {
    const std::string states[] = {
        [] {
            const auto s = encode_record_state(SphereRecord{{1, 2, 3}, 0.5f});
            return std::string(s.begin(), s.end());
        }(),
        [] {
            const double m[16] = {};
            const auto s = encode_value_state(m);
            return std::string(s.begin(), s.end());
        }(),
        std::string("(dp0\nVcenter\np1\n(F1.0\nF2.0\nF3.0\ntp2\nsVradius\np3\nF0.5\ns."),
    };
    for (const auto& full : states) {
        for (std::size_t n = 0; n < full.size(); ++n) {
            const std::string cut = full.substr(0, n);
            const std::string msg = full.size() > 100 ? [&] {
                double m[16];
                const auto err = read_value_state(as_bytes(cut), m);
                return err ? err->message() : "";
            }()
                                                      : sphere_error(cut);
            ASSERT_EQ(msg.rfind(eval, 0), 0u) << n << ": " << msg;
            ASSERT_TRUE(msg.ends_with(": EOF while parsing")) << n << ": " << msg;
            const std::size_t offset = std::stoul(msg.substr(eval.size()));
            EXPECT_LE(offset, n) << msg;
        }
    }
}

TEST(Malformed, EveryByteChangedAtEveryOffsetIsHandled) {
    const auto good = encode_record_state(SphereRecord{{1, 2, 3}, 0.5f});
    std::string s(good.begin(), good.end());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char keep = s[i];
        for (int b = 0; b < 256; ++b) {
            s[i] = static_cast<char>(b);
            SphereRecord rec{};
            const auto err = decode_record_state(as_bytes(s), rec);
            if (err) {
                EXPECT_EQ(err->message().rfind("pickle decode failed: ", 0), 0u);
            }
        }
        s[i] = keep;
    }
}

TEST(Malformed, ParserErrors) {
    const Pk zero = Pk().point(0, 0, 0);
    const struct {
        std::string state;
        std::string message;
    } cases[] = {
        // opcodes outside the supported set
        {"\x80\x03Q"s, "3: unsupported opcode 'Q'"},
        {"\x80\x03\x82\x01"s, "3: unsupported opcode '\\u{82}'"},
        {"\x80\x05\x97"s, "3: unsupported opcode '\\u{97}'"},
        {"\x80\x05\x98"s, "3: unsupported opcode '\\u{98}'"},
        {std::string("\x80\x03\x00", 3), "3: unsupported opcode '\\0'"},
        {"\x80\x03\xff"s, "3: unsupported opcode '\xc3\xbf'"},
        {"\x80\x03\n"s, "3: unsupported opcode '\\n'"},
        // the stack
        {"\x80\x03."s, "3: pickle stack underflow"},
        {"\x80\x03t"s, "3: pickle stack underflow"},
        {"\x80\x03K\x01" "a"s, "5: pickle stack underflow"},
        {"\x80\x03(K\x01" "e"s, "6: pickle stack underflow"},
        {"\x80\x03}(K\x01u"s, "7: pickle stack underflow"},
        {"\x80\x03(K\x01\x86"s, "6: pickle stack underflow"},
        {"\x80\x03(\x87"s, "4: pickle stack underflow"},
        {"\x80\x03" "1"s, "3: pickle stack underflow"},
        {"\x80\x03)K\x01" "a"s, "6: invalid stack top, expected list, got tuple"},
        {"\x80\x03](K\x01K\x02u"s, "9: invalid stack top, expected dict, got list"},
        {"\x80\x04](K\x01\x90"s, "7: invalid stack top, expected set, got list"},
        {"\x80\x04K\x01\x8c\x01" "a\x93"s, "8: invalid stack top, expected str, got int"},
        // keys and set items
        {"\x80\x03}(]Nu"s, "7: dict key or set item not hashable"},
        {"\x80\x03}((]tNu"s, "9: dict key or set item not hashable"},
        {"\x80\x04(}\x91"s, "5: dict key or set item not hashable"},
        {"\x80\x04\x8f(]\x90"s, "6: dict key or set item not hashable"},
        // texts, literals, memo
        {"\x80\x03X\x01\x00\x00\x00\xff"s, "8: string is not UTF-8 encoded"},
        {"\x80\x03X\x03\x00\x00\x00\xed\xa0\x80"s, "10: string is not UTF-8 encoded"},
        {"\x80\x03X\x02\x00\x00\x00\xc0\x80"s, "9: string is not UTF-8 encoded"},
        {"\x80\x03I12x\n"s, "7: literal is invalid: \"12x\""},
        {"\x80\x03" "F1.5.5\n"s, "9: literal is invalid: \"1.5.5\""},
        {"\x80\x03S'abc\n"s, "8: literal is invalid: \"'abc\""},
        {"\x80\x03S'a\\x4'\n"s, "10: literal is invalid: \"'a\\\\x4'\""},
        {"\x80\x03V\\u12\n"s, "8: literal is invalid: \"\\\\u12\""},
        {"\x80\x03V\\ud800\n"s, "10: literal is invalid: \"\\\\ud800\""},
        {"\x80\x03Np-1\n"s, "7: literal is invalid: \"-1\""},
        {"\x80\x03Np99999999999999999999\n"s, "25: literal is invalid: \"99999999999999999999\""},
        {"\x80\x03h\x05"s, "4: missing memo with id 5"},
        {"\x80\x03j\xff\xff\xff\xff"s, "7: missing memo with id 4294967295"},
        // length prefixes beyond the input, and negative ones
        {"\x80\x03X\xff\xff\xff\xff"s, "7: EOF while parsing"},
        {"\x80\x03\x8d\xff\xff\xff\xff\xff\xff\xff\xff"s, "11: EOF while parsing"},
        {"\x80\x03\x8e\x00\x00\x00\x00\x00\x00\x00\x80"s, "11: EOF while parsing"},
        {"\x80\x05\x96\xff\xff\xff\xff\xff\xff\xff\x7f" "abc"s, "11: EOF while parsing"},
        {"\x80\x03\x8b\xff\xff\xff\x7f"s, "7: EOF while parsing"},
        {"\x80\x03\x8b\xff\xff\xff\xff"s, "7: negative length prefix"},
        {"\x80\x03T\x00\x00\x00\x80"s, "7: negative length prefix"},
        {"\x80\x03\x8a\xff\x01"s, "4: EOF while parsing"},
        {"\x80\x04\x95\xff\xff\xff\xff\xff\xff\xff\xff" "N."s, "11: EOF while parsing"},
        {"\x80\x03G\x00\x00"s, "3: EOF while parsing"},
        {"\x80\x03I12"s, "3: EOF while parsing"},
        {"\x80"s, "1: EOF while parsing"},
        // globals and every opcode that would call something
        {"\x80\x03" "cbuiltins\neval\n(X\x01\x00\x00\x00" "1tR."s, "26: unsupported global: builtins.eval"},
        {"\x80\x04\x8c\x02os\x8c\x06system\x93\x8c\x02id\x85R."s, "21: unsupported global: os.system"},
        {"\x80\x03" "cos\nsystem\n)\x81."s, "15: unsupported global: os.system"},
        {"\x80\x04" "cos\nsystem\n)}\x92."s, "16: unsupported global: os.system"},
        {"\x80\x03" "(cos\nsystem\nX\x02\x00\x00\x00ido"s, "22: unsupported global: os.system"},
        {"\x80\x03(ios\nsystem\n"s, "14: unsupported global: os.system"},
        {"\x80\x03" "cos\nsystem\n}b"s, "15: unsupported global: os.system"},
        {"\x80\x03}}b"s, "5: invalid stack top, expected global, got dict"},
        {"\x80\x03](R"s, "5: pickle stack underflow"},
        {"\x80\x03)N" "R"s, "5: invalid stack top, expected global, got tuple"},
        {"\x80\x03(o"s, "4: pickle stack underflow"},
        {"\x80\x03P0\n."s, "3: unsupported opcode 'P'"},
        {"\x80\x03N\x51"s, "4: unsupported opcode 'Q'"},
    };
    for (const auto& c : cases) EXPECT_EQ(sphere_error(c.state), eval + c.message) << hex(as_bytes(c.state));
}

TEST(Malformed, GlobalsAndSelfContainingValuesOnEveryPath) {
    const Pk zero = Pk().point(0, 0, 0);
    const Pk global = Pk("cos\nsystem\n");
    const struct {
        std::string state;
        std::string message;
    } cases[] = {
        // a global reaching the reader, as the whole state, a field, a key, a skipped value
        {Pk::proto3().raw(global.b).stop().b, "unresolved global reference"},
        {Pk::proto3().mark().raw(zero.b).raw(global.b).tuple().stop().b, "unresolved global reference"},
        {Pk::proto3().dict().mark().raw(global.b).f(1).setitems().stop().b, "unresolved global reference"},
        {Pk::proto3().dict().mark().s("x").raw(global.b).s("center").raw(zero.b).s("radius").f(1).setitems().stop().b,
         "unresolved global reference"},
        {Pk::proto3().mark().raw(zero.b).f(1).list().mark().raw(global.b).appends().tuple().stop().b,
         "unresolved global reference"},
        // a list holding itself: as the state, as a field, skipped, past the last field, via DUP
        {Pk::proto3().list().put(0).get(0).op('a').stop().b, "recursive structure found"},
        {Pk::proto3().mark().list().put(0).get(0).op('a').f(1).tuple().stop().b, "recursive structure found"},
        {Pk::proto3().dict().mark().s("center").raw(zero.b).s("radius").f(1).s("loop").list().put(0).get(0).op('a')
             .setitems().stop().b,
         "recursive structure found"},
        {Pk::proto3().mark().raw(zero.b).f(1).list().put(0).get(0).op('a').tuple().stop().b,
         "recursive structure found"},
        {Pk::proto3().mark().raw(zero.b).f(1).list().op('2').op('a').tuple().stop().b, "recursive structure found"},
        // a longer loop through a dictionary and a tuple, entered from a shared reference
        {Pk::proto3().dict().put(1).s("k").mark().list().put(2).f(0).f(0).tuple().op('s').op('0').get(2).get(1).op('a')
             .op('0').get(1).stop().b,
         "recursive structure found"},
    };
    for (const auto& c : cases) EXPECT_EQ(sphere_error(c.state), decoding + c.message) << hex(as_bytes(c.state));
}

TEST(Malformed, NestingIsBounded) {
    const auto deep_marks = Pk::proto3().raw(repeat("(", max_nesting + 1)).b;
    EXPECT_EQ(sphere_error(deep_marks), eval + std::to_string(3 + max_nesting) +
                                            ": invalid value: values nested more than 1000 levels deep");
    const auto deep_tuples = Pk::proto3().none().raw(repeat("\x85", max_nesting + 1)).stop().b;
    EXPECT_TRUE(sphere_error(deep_tuples).ends_with("values nested more than 1000 levels deep"));
    const auto deep_lists = Pk::proto3().raw(repeat("]", max_nesting + 2)).raw(repeat("a", max_nesting + 1)).stop().b;
    EXPECT_TRUE(sphere_error(deep_lists).ends_with("values nested more than 1000 levels deep"));
    // Nesting just within the bound parses; the reader then reports the type.
    const auto ok = Pk::proto3().none().raw(repeat("\x85", max_nesting)).stop().b;
    EXPECT_EQ(vec3_error(ok), decoding + "invalid type: sequence, expected f64");
}

TEST(Malformed, SharedValuesCannotMultiplyTheWork) {
    // One list of 10000 floats, then a list of 200000 references to it: the reference list
    // costs 2 bytes an element but would be read as 2e9 floats. Its refusal costs what the
    // state's size allows, not what the references would read: less than twice the CPU time of
    // the refusal of a state as large whose references share a list of 100 floats (its other
    // 9900 under a key that is skipped), where reading what they share would take a hundred times.
    const auto bomb = [](int shared_floats, int skipped_floats) {
        Pk b = Pk::proto3().dict().mark().s("skipped").list().mark();
        for (int i = 0; i < skipped_floats; ++i) b.f(i);
        b.appends().s("rows").list().mark();
        b.list().mark();
        for (int i = 0; i < shared_floats; ++i) b.f(i);
        b.appends().put(0);
        for (int i = 0; i < 200000; ++i) b.get(0);
        b.appends().setitems().stop();
        return b.b;
    };
    // The least CPU time of several refusals of each state, each checked, the two in turns so that
    // both see the same state of a loaded machine.
    const std::string large_state = bomb(10000, 0), small_state = bomb(100, 9900);
    std::chrono::nanoseconds large = std::chrono::nanoseconds::max(), small = large;
    const auto refusal = [](const std::string& state, std::chrono::nanoseconds& least) {
        std::string error;
        least = std::min(least, thread_cpu_time([&] { error = kinds_error(state); }));
        EXPECT_EQ(error, decoding + "invalid value: shared values expand beyond the size of the state");
    };
    for (int run = 0; run < 7; ++run) {
        refusal(large_state, large);
        refusal(small_state, small);
    }
    EXPECT_LT(large, 2 * small);

    // Sharing as Python's pickler writes it (one point referred to by every element) reads.
    Pk shared = Pk::proto3().dict().mark().s("rows").list().mark().list().mark().f(1).f(2).f(3).appends().put(0);
    for (int i = 0; i < 999; ++i) shared.get(0);
    shared.appends().s("values").get(0).setitems().stop();
    EXPECT_EQ(kinds_error(shared.b), decoding + "missing field `flag`");

    // A state of many memo entries with huge ids and unknown keys skipped many times over.
    Pk memo = Pk::proto3().dict().mark();
    for (std::uint32_t i = 0; i < 20000; ++i) memo.s("k").none().op('r').u32(0xFFFFFFFFu - i);
    memo.s("center").raw(Pk().point(0, 0, 0).b).s("radius").f(1).setitems().stop();
    EXPECT_EQ(sphere_error(memo.b), "");
}

TEST(Malformed, TrailingBytesComeAfterReaderErrors) {
    const auto good = encode_record_state(SphereRecord{{1, 2, 3}, 0.5f});
    const std::string s(good.begin(), good.end());
    EXPECT_EQ(sphere_error(s + "."), eval + "66: trailing bytes found");
    EXPECT_EQ(sphere_error(s + "garbage"), eval + "66: trailing bytes found");
    EXPECT_EQ(sphere_error(Pk::proto3().none().stop().b + "x"),
              decoding + "invalid type: unit value, expected struct Sphere");
}
