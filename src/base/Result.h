#pragma once

#include <tl/expected.hpp>

namespace quillet {

// Expected failures are values. Spelled like std::expected so a later move is a rename.
template <class T, class E> using Result = tl::expected<T, E>;

template <class E> [[nodiscard]] auto fail(E&& error) {
    return tl::make_unexpected(std::forward<E>(error));
}

} // namespace quillet
