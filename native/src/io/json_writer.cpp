/*
 * Serializes JSON text: append_real and append_string format scalars, and PrettyWriter builds
 * indented output by calling before_value ahead of every key or value to place commas and line
 * breaks. The writer's state is the depth, whether the open container has an element yet, and
 * whether a key was just written. Begin and end calls must pair, since end_object and end_array
 * only step the depth back. continuing starts mid-container, so the first value written gets a
 * comma before it.
 */
#include "io/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brakmor::json {

void append_real(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The sign is written on its own, so negative zero becomes "-0.0" and the digits below come
    // from the magnitude only.
    if (std::signbit(value))
        out += '-';
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        out += "0.0";
        return;
    }
    // Scientific form gives the shortest round-trip digits and the exponent of the first one.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    // For example 1234.5 gives "1.2345e+03", so digits is "12345" and exponent is 3.
    const size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.')
            digits += c;
    const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
    const int count = static_cast<int>(digits.size());

    // Outside -5..15 the output is the first digit, then a point and the rest, then the exponent:
    // 1e20 gives "1e+20".
    if (exponent < -5 || exponent > 15) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else if (count <= exponent + 1) {
        out += digits;
        out.append(static_cast<size_t>(exponent + 1 - count), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<size_t>(exponent + 1), std::string::npos);
    }
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case 8:
            out += "\\b";
            break;
        case 9:
            out += "\\t";
            break;
        case 10:
            out += "\\n";
            break;
        case 12:
            out += "\\f";
            break;
        case 13:
            out += "\\r";
            break;
        default:
            if (c < 32) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

PrettyWriter PrettyWriter::continuing(int depth) {
    PrettyWriter w;
    w.depth_ = depth;
    w.first_ = false;
    w.out_.reserve(256); // one record's text, grown once
    return w;
}

void PrettyWriter::newline() {
    out_ += '\n';
    out_.append(static_cast<size_t>(depth_) * 2, ' ');
}

void PrettyWriter::before_value() {
    // A value after a key stays on the key's line, with no comma and no line break.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // A top-level value has no separator and no indentation.
    if (depth_ == 0)
        return;
    if (!first_)
        out_ += ',';
    first_ = false;
    newline();
}

void PrettyWriter::begin_object() {
    before_value();
    out_ += '{';
    ++depth_;
    first_ = true;
}

void PrettyWriter::end_object() {
    --depth_;
    // An empty container closes on the same line, giving "{}" or "[]".
    if (!first_)
        newline();
    out_ += '}';
    first_ = false;
}

void PrettyWriter::begin_array() {
    before_value();
    out_ += '[';
    ++depth_;
    first_ = true;
}

void PrettyWriter::end_array() {
    --depth_;
    if (!first_)
        newline();
    out_ += ']';
    first_ = false;
}

void PrettyWriter::key(std::string_view name) {
    before_value();
    append_string(out_, name);
    out_ += ": ";
    after_key_ = true;
}

void PrettyWriter::value_unsigned(unsigned long long v) {
    before_value();
    out_ += std::to_string(v);
}

void PrettyWriter::value_real(double v) {
    before_value();
    append_real(out_, v);
}

void PrettyWriter::value_string(std::string_view v) {
    before_value();
    append_string(out_, v);
}

} // namespace brakmor::json
