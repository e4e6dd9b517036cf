#include "codec/pickle/parser.h"
#include "codec/pickle/texts.h"

#include "pickle_bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvanor::pickle;
using namespace std::literals;

namespace {

// A compact rendering of a parsed value, close to Python's repr.
std::string describe(const Graph& g, Slot s, int depth = 0) {
    if (depth > 20) return "...";
    const Node n = g.node(s);
    const auto items = [&](const char* open, const char* close, bool pairs) {
        std::string out = open;
        const Items it = g.items_of(n);
        ItemCursor next = it.cursor();
        for (std::size_t k = 0; k < it.size(); ++k) {
            if (k) out += pairs && k % 2 ? ": " : ", ";
            out += describe(g, next.next(), depth + 1);
        }
        return out + close;
    };
    switch (n.kind) {
        case Kind::none: return "None";
        case Kind::boolean: return n.b ? "True" : "False";
        case Kind::integer: return std::to_string(n.i);
        case Kind::big_integer: return n.b ? "-big" : "big";
        case Kind::floating: return float_text(n.f);
        case Kind::text: return quoted_text(g.string_of(n));
        case Kind::bytes: return std::string(1, 'b').append(quoted_text(g.string_of(n)));
        case Kind::list: return items("[", "]", false);
        case Kind::tuple: return items("(", ")", false);
        case Kind::set: return items("set{", "}", false);
        case Kind::frozenset: return items("frozenset{", "}", false);
        case Kind::dict: return items("{", "}", true);
        case Kind::global: return "global " + std::string(g.strings[n.aux]) + "." + std::string(g.strings[n.aux + 1]);
    }
    return "?";
}

std::string parse(const std::string& bytes) {
    ParsedPickle p;
    if (auto err = parse_pickle(as_bytes(bytes), p)) return "error: " + err->text;
    return describe(p.graph, p.root);
}

}  // namespace

TEST(Parser, Protocol0Opcodes) {
    const struct {
        std::string pickle;
        const char* value;
    } cases[] = {
        // What Python writes at protocol 0 for {'center': (1.0, 2.0, 3.0), 'radius': 0.5}.
        {"(dp0\nVcenter\np1\n(F1.0\nF2.0\nF3.0\ntp2\nsVradius\np3\nF0.5\ns.",
         "{\"center\": (1.0, 2.0, 3.0), \"radius\": 0.5}"},
        {"(lp0\nI1\naI-2\naI01\naI00\naL12345678901234567890L\naL-5\na."s, "[1, -2, True, False, big, -5]"},
        {"(I1\nI2\nI9223372036854775807\nI-9223372036854775808\nI9223372036854775808\nt.",
         "(1, 2, 9223372036854775807, -9223372036854775808, big)"},
        {"(F-0.0\nFinf\nF-inf\nF1e999\nF-1e-999\nF 2.5 \nt."s, "(-0.0, inf, -inf, inf, -0.0, 2.5)"},
        {"(S'a\\'b\\x41\\101\\n'\nS\"q\"\nt."s, "(b\"a'bAA\\n\", b\"q\")"},
        {"Vcaf\xe9\\u20ac\\\\u0041\\U0001F600\n."s, "\"caf\xc3\xa9\xe2\x82\xac\\\\\\\\u0041\xf0\x9f\x98\x80\""},
        {"(lp0\ng0\na."s, "[[...]]"},  // a list holding itself (rendered to a cut-off depth)
    };
    for (const auto& c : cases) {
        const std::string got = parse(c.pickle);
        if (std::string_view(c.value) == "[[...]]") {
            EXPECT_EQ(got.substr(0, 4), "[[[[");
            continue;
        }
        EXPECT_EQ(got, c.value) << c.pickle;
    }
}

