/*
 * Implements a pull-style JSON reader over text held in the Reader. Callers peek at the next
 * value's kind and then read a string, number or literal, or enter an object or array and step
 * through it with next_member or next_element. Nesting is tracked by depth_ and by first_flags_, a
 * string holding '1' for each open container that has not yet yielded an element and '0' once it
 * has. Every error throws ParseError with a message and a 1-based line and column, and a pinned
 * position overrides the current one. skip_value passes over a whole value without building it,
 * and describe_next names and consumes the next value for typed-reader messages.
 */
#include "io/json_reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace brakmor::json {

// Only the four JSON whitespace characters count; anything else, such as a form feed, ends the
// blank run.
static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Encodes one code point as 1 to 4 bytes; e.g. U+00E9 gives C3 A9 and U+1F600 gives F0 9F 98 80.
static void append_utf8(std::string& out, uint32_t cp) {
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

// A real as the typed-reader messages show it: shortest digits, always with a point or exponent.
static std::string real_text(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // E.g. 3.0 prints as "3" and becomes "3.0", while 1e300 prints "1e+300" and is left alone;
    // infinities and NaN stay as to_chars wrote them.
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// Bytes from 0x80 up pass through, so UTF-8 text stays readable; C0 controls and DEL are shown as
// escapes.
std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
        }
    }
    return out;
}

// Counts the line breaks before offset to get a 1-based line; an offset past the text is clamped
// only for this count.
void Reader::fail_at(size_t offset, bool next_char, std::string_view message) const {
    size_t line = 1;
    size_t line_start = 0;
    const size_t end = std::min(offset, text_.size());
    for (size_t i = 0; i < end; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // With next_char, the column is the 1-based position of the character at offset; without it,
    // it is the column of the character before offset, the last one consumed. E.g. in "[1,]",
    // pointing at ']' (offset 3) gives column 4.
    const size_t column = offset - line_start + (next_char ? 1 : 0);
    throw ParseError(std::string(message) + " at line " + std::to_string(line) + " column " +
                     std::to_string(column));
}

void Reader::fail(std::string_view message) const {
    // A pinned position, when set, is reported instead of the current one.
    fail_at(pinned_ != npos ? pinned_ : pos_, false, message);
}

void Reader::fail_next(std::string_view message) {
    if (pinned_ != npos)
        fail_at(pinned_, false, message);
    // Blanks are skipped so the column points at the offending character rather than at whitespace
    // before it.
    skip_blanks();
    // At the end there is no next character, so the column names the last one instead.
    if (at_end())
        fail_at(pos_, false, message);
    fail_at(pos_, true, message);
}

void Reader::skip_blanks() {
    while (!at_end() && is_blank(current()))
        ++pos_;
}

Kind Reader::peek() {
    skip_blanks();
    if (at_end())
        return Kind::End;
    switch (current()) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
        return Kind::True;
    case 'f':
        return Kind::False;
    case 'n':
        return Kind::Null;
    default:
        return current() == '-' || is_digit(current()) ? Kind::Number : Kind::Invalid;
    }
}

void Reader::enter() {
    // The check comes before the increment, so depth_ never reaches record_depth_limit.
    if (depth_ + 1 >= record_depth_limit)
        fail("recursion limit exceeded");
    ++depth_;
    // The new '1' marks a container with no element read yet, so continue_container asks no comma
    // before its first element.
    first_flags_ += '1';
}

void Reader::begin_object() {
    if (peek() != Kind::Object)
        fail_next("expected value");
    enter();
    // Steps over the bracket that peek found.
    ++pos_;
}

void Reader::begin_array() {
    if (peek() != Kind::Array)
        fail_next("expected value");
    enter();
    ++pos_;
}

// Reads the separator before the next element, or the closing bracket (false).
bool Reader::continue_container(char close, const char* expected, const char* eof) {
    skip_blanks();
    if (at_end())
        fail(eof);
    // Read before the close branch pops the flag.
    const bool first = first_flags_.back() == '1';
    // A closing bracket ends the container whether or not an element came, so "[]" and "{}" are
    // accepted; this undoes enter's depth and flag.
    if (current() == close) {
        ++pos_;
        --depth_;
        first_flags_.pop_back();
        return false;
    }
    // After the first element a comma is required, e.g. "[1 2]" fails with expected `,` or `]` at
    // the 2; a closing bracket right after the comma, as in "[1,]", is refused as a trailing
    // comma.
    if (!first) {
        if (current() != ',')
            fail_next(expected);
        ++pos_;
        skip_blanks();
        if (at_end())
            fail(eof);
        if (current() == close)
            fail_next("trailing comma");
    }
    // Leaves pos_ on the element's first character; the caller reads the value.
    first_flags_.back() = '0';
    return true;
}

