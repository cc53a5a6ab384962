// A private folder for the files of one fuzz run, under /tmp, removed with
// all it holds when the run ends (libFuzzer ends with exit(), which runs the
// destructors of statics).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class FuzzScratchFolder {
public:
    explicit FuzzScratchFolder(const std::string& target)
    {
        std::string name = "/tmp/tarnscope-fuzz-" + target + "-XXXXXX";
        if (!::mkdtemp(name.data()))
            std::abort();
        path_ = name;
    }
    ~FuzzScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzScratchFolder(const FuzzScratchFolder&) = delete;
    FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;

    // The path of name inside the folder.
    std::string in(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
