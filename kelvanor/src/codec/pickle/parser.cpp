#include "codec/pickle/parser.h"

#include "codec/pickle/byte_order.h"
#include "codec/pickle/texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvanor::pickle {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A decimal integer literal: optional sign, digits. Sets `big` when it does not fit in 64 bits.
bool parse_decimal(std::string_view s, std::int64_t& value, bool& big, bool& negative) {
    s = trim(s);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    big = false;
    std::uint64_t mag = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (mag > (std::numeric_limits<std::uint64_t>::max() - d) / 10) big = true;
        if (!big) mag = mag * 10 + d;
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (big || mag > limit) {
        big = true;
        return true;
    }
    value = negative ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
    return true;
}

// Decimal exponent of the leading digit of a float literal out of the double range: positive
// for overflow, negative for underflow.
long literal_magnitude(std::string_view s) {
    long exp = 0;
    const auto e = s.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view t = s.substr(e + 1);
        const bool neg = !t.empty() && t.front() == '-';
        if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
        for (char c : t) exp = std::min(exp * 10 + (c - '0'), 100000L);
        if (neg) exp = -exp;
        s = s.substr(0, e);
    }
    const auto dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const auto first = s.find_first_of("123456789");
    if (first == std::string_view::npos) return -1;
    const long lead = first < whole.size() ? static_cast<long>(whole.size() - first)
                                           : -static_cast<long>(first - whole.size() - 1);
    return lead + exp;
}

// Python's escape decoding of a protocol-0 STRING argument (quotes already removed).
bool unescape_string(std::string_view s, std::string& out) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == s.size()) return false;  // trailing backslash
        const char e = s[i];
        switch (e) {
            case '\n': break;
            case '\\': out += '\\'; break;
            case '\'': out += '\''; break;
            case '"': out += '"'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'v': out += '\v'; break;
            case 'a': out += '\a'; break;
            case 'x': {
                if (s.size() - i < 3) return false;
                const int h = hex_value(s[i + 1]);
                const int l = hex_value(s[i + 2]);
                if (h < 0 || l < 0) return false;
                out += static_cast<char>(h * 16 + l);
                i += 2;
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k) {
                        v = v * 8 + (s[++i] - '0');
                    }
                    out += static_cast<char>(v & 0xFF);
                } else {
                    out += '\\';
                    out += e;
                }
        }
    }
    return true;
}

// Python's raw-unicode-escape decoding of a protocol-0 UNICODE argument into UTF-8: bytes are
// Latin-1 characters, except \uXXXX and \UXXXXXXXX after an odd run of backslashes.
bool unescape_raw_unicode(std::string_view s, std::string& out) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c != '\\') {
            append_utf8(out, c);
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i < s.size() && s[i] == '\\') {
            ++run;
            ++i;
        }
        const bool escape = (run & 1) == 1 && i < s.size() && (s[i] == 'u' || s[i] == 'U');
        out.append(escape ? run - 1 : run, '\\');
        if (!escape) continue;
        const std::size_t digits = s[i] == 'u' ? 4 : 8;
        ++i;
        if (s.size() - i < digits) return false;
        std::uint32_t cp = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            const int h = hex_value(s[i + k]);
            if (h < 0) return false;
            cp = (cp << 4) | static_cast<std::uint32_t>(h);
        }
        i += digits;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        append_utf8(out, cp);
    }
    return true;
}

// The poll's units (about a nanosecond each) of running an opcode (the node it writes
// included), of each byte it reads beyond its fixed operand, and of each slot or decoded byte it
// writes into the graph: new memory, whose first touch costs more than the copy.
constexpr std::uint64_t kOpcodeUnits = 48;
constexpr std::uint64_t kBytesPerUnit = 8;
constexpr std::uint64_t kSlotUnits = sizeof(Slot);
constexpr std::uint64_t kDecodedByteUnits = 1;

// The units the parser counts by itself before it hands them to the meter (some 16 microseconds'
// worth), so that an opcode's count costs one subtraction and one comparison.
constexpr std::int64_t kCreditUnits = std::int64_t{1} << 14;

