#include <cstdlib>

// The C++ library's default terminate handler prints the exception's demangled type name before
// aborting. An installer has no console to show it on, and the demangler it links weighs about
// 47 KB in the plug-in; this one only aborts, which is what a user sees of the other one too.
namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::abort();
}

} // namespace __gnu_cxx
