#include "platform/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using namespace std::chrono_literals;

// A socket bound at `path`: not listening until Listen().
class BoundSocket {
  public:
    explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        bound_ = bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    bool bound() const { return bound_; }
    bool Listen() { return listen(fd_.get(), 4) == 0; }

  private:
    UniqueFd fd_;
    bool bound_ = false;
};

TEST(LocalSocketTest, ASocketIsWaitedForOnlyWhileItIsThereAndNotListening) {
    testing::TempDir dir;
    const std::string path = dir / "display";
    // No socket: nothing to wait for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSocket(path, 5s), SocketAnswer::Missing);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // There, but not listening: refused until the patience runs out.
    BoundSocket server(path);
    ASSERT_TRUE(server.bound());
    EXPECT_EQ(WaitForSocket(path, 200ms), SocketAnswer::NotAnswering);

    // Listening after a while: taken once it listens.
    std::jthread late([&] {
        std::this_thread::sleep_for(300ms);
        server.Listen();
    });
    EXPECT_EQ(WaitForSocket(path, 30s), SocketAnswer::Listening);
}

TEST(LocalSocketTest, APathThatIsNoSocketIsRefusedAtOnce) {
    testing::TempDir dir;
    dir.MakeFile("plain", "x");
    EXPECT_EQ(WaitForSocket(dir / "plain", 30s), SocketAnswer::Refused);
}

}  // namespace
}  // namespace korimba::platform
