#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace test {

// How a scenario's service is built: the plain form, or the range form with first and last.
enum class Form
{
    Plain,
    Range
};

// One hostile answer of the scenario server and the one terminal event it must end with.
struct Scenario
{
    std::string name;
    std::string path;
    int code;
    // The exact data delivered when the expected code is Completed.
    std::string body;
    Form form;
    std::int64_t first;
    std::int64_t last;
    // The answer leaves bytes behind on a connection that libcurl keeps for reuse: the next
    // request that a shared multi handle sends on it reads them as its answer.
    bool spoilsConnection;
};

// The table of hostile scenarios with their expected outcome under this build's libcurl.
std::vector<Scenario> HostileScenarios();

} // namespace test
} // namespace corvane
