// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korimba::testing {

// The whole content of the file at `path` (empty where it cannot be read),
// and a file at `path` made with `content`; for folders that are not a
// TempDir (a mounted image).
std::string ReadFileAt(const std::string& path);
void WriteFileAt(const std::string& path, const std::string& content);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Creates a file with `content`; with `modTime` >= 0 the modification
    // time is set to it (tests that need distinct dates set the modification
    // time, which is what file systems without birth times show).
    void MakeFile(const std::string& name, const std::string& content = "",
                  std::int64_t modTime = -1) const;
    void MakeDir(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::string Read(const std::string& name) const;
    // The names in the folder, sorted bytewise ("." and ".." left out).
    std::vector<std::string> Names() const;

  private:
    std::string path_;
};

}  // namespace korimba::testing