bool Reader::next_member(std::string& key) {
    if (!continue_container('}', "expected `,` or `}`", "EOF while parsing an object"))
        return false;
    // continue_container has already skipped blanks, so current() is the key's first character.
    if (current() != '"')
        fail_next("key must be a string");
    key.clear();
    read_string_into(&key);
    skip_blanks();
    if (at_end())
        fail("EOF while parsing an object");
    if (current() != ':')
        fail_next("expected `:`");
    // Leaves pos_ after the colon; the member's value is read by the caller.
    ++pos_;
    return true;
}

bool Reader::next_element() {
    if (!continue_container(']', "expected `,` or `]`", "EOF while parsing a list"))
        return false;
    return true;
}

// Accepts either letter case and fails on anything else; e.g. "00e9" gives 0xE9.
uint32_t Reader::read_hex4() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        if (at_end())
            fail("EOF while parsing a string");
        const char c = current();
        ++pos_;
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            fail("invalid escape");
        v = v * 16 + d;
    }
    return v;
}

// The text between the quotes; out may be null when the value is only skipped.
void Reader::read_string_into(std::string* out) {
    // The caller has already checked that pos_ is on the quote.
    ++pos_; // opening quote
    while (true) {
        if (at_end())
            fail("EOF while parsing a string");
        const char c = current();
        ++pos_;
        if (c == '"')
            return;
        // Raw control characters must be escaped; bytes from 0x20 up, including UTF-8 sequences,
        // are copied unchanged.
        if (static_cast<unsigned char>(c) < 0x20)
            fail("control character (\\u0000-\\u001F) found while parsing a string");
        if (c != '\\') {
            if (out)
                *out += c;
            continue;
        }
        if (at_end())
            fail("EOF while parsing a string");
        const char e = current();
        ++pos_;
        char plain = 0;
        switch (e) {
        case '"':
            plain = '"';
            break;
        case '\\':
            plain = '\\';
            break;
        case '/':
            plain = '/';
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            uint32_t cp = read_hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                fail("lone leading surrogate in hex escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
                    fail("unexpected end of hex escape");
                pos_ += 2;
                const uint32_t low = read_hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    fail("lone leading surrogate in hex escape");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            if (out)
                append_utf8(*out, cp);
            continue;
        }
        default:
            fail("invalid escape");
        }
        if (out)
            *out += plain;
    }
}

std::string Reader::read_string() {
    if (peek() != Kind::String)
        fail_next("expected value");
    std::string s;
    read_string_into(&s);
    return s;
}

Number Reader::read_number() {
    if (peek() != Kind::Number)
        fail_next("expected value");
    const size_t start = pos_;
    const bool negative = current() == '-';
    if (negative) {
        ++pos_;
        if (at_end())
            fail("EOF while parsing a value");
        if (!is_digit(current()))
            fail("invalid number");
    }
    // A leading zero may not be followed by digits, so "01" is invalid while "0", "0.5" and "-0"
    // are read.
    if (current() == '0') {
        ++pos_;
        if (!at_end() && is_digit(current()))
            fail("invalid number");
    } else {
        while (!at_end() && is_digit(current()))
            ++pos_;
    }
    bool integer = true;
    bool negative_exponent = false;
    if (!at_end() && current() == '.') {
        integer = false;
        ++pos_;
        if (at_end() || !is_digit(current()))
            fail(at_end() ? "EOF while parsing a value" : "invalid number");
        while (!at_end() && is_digit(current()))
            ++pos_;
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
        integer = false;
        ++pos_;
        if (!at_end() && (current() == '+' || current() == '-')) {
            negative_exponent = current() == '-';
            ++pos_;
        }
        if (at_end() || !is_digit(current()))
            fail(at_end() ? "EOF while parsing a value" : "invalid number");
        while (!at_end() && is_digit(current()))
            ++pos_;
    }
    // The grammar was checked by hand above, so the span handed to from_chars holds one complete
    // JSON number.
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    Number n;
    // Integers without a sign are read into u, negative ones into i, e.g. "-5" becomes Signed -5.
    if (integer) {
        if (!negative) {
            const auto r = std::from_chars(first, last, n.u);
            if (r.ec == std::errc())
                return n;
        } else {
            const auto r = std::from_chars(first, last, n.i);
            if (r.ec == std::errc()) {
                n.form = Number::Form::Signed;
                return n;
            }
        }
    }
    // Whole numbers beyond 64 bits are read as reals, like any number with a fraction or exponent.
    n.form = Number::Form::Real;
    // E.g. "18446744073709551616" does not fit u, so it is read here as about
    // 1.8446744073709552e19.
    const auto r = std::from_chars(first, last, n.real);
    // Overflow, as in "1e400", is refused. A result too small after a negative exponent, such as
    // "1e-400", becomes zero with the number's sign.
    if (r.ec == std::errc::result_out_of_range) {
        if (!negative_exponent || integer)
            fail("number out of range");
        n.real = negative ? -0.0 : 0.0; // underflow reads as zero
    } else if (r.ec != std::errc() || r.ptr != last) {
        fail("invalid number");
    }
    return n;
}

