// Folders of many files for the benchmarks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korimba::bench {

// A temporary folder (on the file system of /tmp, or $TMPDIR) removed with
// everything in it when the object goes.
class BenchFolder {
  public:
    explicit BenchFolder(std::size_t files);
    // `files` files, file `i` named and filled as `make(i)` says.
    using FileMaker = std::function<std::pair<std::string, std::string>(std::size_t i)>;
    BenchFolder(std::size_t files, const FileMaker& make);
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
