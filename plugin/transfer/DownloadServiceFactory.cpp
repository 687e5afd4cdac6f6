/*
 * Creates pooled transfers through a factory whose default proxy is empty, so each download's
 * proxy comes only from the ProxyInfo passed to StartDownload.
 */
#include "plugin/transfer/DownloadServiceFactory.h"

namespace corvane {

DownloadServiceFactory::~DownloadServiceFactory()
{
}

hftp::ProxyInfo DownloadServiceFactory::GetDefaultProxy()
{
    // An empty ProxyInfo, meaning no proxy unless the download names one.
    return hftp::ProxyInfo();
}

boost::shared_ptr<hftp::IServiceFactory> CreateServiceFactory()
{
    return boost::shared_ptr<hftp::IServiceFactory>(new DownloadServiceFactory);
}

boost::shared_ptr<hftp::IService> StartDownload(const std::wstring& url,
                                                const boost::shared_ptr<hftp::IObserver>& observer,
                                                const hftp::ProxyInfo& proxy, const DownloadOptions& options)
{
    // The factory goes as soon as the service exists; the transfer does not need it.
    if (options.post)
        return CreateServiceFactory()->CreatePooledPost(url, observer, &proxy, std::wstring(), std::wstring(),
                                                        options.stallSeconds, RequestLines(options),
                                                        options.postBody);
    return CreateServiceFactory()->CreatePooledService(url, observer, &proxy, std::wstring(), std::wstring(),
                                                       options.stallSeconds, RequestLines(options));
}

} // namespace corvane
