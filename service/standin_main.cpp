// standin: the local stand-in of the service, on 127.0.0.1.
//   standin --port PORT --data FOLDER [--port-file FILE] [--secret-file SECRET] [--samples]
// PORT 0 takes a free port; FILE then receives the port chosen. SECRET is a file that the
// starter keeps where only its user can read it; its first line is the secret that control
// requests must carry (without it, every control request is refused). With --samples, a data
// folder without guides first receives today's announced issues as sample packs with their
// guides. The stand-in ends on SIGTERM or SIGINT, and when the process that started it ends.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "service/http_server.h"
#include "service/sample_issues.h"
#include "service/service_routes.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: standin --port PORT --data FOLDER [--port-file FILE] "
               "[--secret-file SECRET] [--samples]\n");
  return 2;
}

bool WritePortFile(const std::string& file, std::uint16_t port) {
  const std::string temporary = file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!(out << port << '\n')) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

// The first line of `file`, without its line end; empty when there is none.
std::string ReadSecret(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1;
  std::string data, portFile, secretFile;
  bool samples = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--samples") {
      samples = true;
      continue;
    }
    if (i + 1 == argc) return Usage();
    const std::string value = argv[++i];
    if (option == "--port") {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (error != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535)
        return Usage();
    } else if (option == "--data") {
      data = value;
    } else if (option == "--port-file") {
      portFile = value;
    } else if (option == "--secret-file") {
      secretFile = value;
    } else {
      return Usage();
    }
  }
  if (port < 0 || data.empty()) return Usage();
  if (!std::filesystem::is_directory(data)) {
    std::fprintf(stderr, "standin: no such folder: %s\n", data.c_str());
    return 1;
  }
  const std::string secret = secretFile.empty() ? std::string() : ReadSecret(secretFile);
  if (!secretFile.empty() && secret.empty()) {
    std::fprintf(stderr, "standin: no secret in %s\n", secretFile.c_str());
    return 1;
  }

  // End with the starter; signals are taken by sigwait below, never by the server's threads.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  if (getppid() == 1) return 0;  // the starter is already gone

  try {
    kxw::service::HttpServer server(static_cast<std::uint16_t>(port));
    kxw::service::RegisterServiceRoutes(server, std::filesystem::absolute(data), secret);
    std::string error;
    if (samples && !kxw::service::WriteSampleIssues(
                       data, "http://127.0.0.1:" + std::to_string(server.port()), error)) {
      std::fprintf(stderr, "standin: no sample issues: %s\n", error.c_str());
      return 1;
    }
    if (samples) kxw::service::SeedSampleIssues(server, std::filesystem::absolute(data));
    if (!portFile.empty() && !WritePortFile(portFile, server.port())) {
      std::fprintf(stderr, "standin: cannot write %s\n", portFile.c_str());
      return 1;
    }
    std::printf("standin: serving %s on http://127.0.0.1:%u\n", data.c_str(), server.port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stops, &signal);
    server.Stop();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin: %s\n", error.what());
    return 1;
  }
  return 0;
}
