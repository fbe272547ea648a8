// Folders of many files for the benchmarks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korimba::bench {

// A temporary folder (on the file system of /tmp, or $TMPDIR) removed with
// everything in it when the object goes.
class BenchFolder {
  public:
    explicit BenchFolder(std::size_t files);
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return path_; }
    // The names in the folder right now, in directory order.
    std::vector<std::string> Names() const;

  private:
    std::string path_;
};

// A realistic file name for file number `i`: camera, document and media
// names with mixed extensions.
std::string RealisticName(std::size_t i);

}  // namespace korimba::bench
