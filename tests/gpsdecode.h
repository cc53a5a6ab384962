// gpsd's own AIS decoder, gpsdecode (package gpsd-clients, installed by
// tools/install-deps.sh), run on sentences of ours: the independent check
// of our AIS encoding.
#pragma once

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// gpsdecode's JSON, one object a message, for the sentences on its standard
// input: unscaled (-u, the fields as sent) and, with split24, 24A and 24B
// reported separately (-s). Without it gpsdecode does what gpsd does: it holds
// a part A and reports it with the part B that follows on the same channel.
// A missing gpsdecode fails the test that asked.
inline std::vector<nlohmann::json> Gpsdecode(const std::vector<std::string>& sentences, bool split24 = true)
{
    std::string exe;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; exe.empty() && std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/gpsdecode";
        if (::access(candidate.c_str(), X_OK) == 0)
            exe = candidate;
    }
    if (exe.empty()) {
        ADD_FAILURE() << "gpsdecode is not installed: it comes with the package gpsd-clients, which "
                         "tools/install-deps.sh installs";
        return {};
    }
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("tarnscope-gpsdecode-" + std::to_string(::getpid()) + ".nmea");
    {
        std::ofstream out(input, std::ios::binary);
        for (const std::string& s : sentences)
            out << s;
    }
    const std::string command = "'" + exe + "' -j -u" + (split24 ? " -s" : "") + " < '" + input.string() + "'";
    std::vector<nlohmann::json> decoded;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string line;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            line += buffer;
            if (line.back() != '\n')
                continue;
            decoded.push_back(nlohmann::json::parse(line));
            line.clear();
        }
        EXPECT_EQ(::pclose(pipe), 0) << command;
    } else {
        ADD_FAILURE() << "cannot run " << command;
    }
    std::filesystem::remove(input);
    return decoded;
}
