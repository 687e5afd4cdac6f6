/*
 * Finds the scenario server that ctest starts and builds URLs to it, all on 127.0.0.1. The main
 * port is read once from the file named by CORVANE_SERVER_FILE; the TLS, proxy and silent ports
 * come from list files beside that file, read again on every call. Sent asks the server over a raw
 * socket for its record of a tagged answer, and ClosedPort borrows a free port from the system.
 */
#include "tests/support/TestServer.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <process.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace corvane {
namespace test {
namespace {

const char* const kServerFileVariable = "CORVANE_SERVER_FILE";

// Under wine the Linux file system is drive Z:.
std::string NativePath(const std::string& path)
{
#ifdef _WIN32
    // Only absolute POSIX paths change: "/tmp/port" becomes "Z:/tmp/port", while a relative path
    // is returned as it is.
    if (!path.empty() && path[0] == '/') {
        return "Z:" + path;
    }
#endif
    return path;
}

std::string ServerFile()
{
    const char* file = std::getenv(kServerFileVariable);
    if (file == nullptr || *file == '\0') {
        throw std::runtime_error(
            std::string(kServerFileVariable) +
            " is not set: run this test through ctest, which starts the scenario server");
    }
    return file;
}

unsigned short ReadServerPort()
{
    const std::string file = ServerFile();
    std::ifstream in(NativePath(file));
    unsigned long port = 0;
    // Only the first whitespace-separated number counts; a missing file, text, 0 or 70000 all
    // throw.
    if (!(in >> port) || port == 0 || port > 65535) {
        throw std::runtime_error(std::string("no scenario server port in ") + file);
    }
    return static_cast<unsigned short>(port);
}

unsigned short ReadListedPort(const std::string& listName, const std::string& kind)
{
    const std::string file = ServerFile();
    // Keeps the port file's directory, slash included; with no slash, npos + 1 wraps to 0 and the
    // list name is used alone, relative to the working directory.
    const std::string list = file.substr(0, file.find_last_of('/') + 1) + listName;
    std::ifstream in(NativePath(list));
    std::string name;
    unsigned long port = 0;
    // Entries are NAME PORT pairs; the first matching name with an in-range port wins, and reading
    // stops at the first entry that does not parse.
    while (in >> name >> port) {
        if (name == kind && port > 0 && port <= 65535) {
            return static_cast<unsigned short>(port);
        }
    }
    throw std::runtime_error("no listener for " + kind + " in " + list);
}

std::string LocalUrl(unsigned short port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

#ifdef _WIN32
using Socket = SOCKET;
const Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s)
{
    closesocket(s);
}

void StartSockets()
{
    // WSAStartup runs once per process and its result is kept, so after a failure every later call
    // throws again without retrying.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        throw std::runtime_error("cannot start Windows sockets");
    }
}
#else
using Socket = int;
const Socket kNoSocket = -1;
void CloseSocket(Socket s)
{
    close(s);
}

void StartSockets()
{
}
#endif

Socket Connect(unsigned short port)
{
    StartSockets();
    Socket s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNoSocket) {
        throw std::runtime_error("cannot create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        CloseSocket(s);
        throw std::runtime_error("cannot connect to the scenario server");
    }
    return s;
}

// One GET with the connection closed after it: the whole raw answer.
std::string Fetch(const std::string& path)
{
    const Socket s = Connect(ServerPort());
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string answer;
    // A short or failed send leaves the answer empty, which Sent then reports as a missing record.
    if (send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
        char buffer[4096];
        int got = 0;
        while ((got = recv(s, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    CloseSocket(s);
    return answer;
}

int ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

} // namespace

std::string SentTag(const std::string& name)
{
    static std::atomic<unsigned> counter(0);
    // Process id plus a per-process counter keeps tags apart across test programs running at the
    // same time, e.g. "slow-4321-1", then "slow-4321-2".
    return name + "-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
}

SentAnswer Sent(const std::string& tag)
{
    const std::string answer = Fetch("/sent/" + tag);
    const std::size_t body = answer.find("\r\n\r\n");
    if (answer.compare(0, 12, "HTTP/1.1 200") != 0 || body == std::string::npos) {
        throw std::runtime_error("the scenario server has no record of what it sent for " + tag);
    }
    const std::string text = answer.substr(body + 4);
    // The body is facts, a blank line, then the recorded head: "bytes 1000\nseconds
    // 0.5\n\nHTTP/1.1 200 OK..." gives bytes 1000, seconds 0.5, gap 0 and a head starting at
    // "HTTP".
    const std::size_t head = text.find("\n\n");
    SentAnswer sent{0, 0.0, 0.0, head == std::string::npos ? std::string() : text.substr(head + 2)};
    std::istringstream facts(text.substr(0, head));
    std::string name;
    // Facts are read as name and value tokens; other names are skipped, and facts absent from the
    // record stay zero.
    while (facts >> name) {
        if (name == "bytes") {
            facts >> sent.bytes;
        } else if (name == "seconds") {
            facts >> sent.seconds;
        } else if (name == "gap") {
            facts >> sent.gap;
        }
    }
    return sent;
}

unsigned short ServerPort()
{
    // Read on the first call only; if reading throws, the static stays uninitialised and the next
    // call reads the file again.
    static const unsigned short port = ReadServerPort();
    return port;
}

std::string ServerUrl(const std::string& path)
{
    return LocalUrl(ServerPort(), path);
}

std::string TlsServerUrl(const std::string& kind, const std::string& path, const std::string& host)
{
    return "https://" + host + ":" + std::to_string(ReadListedPort("tls-ports", kind)) + path;
}

std::string ProxyServerAddress(const std::string& kind, const std::string& host)
{
    return kind + "://" + host + ":" + std::to_string(ReadListedPort("proxy-ports", kind));
}

std::string SilentServerUrl(const std::string& kind, const std::string& scheme, const std::string& path)
{
    return scheme + "://127.0.0.1:" + std::to_string(ReadListedPort("silent-ports", kind)) + path;
}

unsigned char PatternByte(std::uint64_t i)
{
    // For example byte 250 is 250, byte 251 wraps to 0 and byte 300 is 49.
    return static_cast<unsigned char>(i % 251);
}

std::string PatternBody(std::size_t n, std::uint64_t offset)
{
    std::string body(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // The offset lets a test build a slice from the middle of a body: n 3 at offset 250 gives
        // 250, 0, 1.
        body[i] = static_cast<char>(PatternByte(offset + i));
    }
    return body;
}

unsigned short ClosedPort()
{
    StartSockets();
    Socket s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNoSocket) {
        throw std::runtime_error("cannot create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back into
    // address.
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    CloseSocket(s);
    if (!bound) {
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    return ntohs(address.sin_port);
}

std::string ClosedPortUrl(const std::string& path)
{
    return LocalUrl(ClosedPort(), path);
}

} // namespace test
} // namespace corvane
