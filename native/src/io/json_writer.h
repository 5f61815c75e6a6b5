#pragma once

#include <string>
#include <string_view>

namespace brakmor::json {

// A finite double as the shortest digits that read back to it: positional for decimal exponents
// -5..15 (whole values end in ".0"), otherwise d.ddd with an "e+NN"/"e-NN" exponent. NaN and the
// infinities become null.
void append_real(std::string& out, double value);

// A JSON string: quotes and backslashes escaped, control characters as \b \t \n \f \r or \u00xx.
void append_string(std::string& out, std::string_view text);

// Indented output, two spaces a level: each member or element on its own line, "[]" for empty arrays.
class PrettyWriter {
  public:
    PrettyWriter() = default;
    // Output that goes on depth levels deep, after an element already written there: the bytes a value
    // written to it adds to a longer text.
    static PrettyWriter continuing(int depth);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void value_unsigned(unsigned long long v);
    void value_real(double v);
    void value_string(std::string_view v);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void before_value();
    void newline();

    std::string out_;
    int depth_ = 0;
    bool first_ = true;      // no element yet in the open container
    bool after_key_ = false; // the next value follows "key": on the same line
};

} // namespace brakmor::json
