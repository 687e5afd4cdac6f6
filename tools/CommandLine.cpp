/*
 * Splits a command line into arguments following quote and backslash rules. A run of backslashes
 * is held until the next character shows what it precedes: before a quote, each pair yields one
 * backslash and an odd one makes the quote literal; before anything else, the run is copied as it
 * is. Spaces outside quotes end an argument, and skippingSpaces keeps a run of spaces from
 * producing empty arguments. SplitCommandLine skips leading spaces, feeds each character to
 * ArgumentBuilder, and then calls Finish to flush the last argument.
 */
#include "tools/SystemTools.h"

namespace Tools {
namespace SystemTools {

namespace {

// The argument being built while walking a command line.
class ArgumentBuilder
{
public:
    explicit ArgumentBuilder(std::vector<std::wstring>& arguments)
        : arguments(arguments), inQuotes(false), pendingBackslashes(0), skippingSpaces(false)
    {
    }

    void Add(wchar_t c)
    {
        if (c == L'"')
            AddQuote();
        else if (c == L'\\')
            ++pendingBackslashes;
        else
            AddOther(c);
    }

    void Finish()
    {
        FlushBackslashes();
        // At the end, an empty argument is kept only while a quote is still open: `a ""` yields
        // just "a", but `a "` yields "a" and "".
        if (!current.empty() || inQuotes)
            arguments.push_back(current);
    }

private:
    void AddQuote()
    {
        skippingSpaces = false;
        // Three backslashes before a quote give one backslash and a literal quote; two give one
        // backslash and toggle quoting.
        current.append(pendingBackslashes / 2, L'\\');
        if (pendingBackslashes % 2)
            current += L'"';
        else
            inQuotes = !inQuotes;
        pendingBackslashes = 0;
    }

    void AddOther(wchar_t c)
    {
        FlushBackslashes();
        // Only the space character separates arguments; tabs stay inside the argument.
        if (c == L' ' && !inQuotes) {
            EndArgument();
            return;
        }
        skippingSpaces = false;
        current += c;
    }

    void EndArgument()
    {
        // For `a  b`, the first space pushes "a" and the second is skipped. An empty quoted
        // argument in the middle, as in `a "" b`, is still pushed, because the quotes reset
        // skippingSpaces.
        if (skippingSpaces)
            return;
        arguments.push_back(current);
        current.clear();
        skippingSpaces = true;
    }

    void FlushBackslashes()
    {
        if (pendingBackslashes == 0)
            return;
        skippingSpaces = false;
        current.append(pendingBackslashes, L'\\');
        pendingBackslashes = 0;
    }

    std::vector<std::wstring>& arguments;
    std::wstring current;
    bool inQuotes;
    std::size_t pendingBackslashes;
    // After an argument has ended, further spaces end nothing.
    bool skippingSpaces;
};

} // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& text)
{
    std::vector<std::wstring> arguments;
    // Without this skip, a leading space would reach EndArgument while skippingSpaces is still
    // false and push an empty first argument.
    const std::wstring::size_type start = text.find_first_not_of(L' ');
    if (start == std::wstring::npos)
        return arguments;
    ArgumentBuilder builder(arguments);
    for (std::wstring::size_type i = start; i < text.size(); ++i)
        builder.Add(text[i]);
    builder.Finish();
    return arguments;
}

} // namespace SystemTools
} // namespace Tools
