#pragma once
// Small text helpers for targets, forms and pages.
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::server {

std::pair<std::string, std::string> splitTarget(std::string_view target); // path, query
std::string urlDecode(std::string_view text);
std::map<std::string, std::string> parseForm(std::string_view text); // a=b&c=d, also query strings
std::string htmlEscape(std::string_view text);
std::string asciiLower(std::string_view text);

} // namespace velmora::server