class Parser {
public:
    Parser(std::span<const std::uint8_t> data, ParsedPickle& out, lanewright::PollMeter& meter)
        : data_(data), out_(out), g_(out.graph), meter_(meter) {
        stack_.reserve(64);
        marks_.reserve(16);
    }

    std::optional<DecodeError> run() {
        // None, False and True are one node each, however often they occur.
        Node none;
        Node no, yes;
        no.kind = yes.kind = Kind::boolean;
        no.b = false;
        yes.b = true;
        for (const Node& n : {none, no, yes}) g_.nodes.push_back(n);
        while (true) {
            if (pos_ >= data_.size()) return eval_error(pos_, "EOF while parsing");
            const std::uint8_t opcode = data_[pos_++];
            if (opcode == '.') {
                if (!pop(out_.root)) return error();
                out_.end = pos_;
                settle();
                return std::nullopt;
            }
            if (!step(opcode)) return error();
            charge(kOpcodeUnits);
        }
    }

private:
    // --- the meter ----------------------------------------------------------------------------
    void charge(std::uint64_t units) {
        credit_ -= static_cast<std::int64_t>(units);
        if (credit_ < 0) [[unlikely]] settle();
    }

    // Hands the units counted since the last settling to the meter, which may ask the poll.
    void settle() {
        const auto spent = static_cast<std::uint64_t>(kCreditUnits - credit_);
        credit_ = kCreditUnits;
        lanewright::poll_spend(meter_, spent);
    }

    // --- failures ---------------------------------------------------------------------------
    bool fail(std::string code) {
        code_ = std::move(code);
        code_pos_ = pos_;
        return false;
    }
    bool eof() { return fail("EOF while parsing"); }
    bool underflow() { return fail("pickle stack underflow"); }
    DecodeError error() const { return eval_error(code_pos_, code_); }

    // --- input --------------------------------------------------------------------------------
    bool need(std::uint64_t n) { return n <= data_.size() - pos_ ? true : eof(); }

    bool read_uint(std::size_t n, std::uint64_t& v) {
        if (!need(n)) return false;
        v = load_uint_le(data_.data() + pos_, n);
        pos_ += n;
        return true;
    }

