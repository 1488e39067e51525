/*
 * Text helpers for request targets, form bodies and HTML output. splitTarget separates the path
 * from the query, parseForm splits a query or form body into pairs decoded by urlDecode,
 * htmlEscape prepares text for page markup, and asciiLower folds only ASCII letters.
 */
#include "app/Text.h"

namespace velmora::server {

// Splits at the first '?'. Without one the query is empty; "/a?b?c" gives "/a" and "b?c".
std::pair<std::string, std::string> splitTarget(std::string_view target)
{
    const auto q = target.find('?');
    if (q == std::string_view::npos)
        return {std::string(target), {}};
    return {std::string(target.substr(0, q)), std::string(target.substr(q + 1))};
}

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Pairs are split on '&', and key from value on the first '='. A pair without '=' gets an empty
// value, and emplace keeps the first value of a repeated key. For "a=1&&b", the result is {"": "",
// "a": "1", "b": ""}.
std::map<std::string, std::string> parseForm(std::string_view text)
{
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto pair = text.substr(0, amp);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos)
            out.emplace(urlDecode(pair), std::string());
        else
            out.emplace(urlDecode(pair.substr(0, eq)), urlDecode(pair.substr(eq + 1)));
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

// Escapes the five characters that matter in HTML text and in quoted attributes, so the result can
// go between tags or inside single- or double-quoted attribute values.
std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Only A to Z change; all other bytes, including those of non-ASCII letters, pass through
// unchanged.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

} // namespace velmora::server
