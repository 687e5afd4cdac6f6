#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "plugin/transfer/DownloadEnd.h"
#include "plugin/transfer/ITransferObserver.h"

namespace corvane {

// One download of a command, to a file or into memory, run on the calling thread while
// another thread reads how far it got and may interrupt it.
class IDownload : public ITransferObserver
{
public:
    ~IDownload() override {}

    // Runs the attempts; the end of the last one. `self` owns this download; each attempt's
    // transfer holds it.
    virtual DownloadEnd Run(const boost::shared_ptr<ITransferObserver>& self) = 0;
    // Bytes of the body taken, and the size of the whole body (0 while unknown); from any thread.
    virtual std::uint64_t GetReceived() const = 0;
    virtual std::int64_t GetTotalSize() const = 0;
    // The address the download fetches from now; from any thread.
    virtual std::wstring GetUrl() const = 0;
};

} // namespace corvane
