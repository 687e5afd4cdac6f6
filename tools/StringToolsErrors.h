#pragma once

#include "tools/BaseException.h"

#include <boost/exception/error_info.hpp>
#include <string>

namespace Tools {
namespace StringTools {

class Error : public BaseException
{
public:
    virtual ~Error() {}
};

namespace ErrorInfo {

struct ErrorCodeTag
{
};
struct ErrorCodeDescription
{
};

// The platform's last-error code after a failed conversion.
typedef boost::error_info<ErrorCodeTag, unsigned long> ErrorCodeInfo;
// What went wrong, in words.
typedef boost::error_info<ErrorCodeDescription, std::string> ErrorCodeDescriptionInfo;

} // namespace ErrorInfo
} // namespace StringTools
} // namespace Tools
