#pragma once

#include <string>
#include <type_traits>

namespace AOTL {
namespace detail {

// An exception of type E that keeps nothing of the original but its text. Copying an
// exception into a plain E would lose the text (std::exception keeps none), so errors that
// cross threads travel as this.
template <class E>
class ErrorCopy : public E
{
public:
    explicit ErrorCopy(const std::string& text) : E(MakeBase(text)), text(text) {}

    const char* what() const noexcept override { return text.c_str(); }

private:
    static E MakeBase(const std::string& text)
    {
        if constexpr (std::is_constructible<E, const std::string&>::value)
            return E(text);
        else
            return E();
    }

    std::string text;
};

} // namespace detail
} // namespace AOTL
