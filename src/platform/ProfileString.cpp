// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ProfileString.h"

#include "platform/AsciiText.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>

#include "platform/CodePage932.h"
#include "platform/RetryingIo.h"
#include "platform/Utf.h"

namespace veldran {

namespace {

// O_NONBLOCK and the regular-file check keep a FIFO or a device under the settings name from
// hanging the start-up.
std::optional<std::string> readWholeFile(const std::string& fileName) {
    const OpenedForReading opened = openRegularForReading(fileName);
    if (opened.fd < 0) return std::nullopt;
    std::optional<std::string> content(std::in_place);
    std::uint8_t buffer[65536];
    for (;;) {
        const std::int64_t got = readFully(opened.fd, buffer, sizeof buffer);
        if (got < 0) {
            content.reset();
            break;
        }
        content->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
        if (got < static_cast<std::int64_t>(sizeof buffer)) break;
    }
    ::close(opened.fd);
    return content;
}

std::string toUtf8Text(std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom)) {
        // Round-tripping turns whatever is ill-formed after the mark into U+FFFD.
        return utf16ToUtf8(utf8ToUtf16(bytes.substr(kBom.size())));
    }
    if (isValidUtf8(bytes)) return std::string(bytes);
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
    return utf16ToUtf8(CodePage932::instance().decode(raw));
}

[[nodiscard]] std::string_view trim(std::string_view s) {
    return trimmed(s, kSpaceAndTab);
}

[[nodiscard]] std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// `text` is well-formed UTF-8, so every byte that is not 10xxxxxx starts a character.
[[nodiscard]] std::string_view cutToMaxLength(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
            count++ == kMaxProfileValueLength) {
            return text.substr(0, i);
        }
    }
    return text;
}

// Scans line by line. Lines before the first section header belong to a nameless section. Only
// the first section of a name is searched, as the Windows call does.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    bool inSection = section.empty();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without its ']' is no header; like any line without '=' it is skipped.
            if (close == std::string_view::npos) continue;
            if (inSection) return std::nullopt;
            inSection = equalsIgnoringAsciiCase(trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (equalsIgnoringAsciiCase(trim(line.substr(0, equals)), key)) {
            return unquote(trim(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName) {
    std::string_view result = defaultValue;
    std::string text;
    if (std::optional<std::string> bytes = readWholeFile(fileName)) {
        text = toUtf8Text(*bytes);
        if (std::optional<std::string_view> value = findValue(text, trim(section), trim(key))) {
            result = *value;
        }
    }
    // The Windows call hands back a C string: a NUL ends the value.
    result = result.substr(0, result.find('\0'));
    return std::string(cutToMaxLength(result));
}

}  // namespace veldran
