// The message another program sends the running window program after changing the mouse.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/lock/InstanceMessage.h"

namespace qkal::platform {
namespace {

namespace fs = std::filesystem;

TEST(InstanceMessage, ReachesTheListeningWindowAndGivesUpWhenNoneRuns) {
  const fs::path dir = fs::temp_directory_path() / ("qkal-instance-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);

  EXPECT_EQ(instanceSocketFile(), (dir / "qkal-config.instance").string());
  EXPECT_FALSE(sendInstanceLine("RELOAD", 200));  // no window program

  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, instanceSocketFile().c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  std::string received;
  std::thread window([&] {
    const int client = ::accept(server, nullptr, nullptr);
    char buffer[64] = {};
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n > 0) received.assign(buffer, static_cast<size_t>(n));
    (void)::send(client, "OK\n", 3, MSG_NOSIGNAL);
    ::close(client);
  });
  EXPECT_TRUE(sendInstanceLine("RELOAD"));
  window.join();
  EXPECT_EQ(received, "RELOAD\n");
  ::close(server);

  if (old)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qkal::platform
