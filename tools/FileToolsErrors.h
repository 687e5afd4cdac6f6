/*
 * Declares the exceptions and error-info tags that the file tools throw. Every class derives
 * virtually from Error, which derives virtually from BaseException, so a handler for Error or for
 * any class in between also catches every more specific type, and a class reached through several
 * bases still holds a single BaseException. Details travel as boost::error_info values attached
 * with operator<<, as ChooseName and CopyFileInto do with a directory, a path, name parts and a
 * system error code.
 */
#pragma once

#include "tools/BaseException.h"

#include <boost/exception/error_info.hpp>
#include <boost/system/error_code.hpp>
#include <string>

namespace Tools {
namespace FileTools {

class Error : public virtual BaseException
{
public:
    virtual ~Error() {}
};

class OSError : public virtual Error
{
public:
    virtual ~OSError() {}
};

class FileSystemError : public virtual OSError
{
public:
    virtual ~FileSystemError() {}
};

// Thrown by CopyFileInto; since it is also a FileSystemError and an OSError, handlers for either
// of those catch it.
class FileCopyingError : public virtual FileSystemError
{
public:
    virtual ~FileCopyingError() {}
};

class IllegalCorrectiveChar : public virtual Error
{
public:
    virtual ~IllegalCorrectiveChar() {}
};

class TooLongFileNameDecor : public virtual Error
{
public:
    virtual ~TooLongFileNameDecor() {}
};

class EmptyFileName : public virtual Error
{
public:
    virtual ~EmptyFileName() {}
};

class FileNameVariantsHaveRunOut : public virtual Error
{
public:
    virtual ~FileNameVariantsHaveRunOut() {}
};

class FilePathNameError : public virtual Error
{
public:
    virtual ~FilePathNameError() {}
};

class EncodingError : public virtual Error
{
public:
    virtual ~EncodingError() {}
};

class InvalidParameter : public virtual Error
{
public:
    virtual ~InvalidParameter() {}
};

namespace ErrorInfo {

// The empty tags exist only to make each error_info type distinct, so two infos with the same
// value type, such as the path strings, never overwrite each other.
struct OSErrorCodeTag
{
};
struct PathTag
{
};
struct DestinationDirectoryTag
{
};
struct DestinationFileNameTag
{
};
struct IllegalFileNameCharTag
{
};
struct FileNamePrefixTag
{
};
struct FileNameRootTag
{
};
struct FileNameSuffixTag
{
};
struct FileNameExtTag
{
};

// Always of the system category.
typedef boost::error_info<OSErrorCodeTag, boost::system::error_code> OSErrorCodeInfo;
typedef boost::error_info<PathTag, std::wstring> PathInfo;
typedef boost::error_info<DestinationDirectoryTag, std::wstring> DestinationDirectoryInfo;
typedef boost::error_info<DestinationFileNameTag, std::wstring> DestinationFileNameInfo;
typedef boost::error_info<IllegalFileNameCharTag, wchar_t> IllegalFileNameCharInfo;
typedef boost::error_info<FileNamePrefixTag, std::wstring> FileNamePrefixInfo;
typedef boost::error_info<FileNameRootTag, std::wstring> FileNameRootInfo;
typedef boost::error_info<FileNameSuffixTag, std::wstring> FileNameSuffixInfo;
typedef boost::error_info<FileNameExtTag, std::wstring> FileNameExtInfo;

} // namespace ErrorInfo
} // namespace FileTools
} // namespace Tools
