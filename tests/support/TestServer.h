#pragma once

#include <cstdint>
#include <string>

namespace corvane {
namespace test {

// Port of the scenario server started by the test run; the file named by the
// environment variable CORVANE_SERVER_FILE holds it. Throws std::runtime_error
// with an explanation when the variable or the file is missing.
unsigned short ServerPort();

// "http://127.0.0.1:PORT" + path, path starting with '/'.
std::string ServerUrl(const std::string& path);

// The bytes the scenario server sends: byte i of a body is i % 251.
unsigned char PatternByte(std::uint64_t i);
std::string PatternBody(std::size_t n, std::uint64_t offset = 0);

// "https://HOST:PORT" + path on the scenario server's HTTPS listener that shows the given kind of
// certificate (trusted, selfsigned, unknownroot, expired, othername, revoked, revocationoffline).
// Its ports are listed in the file tls-ports beside the port file; throws std::runtime_error
// when the server has no such listener.
std::string TlsServerUrl(const std::string& kind, const std::string& path,
                         const std::string& host = "localhost");

// The scenario server's record of its answer to a request whose query carried tag=TAG: the
// body bytes sent after the head, the seconds from the head's first byte to the last byte, the
// longest pause between two sends after the head, and the head exactly as sent.
struct SentAnswer
{
    std::uint64_t bytes;
    double seconds;
    double gap;
    std::string head;
};

// A tag that no other request of this test run carries; name says what it is for.
std::string SentTag(const std::string& name);
// Throws std::runtime_error when the server has no record for the tag.
SentAnswer Sent(const std::string& tag);

// KIND://HOST:PORT of the scenario server's proxy (listed in proxy-ports beside the port file):
// "http" speaks plain HTTP with its client, "https" TLS with the trusted certificate (for localhost).
std::string ProxyServerAddress(const std::string& kind, const std::string& host = "127.0.0.1");

// SCHEME://127.0.0.1:PORT + path on one of the scenario server's ports that answer nothing
// (listed in silent-ports beside the port file): "unanswered" drops the connection's SYN, "mute"
// accepts and never sends a byte.
std::string SilentServerUrl(const std::string& kind, const std::string& scheme, const std::string& path);

// A port on 127.0.0.1 that nothing listens on at the moment of the call, so
// connecting to it is refused.
unsigned short ClosedPort();
std::string ClosedPortUrl(const std::string& path);

} // namespace test
} // namespace corvane