    bool read_int32(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!read_uint(4, u)) return false;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
        return true;
    }

    bool read_bytes(std::uint64_t n, std::string_view& s) {
        if (!need(n)) return false;
        s = std::string_view(reinterpret_cast<const char*>(data_.data() + pos_), static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        charge(n / kBytesPerUnit);
        return true;
    }

    // A protocol-0 argument: the bytes up to the next newline, which is consumed.
    bool read_line(std::string_view& s) {
        const auto* begin = data_.data() + pos_;
        const auto* end = data_.data() + data_.size();
        const auto* nl = std::find(begin, end, std::uint8_t{'\n'});
        if (nl == end) return eof();
        s = std::string_view(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(nl - begin));
        pos_ += static_cast<std::size_t>(nl - begin) + 1;
        charge(s.size() / kBytesPerUnit);
        return true;
    }

    // --- nodes --------------------------------------------------------------------------------
    bool too_many() { return fail("invalid value: too many values"); }

    bool add_node(const Node& n, Slot& s) {
        if (g_.nodes.size() >= max_graph_entries) return too_many();
        s = Slot{static_cast<std::uint32_t>(g_.nodes.size()), false};
        g_.nodes.push_back(n);
        return true;
    }

    bool push_node(const Node& n) {
        Slot s;
        if (!add_node(n, s)) return false;
        stack_.push_back(s);
        return true;
    }

    bool push_int(std::int64_t v) {
        Node n;
        n.kind = Kind::integer;
        n.i = v;
        return push_node(n);
    }

    bool push_big(bool negative) {
        Node n;
        n.kind = Kind::big_integer;
        n.b = negative;
        return push_node(n);
    }

    bool push_bool(bool v) {
        stack_.push_back(Slot{v ? 2u : 1u, false});
        return true;
    }

    bool push_none() {
        stack_.push_back(Slot{0, false});
        return true;
    }

    // A float that an f32 holds exactly takes no node.
    bool push_float(double v) {
        Slot immediate;
        if (immediate_slot(v, immediate)) {
            stack_.push_back(immediate);
            return true;
        }
        Node n;
        n.kind = Kind::floating;
        n.f = v;
        return push_node(n);
    }

    // A string node for `s`, which lies in the parsed bytes or the graph's arena.
    bool push_string(Kind kind, std::string_view s) {
        if (kind == Kind::text && !valid_utf8(s)) return fail("string is not UTF-8 encoded");
        if (g_.strings.size() >= max_graph_entries) return too_many();
        Node n;
        n.kind = kind;
        n.aux = static_cast<std::uint32_t>(g_.strings.size());
        g_.strings.push_back(s);
        return push_node(n);
    }

    // The string node of bytes decoded from a literal, copied into the graph's arena.
    bool push_decoded(Kind kind, const std::string& s) {
        char* kept = g_.decoded.take(s.size());
        std::copy(s.begin(), s.end(), kept);
        charge(s.size() * kDecodedByteUnits);
        return push_string(kind, std::string_view(kept, s.size()));
    }

    bool push_global(std::string_view module, std::string_view name) {
        if (!valid_utf8(module) || !valid_utf8(name)) return fail("string is not UTF-8 encoded");
        if (g_.strings.size() >= max_graph_entries - 1) return too_many();
        Node n;
        n.kind = Kind::global;
        n.aux = static_cast<std::uint32_t>(g_.strings.size());
        g_.strings.push_back(module);
        g_.strings.push_back(name);
        return push_node(n);
    }

    // A new container holding the slots [first, last) (already checked).
    bool new_container(Kind kind, const Slot* first, const Slot* last, Slot& s) {
        Node n;
        n.kind = kind;
        n.hashable = kind == Kind::tuple || kind == Kind::frozenset;
        std::size_t depth = 0;
        for (const Slot* it = first; it != last; ++it) {
            const Node child = g_.node(*it);
            depth = std::max<std::size_t>(depth, child.depth + 1u);
            if (kind == Kind::tuple && !child.hashable) n.hashable = false;
        }
        if (depth > max_nesting) return fail(nesting_text());
        n.depth = static_cast<std::uint16_t>(depth);
        n.aux = no_items;
        if (first != last && !(new_items(n) && append(n.aux, first, last))) return false;
        return add_node(n, s);
    }

    // Gives the container `n` its (empty) items.
    bool new_items(Node& n) {
        if (g_.items.size() >= max_graph_entries) return too_many();
        n.aux = static_cast<std::uint32_t>(g_.items.size());
        g_.items.push_back(ItemsHead{0, 0, 0});
        return true;
    }

    // Appends [first, last) to the items items[head], a block's room at a time.
    bool append(std::uint32_t head, const Slot* first, const Slot* last) {
        while (first != last) {
            if (g_.runs.size() >= max_graph_entries) return too_many();
            const Slot* rest = append_items(g_, head, first, last);
            charge(static_cast<std::uint64_t>(rest - first) * kSlotUnits);
            first = rest;
        }
        return true;
    }

    bool push_container(Kind kind) {
        Slot s;
        if (!new_container(kind, nullptr, nullptr, s)) return false;
        stack_.push_back(s);
        return true;
    }

    // Replaces the stack's slots from `start` on with a new container holding them.
    bool push_container_from(Kind kind, std::size_t start) {
        Slot s;
        if (!new_container(kind, stack_.data() + start, stack_.data() + stack_.size(), s)) return false;
        stack_.resize(start);
        stack_.push_back(s);
        return true;
    }

    static std::string nesting_text() {
        return "invalid value: values nested more than " + std::to_string(max_nesting) + " levels deep";
    }

    // Places items into the container `target`, updating its nesting.
    bool place(Slot target, const Slot* first, const Slot* last) {
        std::size_t depth = g_.nodes[target.node].depth;
        for (const Slot* it = first; it != last; ++it) {
            depth = std::max<std::size_t>(depth, g_.node(*it).depth + 1u);
        }
        if (depth > max_nesting) return fail(nesting_text());
        Node& t = g_.nodes[target.node];
        t.depth = static_cast<std::uint16_t>(depth);
        if (first == last) return true;
        if (t.aux == no_items && !new_items(t)) return false;
        return append(t.aux, first, last);
    }

    bool check_hashable(const Slot* first, const Slot* last, std::size_t step) {
        for (const Slot* it = first; it < last; it += step) {
            if (!g_.node(*it).hashable) return fail("dict key or set item not hashable");
        }
        return true;
    }

    bool expect_kind(Slot s, Kind kind) {
        const Kind got = g_.node(s).kind;
        if (got == kind) return true;
        return fail("invalid stack top, expected " + std::string(kind_name(kind)) + ", got " +
                    std::string(kind_name(got)));
    }

    // The object an opcode would call (REDUCE, NEWOBJ, OBJ, BUILD...): never called.
    bool refuse_call(Slot callee) {
        const Node n = g_.node(callee);
        if (n.kind != Kind::global) {
            return fail("invalid stack top, expected global, got " + std::string(kind_name(n.kind)));
        }
        return fail("unsupported global: " + std::string(g_.strings[n.aux]) + "." + std::string(g_.strings[n.aux + 1]));
    }

    // --- stack --------------------------------------------------------------------------------
    std::size_t fence() const { return marks_.empty() ? 0 : marks_.back(); }

    bool pop(Slot& s) {
        if (stack_.size() <= fence()) return underflow();
        s = stack_.back();
        stack_.pop_back();
        return true;
    }

    bool top(Slot& s) {
        if (stack_.size() <= fence()) return underflow();
        s = stack_.back();
        return true;
    }

    bool pop_mark(std::size_t& start) {
        if (marks_.empty()) return underflow();
        start = marks_.back();
        marks_.pop_back();
        return true;
    }

    // --- opcodes ------------------------------------------------------------------------------
    bool long_bytes(std::string_view b) {
        const std::size_t n = b.size();
        if (n == 0) return push_int(0);
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(b[k]); };
        const bool negative = (byte(n - 1) & 0x80) != 0;
        const std::uint8_t fill = negative ? 0xFF : 0x00;
        bool fits = true;
        for (std::size_t k = 8; k < n; ++k) fits = fits && byte(k) == fill;
        const std::size_t low = std::min<std::size_t>(n, 8);
        if (fits && n > 8 && ((byte(7) & 0x80) != 0) != negative) fits = false;
        if (!fits) return push_big(negative);
        std::uint64_t u = load_uint_le(reinterpret_cast<const std::uint8_t*>(b.data()), low);
        if (negative && low < 8) u |= ~std::uint64_t{0} << (8 * low);
        return push_int(static_cast<std::int64_t>(u));
    }

    bool int_literal(std::string_view line, bool allow_suffix) {
        std::string_view s = line;
        if (allow_suffix && !s.empty() && s.back() == 'L') s.remove_suffix(1);
        std::int64_t v = 0;
        bool big = false;
        bool negative = false;
        if (!parse_decimal(s, v, big, negative)) return fail("literal is invalid: " + quoted_text(line));
        return big ? push_big(negative) : push_int(v);
    }

    bool float_literal(std::string_view line) {
        std::string_view s = trim(line);
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        double v = 0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) {
            // from_chars reports out-of-range where Python's float() gives an infinity or zero.
            if (!s.empty() && res.ec == std::errc::result_out_of_range && res.ptr == s.data() + s.size()) {
                const bool neg = s.front() == '-';
                const double mag = literal_magnitude(neg ? s.substr(1) : s) > 0 ? HUGE_VAL : 0.0;
                return push_float(neg ? -mag : mag);
            }
            return fail("literal is invalid: " + quoted_text(line));
        }
        return push_float(v);
    }

    bool string_literal(std::string_view line) {
        std::string out;
        if (line.size() < 2 || line.front() != line.back() || (line.front() != '\'' && line.front() != '"') ||
            !unescape_string(line.substr(1, line.size() - 2), out)) {
            return fail("literal is invalid: " + quoted_text(line));
        }
        return push_decoded(Kind::bytes, out);
    }

    bool unicode_literal(std::string_view line) {
        std::string out;
        if (!unescape_raw_unicode(line, out)) return fail("literal is invalid: " + quoted_text(line));
        return push_decoded(Kind::text, out);
    }

    bool memo_id_literal(std::string_view line, std::uint64_t& id) {
        const std::string_view s = trim(line);
        const auto res = std::from_chars(s.data(), s.data() + s.size(), id);
        if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) {
            return fail("literal is invalid: " + quoted_text(line));
        }
        return true;
    }

    bool memo_put(std::uint64_t id) {
        Slot s;
        if (!top(s)) return false;
        memo_[id] = Slot{s.node, false, s.immediate};
        return true;
    }

    bool memo_get(std::uint64_t id) {
        const auto it = memo_.find(id);
        if (it == memo_.end()) return fail("missing memo with id " + std::to_string(id));
        stack_.push_back(Slot{it->second.node, true, it->second.immediate});
        return true;
    }

    bool sized_string(Kind kind, std::size_t prefix) {
        std::uint64_t n = 0;
        std::string_view s;
        if (!read_uint(prefix, n) || !read_bytes(n, s)) return false;
        return push_string(kind, s);
    }

    bool signed_sized_string(Kind kind) {
        std::int64_t n = 0;
        if (!read_int32(n)) return false;
        if (n < 0) return fail("negative length prefix");
        std::string_view s;
        if (!read_bytes(static_cast<std::uint64_t>(n), s)) return false;
        return push_string(kind, s);
    }

    bool tuple_of(std::size_t n) {
        if (stack_.size() < fence() + n) return underflow();
        return push_container_from(Kind::tuple, stack_.size() - n);
    }

    bool append_one() {
        Slot value, list;
        if (!pop(value) || !top(list) || !expect_kind(list, Kind::list)) return false;
        return place(list, &value, &value + 1);
    }

    bool append_many() {
        std::size_t start = 0;
        Slot list;
        if (!pop_mark(start) || !top_below(start, list) || !expect_kind(list, Kind::list)) return false;
        if (!place(list, stack_.data() + start, stack_.data() + stack_.size())) return false;
        stack_.resize(start);
        return true;
    }

    // The slot just below a popped mark, which must lie above the next mark.
    bool top_below(std::size_t start, Slot& s) {
        if (start == 0 || start <= fence()) return underflow();
        s = stack_[start - 1];
        return true;
    }

    bool set_items(std::size_t start) {
        Slot dict;
        if (!top_below(start, dict) || !expect_kind(dict, Kind::dict)) return false;
        if ((stack_.size() - start) % 2 != 0) return underflow();
        const Slot* first = stack_.data() + start;
        const Slot* last = stack_.data() + stack_.size();
        if (!check_hashable(first, last, 2) || !place(dict, first, last)) return false;
        stack_.resize(start);
        return true;
    }

    bool set_item() {
        Slot value, key, dict;
        if (!pop(value) || !pop(key) || !top(dict) || !expect_kind(dict, Kind::dict)) return false;
        const Slot pair[2] = {key, value};
        return check_hashable(pair, pair + 2, 2) && place(dict, pair, pair + 2);
    }

    bool dict_from_mark() {
        std::size_t start = 0;
        if (!pop_mark(start)) return false;
        if ((stack_.size() - start) % 2 != 0) return underflow();
        if (!check_hashable(stack_.data() + start, stack_.data() + stack_.size(), 2)) return false;
        return push_container_from(Kind::dict, start);
    }

    bool add_items() {
        std::size_t start = 0;
        Slot set;
        if (!pop_mark(start) || !top_below(start, set) || !expect_kind(set, Kind::set)) return false;
        const Slot* first = stack_.data() + start;
        const Slot* last = stack_.data() + stack_.size();
        if (!check_hashable(first, last, 1) || !place(set, first, last)) return false;
        stack_.resize(start);
        return true;
    }

    bool frozenset_from_mark() {
        std::size_t start = 0;
        if (!pop_mark(start)) return false;
        if (!check_hashable(stack_.data() + start, stack_.data() + stack_.size(), 1)) return false;
        return push_container_from(Kind::frozenset, start);
    }

    bool sequence_from_mark(Kind kind) {
        std::size_t start = 0;
        if (!pop_mark(start)) return false;
        return push_container_from(kind, start);
    }

    bool pop_any() {
        // The top may be a mark with no items above it: then the mark is popped.
        if (!marks_.empty() && marks_.back() == stack_.size()) {
            marks_.pop_back();
            return true;
        }
        Slot s;
        return pop(s);
    }

    bool global_from_lines() {
        std::string_view module, name;
        if (!read_line(module) || !read_line(name)) return false;
        return push_global(module, name);
    }

    bool stack_global() {
        Slot name, module;
        if (!pop(name) || !pop(module) || !expect_kind(module, Kind::text) || !expect_kind(name, Kind::text)) {
            return false;
        }
        return push_global(g_.string_of(g_.node(module)), g_.string_of(g_.node(name)));
    }

    bool call_with_args(std::size_t args) {
        if (stack_.size() < fence() + args + 1) return underflow();
        return refuse_call(stack_[stack_.size() - args - 1]);
    }

    bool step(std::uint8_t opcode) {
        std::uint64_t u = 0;
        std::int64_t i = 0;
        std::string_view s;
        switch (opcode) {
            case 0x80:  // PROTO
                return read_uint(1, u);
            case 0x95:  // FRAME: a length hint over bytes that must be present
                return read_uint(8, u) && need(u);
            case '(':  // MARK
                if (marks_.size() >= max_nesting) return fail(nesting_text());
                marks_.push_back(stack_.size());
                return true;
            case '0': return pop_any();  // POP
            case '1': {                  // POP_MARK
                std::size_t start = 0;
                if (!pop_mark(start)) return false;
                stack_.resize(start);
                return true;
            }
            case '2': {  // DUP
                Slot t;
                if (!top(t)) return false;
                stack_.push_back(Slot{t.node, true, t.immediate});
                return true;
            }
            case 'N': return push_none();
            case 0x88: return push_bool(true);
            case 0x89: return push_bool(false);
            case 'I':  // INT
                if (!read_line(s)) return false;
                if (s == "00") return push_bool(false);
                if (s == "01") return push_bool(true);
                return int_literal(s, false);
            case 'J': return read_int32(i) && push_int(i);                        // BININT
            case 'K': return read_uint(1, u) && push_int(static_cast<std::int64_t>(u));  // BININT1
            case 'M': return read_uint(2, u) && push_int(static_cast<std::int64_t>(u));  // BININT2
            case 'L': return read_line(s) && int_literal(s, true);               // LONG
            case 0x8A:                                                            // LONG1
                return read_uint(1, u) && read_bytes(u, s) && long_bytes(s);
            case 0x8B:  // LONG4
                if (!read_int32(i)) return false;
                if (i < 0) return fail("negative length prefix");
                return read_bytes(static_cast<std::uint64_t>(i), s) && long_bytes(s);
            case 'F': return read_line(s) && float_literal(s);  // FLOAT
            case 'G':                                           // BINFLOAT
                if (!need(8)) return false;
                pos_ += 8;
                return push_float(load_f64_be(data_.data() + pos_ - 8));
            case 'S': return read_line(s) && string_literal(s);  // STRING
            case 'T': return signed_sized_string(Kind::bytes);   // BINSTRING
            case 'U': return sized_string(Kind::bytes, 1);       // SHORT_BINSTRING
            case 'B': return sized_string(Kind::bytes, 4);       // BINBYTES
            case 'C': return sized_string(Kind::bytes, 1);       // SHORT_BINBYTES
            case 0x8E: return sized_string(Kind::bytes, 8);      // BINBYTES8
            case 0x96: return sized_string(Kind::bytes, 8);      // BYTEARRAY8
            case 'V': return read_line(s) && unicode_literal(s);  // UNICODE
            case 'X': return sized_string(Kind::text, 4);         // BINUNICODE
            case 0x8C: return sized_string(Kind::text, 1);        // SHORT_BINUNICODE
            case 0x8D: return sized_string(Kind::text, 8);        // BINUNICODE8
            case ')': return push_container(Kind::tuple);         // EMPTY_TUPLE
            case 0x85: return tuple_of(1);
            case 0x86: return tuple_of(2);
            case 0x87: return tuple_of(3);
            case 't': return sequence_from_mark(Kind::tuple);  // TUPLE
            case ']': return push_container(Kind::list);       // EMPTY_LIST
            case 'l': return sequence_from_mark(Kind::list);   // LIST
            case 'a': return append_one();                     // APPEND
            case 'e': return append_many();                    // APPENDS
            case '}': return push_container(Kind::dict);       // EMPTY_DICT
            case 'd': return dict_from_mark();                 // DICT
            case 's': return set_item();                       // SETITEM
            case 'u': {                                        // SETITEMS
                std::size_t start = 0;
                return pop_mark(start) && set_items(start);
            }
            case 0x8F: return push_container(Kind::set);  // EMPTY_SET
            case 0x90: return add_items();                // ADDITEMS
            case 0x91: return frozenset_from_mark();      // FROZENSET
            case 'p': return read_line(s) && memo_id_literal(s, u) && memo_put(u);  // PUT
            case 'q': return read_uint(1, u) && memo_put(u);                         // BINPUT
            case 'r': return read_uint(4, u) && memo_put(u);                         // LONG_BINPUT
            case 0x94: return memo_put(memo_.size());                                // MEMOIZE
            case 'g': return read_line(s) && memo_id_literal(s, u) && memo_get(u);  // GET
            case 'h': return read_uint(1, u) && memo_get(u);                         // BINGET
            case 'j': return read_uint(4, u) && memo_get(u);                         // LONG_BINGET
            case 'c': return global_from_lines();                                    // GLOBAL
            case 0x93: return stack_global();                                        // STACK_GLOBAL
            case 'i': {  // INST: names its class inline
                std::string_view module, name;
                if (!read_line(module) || !read_line(name)) return false;
                return fail("unsupported global: " + quoted_free(module) + "." + quoted_free(name));
            }
            case 'o': {  // OBJ: the class is the first item after the mark
                if (marks_.empty()) return underflow();
                if (stack_.size() <= marks_.back()) return underflow();
                return refuse_call(stack_[marks_.back()]);
            }
            case 'R': return call_with_args(1);     // REDUCE
            case 0x81: return call_with_args(1);    // NEWOBJ
            case 0x92: return call_with_args(2);    // NEWOBJ_EX
            case 'b': return call_with_args(1);     // BUILD
            default: return fail("unsupported opcode " + quoted_byte(opcode));
        }
    }

    // A module or class name from the input, made safe for a message.
    static std::string quoted_free(std::string_view s) {
        if (valid_utf8(s)) return std::string(s);
        const std::string q = quoted_text(s);
        return q.substr(1, q.size() - 2);
    }

    std::span<const std::uint8_t> data_;
    ParsedPickle& out_;
    Graph& g_;
    lanewright::PollMeter& meter_;
    std::int64_t credit_ = kCreditUnits;  // units left before the meter is told
    std::size_t pos_ = 0;
    // The stack and the marks begin in the parser's own memory.
    alignas(std::max_align_t) std::byte stack_memory_[1024];
    std::pmr::monotonic_buffer_resource stack_arena_{stack_memory_, sizeof stack_memory_};
    std::pmr::vector<Slot> stack_{&stack_arena_};
    std::pmr::vector<std::size_t> marks_{&stack_arena_};
    std::unordered_map<std::uint64_t, Slot> memo_;
    std::string code_;
    std::size_t code_pos_ = 0;
};

}  // namespace

std::optional<DecodeError> parse_pickle(std::span<const std::uint8_t> bytes, ParsedPickle& out,
                                        lanewright::PollMeter& meter) {
    return Parser(bytes, out, meter).run();
}

}  // namespace kelvanor::pickle