TEST(Parser, BinaryOpcodes) {
    const struct {
        std::string pickle;
        const char* value;
    } cases[] = {
        {"\x80\x02K\x05\x85M\x01\x01J\xff\xff\xff\xff\x86\x8a\x01\xff\x87."s, "((5), (257, -1), -1)"},
        // LONG1 of nine bytes whose top byte only extends the sign still fits; LONG4.
        {"\x80\x02(\x8a\x09\xff\xff\xff\xff\xff\xff\xff\xff\xff\x8a\x09\x00\x00\x00\x00\x00\x00\x00\x80\xff"
         "\x8b\x02\x00\x00\x00\x00\x80\x8a\x09\x00\x00\x00\x00\x00\x00\x00\x80\x00t."s,
         "(-1, -9223372036854775808, -32768, big)"},
        {("\x80\x03(U\x02" "abT\x01\x00\x00\x00" "cC\x01" "d\x8e\x01\x00\x00\x00\x00\x00\x00\x00" "e"
                     "\x96\x01\x00\x00\x00\x00\x00\x00\x00" "f\x8c\x01g\x8d\x01\x00\x00\x00\x00\x00\x00\x00" "ht."s),
         "(b\"ab\", b\"c\", b\"d\", b\"e\", b\"f\", \"g\", \"h\")"},
        // Protocol 4: FRAME, MEMOIZE, a set filled by ADDITEMS and fetched twice.
        {"\x80\x04\x95\x10\x00\x00\x00\x00\x00\x00\x00\x8f\x94(K\x01K\x02\x90]\x94(h\x00h\x00" "e."s,
         "[set{1, 2}, set{1, 2}]"},
        {"\x80\x04](K\x01\x94h\x00h\x00" "e."s, "[1, 1, 1]"},
        {"\x80\x04)\x94(K\x01\x91\x94h\x00h\x01\x86."s, "((), frozenset{1})"},
        // Floats fetched again and duplicated: one an f32 holds, one it does not.
        {"\x80\x04(G\x3f\xf8\x00\x00\x00\x00\x00\x00\x94h\x00G\x3f\xb9\x99\x99\x99\x99\x99\x9a" "2t."s,
         "(1.5, 1.5, 0.1, 0.1)"},
        // POP, POP_MARK, DUP; POP of an empty mark removes the mark.
        {"\x80\x02K\x01K\x02" "0(K\x03K\x04" "1(02\x86."s, "(1, 1)"},
        // LIST from a mark and APPEND; DICT from a mark and SETITEM.
        {"(K\x01K\x02lK\x05" "a}K\x03K\x04s\x86."s, "([1, 2, 5], {3: 4})"},
        {"(K\x01K\x02K\x03K\x04" "d."s, "{1: 2, 3: 4}"},
        // Keys kept in the order stored, duplicates included.
        {"}(X\x01\x00\x00\x00" "aK\x01X\x01\x00\x00\x00" "aK\x02u."s, "{\"a\": 1, \"a\": 2}"},
        // A tuple of hashable items is a key.
        {"}(K\x01K\x02\x86K\x03u."s, "{(1, 2): 3}"},
        // A global is parsed as an unresolved reference; it is never resolved.
        {"cos\nsystem\n."s, "global os.system"},
        {"\x80\x04\x8c\x02os\x8c\x06system\x93."s, "global os.system"},
        // A memo id of 2^32 - 1, and one of 2^64 - 1, are stored sparsely.
        {"K\x07r\xff\xff\xff\xffj\xff\xff\xff\xff\x86."s, "(7, 7)"},
        {"K\x07p18446744073709551615\ng18446744073709551615\n\x86."s, "(7, 7)"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.pickle), c.value) << hex(as_bytes(c.pickle));
}

TEST(Parser, StopsAtTheFirstStop) {
    ParsedPickle p;
    const std::string bytes = "\x80\x03N.K\x01."s;
    ASSERT_FALSE(parse_pickle(as_bytes(bytes), p));
    EXPECT_EQ(p.end, 4u);
    EXPECT_EQ(describe(p.graph, p.root), "None");
}
