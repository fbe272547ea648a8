// An sshd of a test's own, for mounting a folder through sshfs the way users
// reach their NAS: started by its absolute path with a host key, a config and
// an authorized key of its own, listening on the loopback only, and stopped
// (with every connection it accepted) when the object goes. The system's ssh
// service, its keys and its config are never used or touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korimba::testing {

class LocalSshServer {
  public:
    static constexpr const char* kSshd = "/usr/sbin/sshd";

    // Keys, config and log go into `folder`, which must exist and outlive
    // the server.
    explicit LocalSshServer(const std::string& folder);
    ~LocalSshServer();
    LocalSshServer(const LocalSshServer&) = delete;
    LocalSshServer& operator=(const LocalSshServer&) = delete;

    // False where the server could not be started here; `why` then says
    // what was missing (root, a tool) or what failed.
    bool running() const { return pid_ > 0; }
    const std::string& why() const { return why_; }

    int port() const { return port_; }
    // user@127.0.0.1, the account the server lets in (the test's own).
    std::string Login() const;
    // ssh's options that reach this server and no other: no config file,
    // only the server's own identity and host key, no question asked.
    // For ssh and for sshfs alike.
    std::vector<std::string> SshOptions() const;

  private:
    bool Start();
    bool StartOnce(const std::string& runFolder);
    void Stop();

    std::string folder_;
    std::string user_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string why_;
};

}  // namespace korimba::testing