void Reader::read_literal() {
    const Kind k = peek();
    const char* word = k == Kind::True    ? "true"
                       : k == Kind::False ? "false"
                       : k == Kind::Null  ? "null"
                                          : nullptr;
    if (word == nullptr)
        fail_next("expected value");
    // Matches the word letter by letter: "tru" at the end fails with EOF and "trux" with expected
    // ident at the x. Letters after the word, as in "truex", are not checked here.
    for (const char* p = word; *p; ++p) {
        if (at_end())
            fail("EOF while parsing a value");
        if (current() != *p)
            fail_next("expected ident");
        ++pos_;
    }
}

// Passes over one value of any kind without building it. It keeps its own stack instead of
// recursing, so its nesting is bounded by skip_depth_limit rather than by the call stack.
void Reader::skip_value() {
    // Open brackets of the skipped value, innermost last: '{' or '['.
    std::string open;
    std::string ignored_key;
    while (true) {
        if (!open.empty()) {
            // Between elements of an open container.
            const bool object = open.back() == '{';
            // next_member also reads the key and colon, leaving pos_ on the member's value.
            const bool more = object ? next_member(ignored_key) : next_element();
            if (!more) {
                open.pop_back();
                // Closing the outermost container ends the skipped value.
                if (open.empty())
                    return;
                continue;
            }
        }
        const Kind k = peek();
        switch (k) {
        case Kind::Object:
        case Kind::Array:
            // Nesting here is bounded by skip_depth_limit, not by record_depth_limit as in enter.
            // depth_ and first_flags_ are still pushed, so continue_container can close the
            // container.
            if (open.size() + 1 >= skip_depth_limit)
                fail("recursion limit exceeded");
            ++pos_;
            ++depth_;
            first_flags_ += '1';
            open += k == Kind::Object ? '{' : '[';
            continue;
        case Kind::String:
            read_string_into(nullptr);
            break;
        case Kind::Number:
            read_number();
            break;
        case Kind::True:
        case Kind::False:
        case Kind::Null:
            read_literal();
            break;
        case Kind::End:
            fail("EOF while parsing a value");
        case Kind::Invalid:
            fail_next("expected value");
        }
        // A scalar at the top ends the skip; inside a container the loop goes on to the next
        // separator.
        if (open.empty())
            return;
    }
}

// Only blanks may follow the last value; anything else is reported at its own column.
void Reader::finish() {
    skip_blanks();
    if (!at_end())
        fail_at(pos_, true, "trailing characters");
}

// Scalars are consumed while being described, but for "map" and "sequence" the reader is left on
// the opening bracket.
std::string Reader::describe_next() {
    switch (peek()) {
    case Kind::Object:
        return "map";
    case Kind::Array:
        return "sequence";
    case Kind::String: {
        std::string s = read_string();
        std::string quoted = "string \"";
        // Quotes and backslashes are escaped first and control characters after, so a string
        // holding a"b shows as string "a\"b".
        for (char c : s) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return escape_controls(quoted) + "\"";
    }
    case Kind::Number: {
        const Number n = read_number();
        switch (n.form) {
        case Number::Form::Unsigned:
            return "integer `" + std::to_string(n.u) + "`";
        case Number::Form::Signed:
            return "integer `" + std::to_string(n.i) + "`";
        case Number::Form::Real:
            // real_text keeps a point on a whole-valued real, e.g. floating point `2.0`.
            return "floating point `" + real_text(n.real) + "`";
        }
        return {};
    }
    case Kind::True:
        read_literal();
        return "boolean `true`";
    case Kind::False:
        read_literal();
        return "boolean `false`";
    case Kind::Null:
        read_literal();
        return "null";
    case Kind::End:
        fail("EOF while parsing a value");
    case Kind::Invalid:
        fail_next("expected value");
    }
    return {};
}

} // namespace brakmor::json
