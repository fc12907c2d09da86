/*
 * Shows colour and file dialogs by running a dialog program as a child process and reading its
 * standard output. ChooseColor and ChooseFile build the argument list, and Run does the rest: it
 * finds the program on PATH, checks for a display, forks with a pipe on the child's stdout, reads
 * through ReadAll while watching for a stop, and maps the exit code to an answer.
 * CurrentDialogHost hands out the host installed with SetDialogHost, else a static
 * ProgramDialogHost.
 */
#include "platform/dialogs/desktop_dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/system/stop_signals.h"

namespace platform {
namespace {

// Not owned here; SetDialogHost(nullptr) returns to the desktop host.
DialogHost* g_installed_host = nullptr;

// zenity's own exit codes.
constexpr int kProgramAccepted = 0;
constexpr int kProgramCancelled = 1;

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x11 && *x11) || (wayland && *wayland);
}

// The text up to its line end.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One file-filter argument: "name | pattern pattern". The program splits at '|' and at
// blanks, so a '|' inside the description becomes '/' and ';' between patterns a blank.
std::string FilterArgument(const FileFilter& filter) {
  std::string description = filter.description;
  for (char& c : description) {
    if (c == '|') c = '/';
  }
  std::string patterns = filter.patterns;
  for (char& c : patterns) {
    if (c == ';' || c == '|') c = ' ';
  }
  // Example: {"A|B", "*.a;*.b"} gives "--file-filter=A/B | *.a *.b".
  return "--file-filter=" + description + " | " + patterns;
}

// Reads everything from fd until its end. A stop asked from outside ends the child, which
// ends its output.
void ReadAll(int fd, pid_t child, std::string& out) {
  char buffer[4096];
  bool ended = false;
  for (;;) {
    // SIGTERM is sent at most once; reading goes on until the child's output ends.
    if (!ended && StopRequested()) {
      kill(child, SIGTERM);
      ended = true;
    }
    pollfd waiting{fd, POLLIN, 0};
    // The 100 ms timeout means a stop is noticed within about a tenth of a second.
    const int ready = poll(&waiting, 1, 100);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;  // nothing yet: look at the stop again
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  // Retried across signals; the result is -1 when waitpid fails or the child did not exit
  // normally, such as when it was killed.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

DialogHost& CurrentDialogHost() {
  // Built on first call and kept for the life of the program.
  static ProgramDialogHost desktop;
  return g_installed_host ? *g_installed_host : desktop;
}

void SetDialogHost(DialogHost* host) { g_installed_host = host; }

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  // A name with a '/' is checked as it stands, with no PATH search.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty PATH entry means the current folder. Because the loop runs while start <= size, a
    // trailing ':' also yields one: "/bin:" tries "/bin/x", then "./x".
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

bool ParseDialogColor(const std::string& text, uint32_t& rgb) {
  const std::string line = FirstLine(text);
  unsigned r = 0, g = 0, b = 0;
  int used = 0;
  // Only exactly seven characters: "#12ab9f" gives 0x12ab9f.
  if (line.size() == 7 && line[0] == '#') {
    for (size_t i = 1; i < 7; ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
    }
    rgb = static_cast<uint32_t>(std::strtoul(line.c_str() + 1, nullptr, 16));
    return true;
  }
  double alpha = 0.0;
  // %n records how many characters were used; comparing it with the line length rejects trailing
  // text. The alpha value is read but dropped: "rgba(255,0,10,0.5)" gives 0xff000a.
  const bool parsed = std::sscanf(line.c_str(), "rgb(%3u,%3u,%3u)%n", &r, &g, &b, &used) == 3 ||
                      std::sscanf(line.c_str(), "rgba(%3u,%3u,%3u,%lf)%n", &r, &g, &b, &alpha, &used) == 4;
  if (!parsed || used == 0 || static_cast<size_t>(used) != line.size() || r > 255 || g > 255 || b > 255) return false;
  rgb = (r << 16) | (g << 8) | b;
  return true;
}

DialogAnswer ProgramDialogHost::ChooseColor(const ColorRequest& request, uint32_t& rgb, std::string& why) {
  char initial[16];
  // Masked to 24 bits, so the argument is always '#' and six hex digits.
  std::snprintf(initial, sizeof(initial), "#%06x", request.rgb & 0xffffffu);
  std::string out;
  const DialogAnswer answer =
      Run({"--color-selection", "--title=" + request.title, std::string("--color=") + initial}, out, why);
  if (answer != DialogAnswer::kAccepted) return answer;
  if (!ParseDialogColor(out, rgb)) {
    why = "unreadable colour from " + program_;
    return DialogAnswer::kFailed;
  }
  return answer;
}

DialogAnswer ProgramDialogHost::ChooseFile(const FileRequest& request, std::string& path, std::string& why) {
  std::vector<std::string> arguments{"--file-selection", "--title=" + request.title};
  if (request.save) arguments.emplace_back("--save");
  if (!request.folder.empty()) {
    // Joined with one slash: "/tmp" and "x.txt" give "/tmp/x.txt". A name without a folder is not
    // passed.
    arguments.push_back("--filename=" + request.folder + (request.folder.back() == '/' ? "" : "/") + request.name);
  }
  for (const FileFilter& filter : request.filters) arguments.push_back(FilterArgument(filter));
  std::string out;
  const DialogAnswer answer = Run(arguments, out, why);
  if (answer != DialogAnswer::kAccepted) return answer;
  // Only the first line of the output is the path.
  path = FirstLine(out);
  if (path.empty()) {
    why = program_ + " chose no file";
    return DialogAnswer::kFailed;
  }
  return answer;
}

DialogAnswer ProgramDialogHost::Run(const std::vector<std::string>& arguments, std::string& out, std::string& why) {
  const std::string program = FindProgram(program_);
  if (program.empty()) {
    why = program_ + " is not installed";
    return DialogAnswer::kFailed;
  }
  if (!HasDisplay()) {
    why = "no display";
    return DialogAnswer::kFailed;
  }
  // Everything the child needs is made before the fork: it only redirects and executes.
  std::vector<char*> argv;
  // These pointers reach into program and arguments, which live until Run returns; execv needs
  // non-const char pointers.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2];
  // Both ends are close-on-exec; dup2 onto stdout clears that flag on the copy, so only stdout
  // reaches the program.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    why = "no pipe for " + program_;
    return DialogAnswer::kFailed;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDERR_FILENO);  // the toolkit's warnings are not the engine's log
    }
    execv(program.c_str(), argv.data());
    // Exit code 127 when exec fails, which Run then reports as a failure.
    _exit(127);
  }
  // The parent must drop its write end, or ReadAll would never see the end of output.
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    why = "could not start " + program_;
    return DialogAnswer::kFailed;
  }
  ReadAll(pipe_fds[0], child, out);
  close(pipe_fds[0]);
  const int code = WaitFor(child);
  // Checked first, so a child ended by a stop reads as a cancellation, not a failure.
  if (StopRequested()) return DialogAnswer::kCancelled;  // the program is ending
  if (code == kProgramAccepted) return DialogAnswer::kAccepted;
  if (code == kProgramCancelled) return DialogAnswer::kCancelled;
  why = program_ + " failed (exit code " + std::to_string(code) + ")";
  return DialogAnswer::kFailed;
}

}  // namespace platform
