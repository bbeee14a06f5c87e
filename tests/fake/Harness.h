#pragma once
// The real main window over the fake platform, started as the program starts.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "shell/frmMain.h"

namespace veldran::fake {

// A temporary directory that is removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veldran-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes `bytes` to a file in the directory and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(file(name), std::ios::binary);
        out << bytes;
        return file(name);
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::string path_;
};

[[nodiscard]] inline std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program in the directory `appDir` (where its settings file would lie), with a
// command line. Form_Load is left to the test so that it can prepare the platform first.
// `prepare` runs on the platform before the window is made.
struct Harness {
    explicit Harness(std::string appDir = {}, std::string commandLine = {},
                     const std::function<void(FakePlatform&)>& prepare = {})
        : form(prepared(platform, prepare),
               ProcessInfo{kProgramTitle, std::move(appDir), std::move(commandLine)}) {}

    [[nodiscard]] EditorState& state() { return form.state(); }

    FakePlatform platform;
    frmMain form;

private:
    static FakePlatform& prepared(FakePlatform& p, const std::function<void(FakePlatform&)>& f) {
        if (f) f(p);
        return p;
    }
};

}  // namespace veldran::fake
