#pragma once

#include <boost/assert/source_location.hpp>
#include <boost/current_function.hpp>
#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>
#include <exception>

// Root of the utility library's exceptions. The details travel as error records
// (boost::error_info) attached to the thrown object, never as a message of its own.
class BaseException : public virtual std::exception, public virtual boost::exception
{
public:
    virtual ~BaseException() {}
};

// Throws like BOOST_THROW_EXCEPTION, but records the library unit's short name as the
// source file, so the records do not depend on where the sources were built.
#define TOOLS_THROW_EXCEPTION(x, unit)                                                                       \
    ::boost::throw_exception((x), ::boost::source_location((unit), __LINE__, BOOST_CURRENT_FUNCTION))
