#include "app/Address.h"
#include "app/Text.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <vector>

namespace velmora::server {

namespace {

std::optional<std::u16string> toUtf16(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

std::string toUtf8(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    return U_FAILURE(status) ? std::string() : out;
}

std::optional<std::u16string> normalized(const UNormalizer2* form, const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::u16string out(text.size() * 3 + 16, u'\0');
    const int32_t n = unorm2_normalize(form, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Characters that have no place in an address: invisible or layout-changing ones (controls, format
// characters such as U+202E or U+FEFF, line and paragraph separators, spaces), private-use,
// unassigned and lone surrogates, and what mail syntax reserves.
bool invisible(UChar32 c)
{
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
        return true;
    default:
        return false;
    }
}

bool acceptableCharacters(const std::u16string& text)
{
    for (int32_t i = 0; i < static_cast<int32_t>(text.size());) {
        UChar32 c;
        U16_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
        if (invisible(c))
            return false;
        if (c < 0x80 && std::string_view("<>()[],;:\\\"@").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

struct SpoofCloser {
    void operator()(USpoofChecker* s) const { uspoof_close(s); }
};

// One label must keep to one script, or to a combination a language really writes (Japanese
// kana with Han, Korean Hangul with Han), with Latin allowed alongside those: the Unicode
// "highly restrictive" level.
bool singleScriptLabel(const std::u16string& label)
{
    thread_local std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCloser> c(uspoof_open(&status));
        uspoof_setChecks(c.get(), USPOOF_RESTRICTION_LEVEL, &status);
        uspoof_setRestrictionLevel(c.get(), USPOOF_HIGHLY_RESTRICTIVE);
        return U_SUCCESS(status) ? std::move(c) : nullptr;
    }();
    if (!checker)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result = uspoof_check2(checker.get(), label.data(), static_cast<int32_t>(label.size()), nullptr, &status);
    return U_SUCCESS(status) && result == 0;
}

struct IdnaCloser {
    void operator()(UIDNA* u) const { uidna_close(u); }
};

UIDNA* idna()
{
    thread_local std::unique_ptr<UIDNA, IdnaCloser> u = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UIDNA, IdnaCloser> p(uidna_openUTS46(
            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ
                | UIDNA_USE_STD3_RULES,
            &status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    return u.get();
}

// The domain in IDNA ASCII form (lower case), and its labels in Unicode form for the script check.
std::optional<std::string> asciiDomain(const std::u16string& domain)
{
    UIDNA* u = idna();
    if (!u || domain.empty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::u16string ascii(256, u'\0');
    const int32_t n = uidna_nameToASCII(u, domain.data(), static_cast<int32_t>(domain.size()), ascii.data(),
                                        static_cast<int32_t>(ascii.size()), &info, &status);
    if (U_FAILURE(status) || info.errors != 0 || n <= 0 || n > 253)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(n));
    std::u16string unicode(512, u'\0');
    UIDNAInfo back = UIDNA_INFO_INITIALIZER;
    const int32_t m = uidna_nameToUnicode(u, ascii.data(), n, unicode.data(), static_cast<int32_t>(unicode.size()),
                                          &back, &status);
    if (U_FAILURE(status) || back.errors != 0)
        return std::nullopt;
    unicode.resize(static_cast<std::size_t>(m));
    std::size_t start = 0;
    int labels = 0;
    for (;;) {
        const auto dot = unicode.find(u'.', start);
        const std::u16string label = unicode.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
        if (label.empty() || !singleScriptLabel(label))
            return std::nullopt;
        ++labels;
        if (dot == std::u16string::npos)
            break;
        start = dot + 1;
    }
    if (labels < 2)
        return std::nullopt;
    return toUtf8(ascii);
}

} // namespace

std::optional<Address> normalizeAddress(std::string_view text)
{
    if (text.size() < 3 || text.size() > 254)
        return std::nullopt;
    const auto wide = toUtf16(text);
    if (!wide)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    const UNormalizer2* folded = unorm2_getNFKCCasefoldInstance(&status);
    if (U_FAILURE(status))
        return std::nullopt;
    const auto composed = normalized(nfc, *wide);
    if (!composed)
        return std::nullopt;
    const auto at = composed->find(u'@');
    if (at == std::u16string::npos || at == 0 || composed->find(u'@', at + 1) != std::u16string::npos)
        return std::nullopt;
    const std::u16string local = composed->substr(0, at);
    const std::u16string domain = composed->substr(at + 1);
    if (!acceptableCharacters(local) || !acceptableCharacters(domain))
        return std::nullopt;
    // Full-width letters, ligatures and every case variant of the local part meet in one key; a
    // key that then holds reserved characters (a full-width "＠") names no real mailbox.
    const auto localKey = normalized(folded, local);
    if (!localKey || localKey->empty() || !acceptableCharacters(*localKey))
        return std::nullopt;
    const std::string localText = toUtf8(local);
    if (localText.empty() || localText.size() > 64 || localText.front() == '.' || localText.back() == '.'
        || localText.find("..") != std::string::npos)
        return std::nullopt;
    const auto domainKey = asciiDomain(domain);
    if (!domainKey)
        return std::nullopt;
    Address out{toUtf8(*composed), toUtf8(*localKey) + "@" + *domainKey};
    if (out.display.empty() || out.display.size() > 254)
        return std::nullopt;
    return out;
}

bool visibleText(std::string_view text)
{
    const auto wide = toUtf16(text);
    if (!wide)
        return false;
    for (int32_t i = 0; i < static_cast<int32_t>(wide->size());) {
        UChar32 c;
        U16_NEXT(wide->data(), i, static_cast<int32_t>(wide->size()), c);
        if (invisible(c))
            return false;
    }
    return true;
}

std::string addressKey(std::string_view text)
{
    if (auto address = normalizeAddress(text))
        return address->key;
    return asciiLower(text);
}

} // namespace velmora::server
