// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/AsciiText.h"

namespace veldran {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < radix ? d : -1;
}

ScannedNumber scanRadix(std::string_view text, int radix) {
    std::size_t i = 2;  // after "&H" or "&O"
    double magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], radix);
        if (d < 0) break;
        magnitude = magnitude * radix + d;
    }
    if (i == 2) return {};
    double value = magnitude;
    if (magnitude <= 0xFFFF) {
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude));
    } else if (magnitude <= 0xFFFFFFFFu) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }
    return {value, i};
}

// For a decimal number out of the double's range: whether its magnitude is below one (an
// underflow) rather than beyond the largest double. The place of the first significant digit
// decides, shifted by the exponent; "0." and 400 zeros underflow as much as "1e-400" does.
bool isBelowOne(std::string_view number) {
    const std::size_t e = number.find('e');
    const std::string_view mantissa = number.substr(0, e);
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
        for (; i < number.size(); ++i) {
            exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        }
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return true;  // all zeros
    // The decimal place of the first significant digit: 0 for units, -1 for tenths.
    const std::int64_t place = first < point ? static_cast<std::int64_t>(point - first) - 1
                                             : -static_cast<std::int64_t>(first - point);
    return place + exponent < 0;
}

ScannedNumber scanDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::size_t digits = i - intStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        digits += i - fracStart;
        if (digits == 0) return {};
    }
    if (digits == 0) return {};
    std::size_t end = i;
    std::size_t exponentAt = std::string_view::npos;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t expStart = j;
        while (j < text.size() && isDigit(text[j])) ++j;
        if (j > expStart) {
            exponentAt = i;
            end = j;
        }
    }
    // from_chars, unlike strtod, ignores the locale that the GUI library may have set.
    const std::size_t from = text[0] == '+' ? 1 : 0;
    std::string normal(text.substr(from, end - from));
    if (exponentAt != std::string_view::npos) normal[exponentAt - from] = 'e';
    double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, with the sign written.
        const bool negative = normal[0] == '-';
        value = isBelowOne(normal) ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return {value, end};
}

}  // namespace

std::string upperHex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
    return text;
}

ScannedNumber scanNumber(std::string_view text) {
    if (text.size() >= 2 && text[0] == '&') {
        if (text[1] == 'H' || text[1] == 'h') return scanRadix(text, 16);
        if (text[1] == 'O' || text[1] == 'o') return scanRadix(text, 8);
        return {};
    }
    return scanDecimal(text);
}

namespace {

// An answer as the entry dialog reads it: blanks, tabs and line feeds anywhere are left out.
std::string compacted(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') compact.push_back(c);
    }
    return compact;
}

}  // namespace

double numericPrefix(std::string_view text) {
    return scanNumber(compacted(text)).value;
}

std::optional<double> answerNumber(std::string_view text) {
    const std::string compact = compacted(text);
    const ScannedNumber n = scanNumber(compact);
    if (n.length == 0 || n.length != compact.size()) return std::nullopt;
    return n.value;
}

std::optional<double> parseNumber(std::string_view text) {
    text = trimmed(text);
    const ScannedNumber n = scanNumber(text);
    if (n.length == 0 || n.length != text.size()) return std::nullopt;
    return n.value;
}

std::optional<std::int64_t> addressAnswer(std::string_view text, std::int64_t last) {
    const std::string compact = compacted(text);
    if (compact.size() >= 2 && compact[0] == '&') {
        const char kind = compact[1];
        const int radix = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
        if (radix == 0 || compact.size() == 2) return std::nullopt;
        std::int64_t value = 0;
        for (std::size_t i = 2; i < compact.size(); ++i) {
            const int d = digitValue(compact[i], radix);
            if (d < 0) return std::nullopt;
            value = value * radix + d;
            if (value > last) return std::nullopt;  // also keeps the sum from overflowing
        }
        return value;
    }
    const std::optional<double> n = answerNumber(compact);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    const double rounded = std::nearbyint(*n);  // to nearest, ties even
    if (rounded < 0 || rounded > static_cast<double>(last)) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace veldran
