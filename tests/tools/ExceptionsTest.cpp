/*
 * Throws each FileTools, StringTools and SystemTools error through TOOLS_THROW_EXCEPTION and
 * checks which catch clauses take it and which error records travel with it, including through
 * boost and std exception pointers.
 */
#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/FileToolsErrors.h"
#include "tools/StringTools.h"
#include "tools/SystemToolsErrors.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/exception_ptr.hpp>
#include <exception>
#include <functional>
#include <gtest/gtest.h>

namespace FT = Tools::FileTools;

namespace {

template <typename E>
void Throw()
{
    // Every thrown error carries the path L"C:\x", so a handler can check that records survive
    // being caught as a base type.
    TOOLS_THROW_EXCEPTION(E() << FT::ErrorInfo::PathInfo(L"C:\\x"), "FileTools");
}

// Every file-tools exception, thrown the way the library throws them.
const std::function<void()> FileToolsThrows[] = {
    Throw<FT::Error>,
    Throw<FT::OSError>,
    Throw<FT::FileSystemError>,
    Throw<FT::FileCopyingError>,
    Throw<FT::IllegalCorrectiveChar>,
    Throw<FT::TooLongFileNameDecor>,
    Throw<FT::EmptyFileName>,
    Throw<FT::FileNameVariantsHaveRunOut>,
    Throw<FT::FilePathNameError>,
    Throw<FT::EncodingError>,
    Throw<FT::InvalidParameter>,
};

TEST(Exceptions, FileToolsErrorCatchesEveryFileToolsException)
{
    // A type not derived from FT::Error escapes this catch and fails the test as an uncaught
    // exception.
    for (const std::function<void()>& thrower : FileToolsThrows) {
        try {
            thrower();
        } catch (const FT::Error& error) {
            const std::wstring* path = boost::get_error_info<FT::ErrorInfo::PathInfo>(error);
            ASSERT_TRUE(path);
            EXPECT_EQ(L"C:\\x", *path);
        }
    }
}

TEST(Exceptions, CopyingErrorIsAFileSystemAndAnOsError)
{
    EXPECT_THROW(Throw<FT::FileCopyingError>(), FT::FileSystemError);
    EXPECT_THROW(Throw<FT::FileCopyingError>(), FT::OSError);
    EXPECT_THROW(Throw<FT::FileSystemError>(), FT::OSError);
}

TEST(Exceptions, BaseExceptionCatchesAllOfThem)
{
    std::vector<std::function<void()>> throwers(std::begin(FileToolsThrows), std::end(FileToolsThrows));
    throwers.push_back([] { TOOLS_THROW_EXCEPTION(Tools::StringTools::Error(), "StringTools"); });
    throwers.push_back([] { TOOLS_THROW_EXCEPTION(Tools::SystemTools::SystemError(), "SystemTools"); });
    for (const std::function<void()>& thrower : throwers) {
        // Each thrower runs three times, once for each base class that must catch it.
        EXPECT_THROW(thrower(), BaseException);
        EXPECT_THROW(thrower(), std::exception);
        EXPECT_THROW(thrower(), boost::exception);
    }
}

TEST(Exceptions, ThrowSiteRecordsAreAttached)
{
    try {
        // The path "C" at position 0 is expected to make GetPosAfterDriveName throw
        // FilePathNameError with the path attached.
        FT::Detail::GetPosAfterDriveName(L"C", 0);
        FAIL() << "no exception";
    } catch (const FT::FilePathNameError& error) {
        // The test expects the throw_file record to hold "FileTools", the name given to the throw
        // macro, rather than a source file.
        EXPECT_STREQ("FileTools", *boost::get_error_info<boost::throw_file>(error));
        EXPECT_GT(*boost::get_error_info<boost::throw_line>(error), 0);
        EXPECT_NE(
            std::string(*boost::get_error_info<boost::throw_function>(error)).find("GetPosAfterDriveName"),
            std::string::npos);
        EXPECT_EQ(L"C", *boost::get_error_info<FT::ErrorInfo::PathInfo>(error));
    }
}

TEST(Exceptions, CopiesIntoExceptionPointersKeepTypeAndRecords)
{
    boost::exception_ptr boostCopy;
    std::exception_ptr stdCopy;
    try {
        // FixNameErrors with the corrective character '*' is expected to throw
        // IllegalCorrectiveChar carrying that character and the root.
        FT::FixNameErrors(L"root", L'*', L"txt");
    } catch (...) {
        boostCopy = boost::current_exception();
        stdCopy = std::current_exception();
    }
    // Both copies are checked: the boost copy must rethrow the exact type with its records, and
    // the std copy must at least keep the type.
    ASSERT_TRUE(boostCopy);
    try {
        boost::rethrow_exception(boostCopy);
    } catch (const FT::IllegalCorrectiveChar& error) {
        EXPECT_EQ(L'*', *boost::get_error_info<FT::ErrorInfo::IllegalFileNameCharInfo>(error));
        EXPECT_EQ(L"root", *boost::get_error_info<FT::ErrorInfo::FileNameRootInfo>(error));
        EXPECT_STREQ("FileTools", *boost::get_error_info<boost::throw_file>(error));
    } catch (...) {
        ADD_FAILURE() << "boost copy changed its type";
    }
    ASSERT_TRUE(stdCopy);
    EXPECT_THROW(std::rethrow_exception(stdCopy), FT::IllegalCorrectiveChar);
}

} // namespace
