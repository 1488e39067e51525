#pragma once

// Velmora's enumerations are backed by the text the screens show: iterable in declaration order,
// constructible from the text, compared and hashed by it. A table of RawCase rows per enumeration
// keeps that in one place; these helpers answer the lookups.

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace velmora {

template <typename E>
struct RawCase {
    E value;
    const char16_t* raw;
};

template <typename E, std::size_t N>
std::optional<E> fromRawValue(const std::array<RawCase<E>, N>& cases, QStringView text)
{
    for (const auto& c : cases) {
        if (text == QStringView(c.raw))
            return c.value;
    }
    return std::nullopt;
}

template <typename E, std::size_t N>
QString rawValueOf(const std::array<RawCase<E>, N>& cases, E value)
{
    for (const auto& c : cases) {
        if (c.value == value)
            return QString::fromUtf16(c.raw);
    }
    return {};
}

template <typename E, std::size_t N>
constexpr std::array<E, N> allCasesOf(const std::array<RawCase<E>, N>& cases)
{
    std::array<E, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = cases[i].value;
    return out;
}

} // namespace velmora
