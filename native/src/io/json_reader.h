#pragma once

#include "core/engine_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brakmor::json {

// A reading failure; the message already ends with " at line L column C".
class ParseError : public EngineError {
  public:
    using EngineError::EngineError;
};

enum class Kind { Object, Array, String, Number, True, False, Null, End, Invalid };

// A number as JSON wrote it: a plain integer that fits 64 bits, or a double.
struct Number {
    enum class Form { Unsigned, Signed, Real } form = Form::Unsigned;
    uint64_t u = 0;
    int64_t i = 0;
    double real = 0.0;
};

// A pull reader over one RFC 8259 text. Nothing recurses: containers are entered and left by the
// caller, and skipped values keep only a counter of open brackets.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The kind of the next value, after blanks; End when the text is used up.
    Kind peek();
    size_t offset() const { return pos_; }
    void seek(size_t offset) { pos_ = offset; }

    // Containers. next_member reads the comma, the key and the colon; false after the closing brace.
    void begin_object();
    bool next_member(std::string& key);
    void begin_array();
    bool next_element();

    std::string read_string();
    Number read_number();
    void read_literal(); // true, false or null

    // Skips one value of any kind.
    void skip_value();
    // Only blanks may follow the value.
    void finish();

    // The serde-style description of the next value ("string \"x\"", "floating point `2.5`", "map"),
    // consuming it when it is a scalar.
    std::string describe_next();

    // Errors at the last character read, or at the next one.
    [[noreturn]] void fail(std::string_view message) const;
    [[noreturn]] void fail_next(std::string_view message);

    // Errors raised while reading held values are reported where the holder ended.
    void pin_errors_at(size_t offset) { pinned_ = offset; }
    void unpin_errors() { pinned_ = npos; }

  private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr int record_depth_limit = 128;
    static constexpr int skip_depth_limit = 1024;

    void skip_blanks();
    bool at_end() const { return pos_ >= text_.size(); }
    char current() const { return text_[pos_]; }
    void enter();
    bool continue_container(char close, const char* expected, const char* eof);
    void read_string_into(std::string* out);
    uint32_t read_hex4();
    [[noreturn]] void fail_at(size_t offset, bool next_char, std::string_view message) const;

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
    size_t pinned_ = npos;
    // For each open container: whether an element has been read yet.
    std::string first_flags_;
};

// A document's text as an error message quotes it: control characters as JSON escapes, so a NUL
// can never cut the message short and line breaks stay on one line.
std::string escape_controls(std::string_view text);

} // namespace brakmor::json
