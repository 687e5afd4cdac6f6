#pragma once

#include "tools/BaseException.h"

#include <boost/exception/error_info.hpp>

namespace Tools {
namespace SystemTools {

class SystemError : public BaseException
{
public:
    virtual ~SystemError() {}
};

struct ErrorTag
{
};

// The failing result code of a system call (a COM result, for instance).
typedef boost::error_info<ErrorTag, long> ErrorInfo;

} // namespace SystemTools
} // namespace Tools
