#pragma once
// E-mail addresses as account names. Two spellings of one mailbox (case, composed or decomposed
// accents, full-width letters, an internationalised domain in Unicode or in its ASCII form) must
// name one account, and an address must carry nothing invisible into a mail header.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

struct Address {
    std::string display; // as typed, in NFC: what the account shows and where mail goes
    std::string key;     // local part case-folded (NFKC_Casefold), domain in IDNA ASCII
};

// nullopt when `text` is no acceptable address: not UTF-8, control, format or separator
// characters, characters mail syntax reserves, a domain that IDNA refuses or whose labels mix
// scripts (a Cyrillic letter among Latin ones).
std::optional<Address> normalizeAddress(std::string_view text);

// Whether `text` is UTF-8 free of characters that hide or reorder text or break lines (controls,
// format characters, separators, private-use, unassigned): what every address that reaches a mail
// header or a lookup must be, even one stored before the stricter rules.
bool visibleText(std::string_view text);

// The key an address is stored under. Addresses stored before they were checked this strictly keep
// a key of their own (the address with ASCII letters lowered), so their owners still get in.
std::string addressKey(std::string_view text);

} // namespace velmora::server
