#pragma once
// A private folder under the temporary directory for one test, removed with
// everything in it when the test ends. The unit, GUI and end-to-end tests and
// the benchmarks all use this one.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace test {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamrisk-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
        // Open to every user, as /tmp itself, for the programs a test starts there.
        std::filesystem::permissions(path_, static_cast<std::filesystem::perms>(0755));
    }
    ~TempDir()
    {
        // A test may have taken the folder's own permissions away.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // The path of `name` in the folder, as text.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Writes a file in the folder, replacing what was there, and gives its path.
    std::string Write(const std::string& name, const std::string& content, mode_t mode = 0644) const
    {
        const std::filesystem::path path = path_ / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
        return path.string();
    }

    // What a file in the folder holds; empty when it does not exist.
    std::string Read(const std::string& name) const { return ReadFile(path_ / name); }

private:
    std::filesystem::path path_;
};

} // namespace test
