/*
 * Reaches the desktop clipboard through X11 code of its own, or through the wl-copy and wl-paste
 * programs when WAYLAND_DISPLAY is set and wl-copy is on PATH. Both public functions first reject
 * an empty type list and check for a display with RequireDisplay, then pick the path with
 * UseWayland. On the Wayland path each helper is located on PATH and started by Run through
 * posix_spawn, with pipes for input and output, and then waited for. A non-zero exit becomes a
 * ClipboardError carrying the helper's error output. Reading first lists the offered types, then
 * fetches the first requested type that is present.
 */
#include "Platform/App/Clipboard.h"

#include "Platform/App/X11Clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// environ is passed to posix_spawn so the helper inherits this process's environment, including
// the display variables.
extern char** environ;

namespace platform {

namespace {

// A file descriptor closed on scope exit.
class Fd {
public:
  // Owns one descriptor. -1 means none, so a failed open or pipe leaves an Fd whose Close does
  // nothing.
  explicit Fd(int Value = -1) : Value_(Value) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return Value_; }
  void Close() {
    if (Value_ >= 0) ::close(Value_);
    Value_ = -1;
  }

private:
  int Value_;
};

bool IsSet(const char* Name) {
  const char* Value = std::getenv(Name);
  // An empty value counts as unset.
  return Value && *Value;
}

// The full name of Program in a folder of PATH, or "".
std::string FindOnPath(const std::string& Program) {
  const char* Path = std::getenv("PATH");
  std::string Folders = Path ? Path : "";
  std::size_t Start = 0;
  // Uses <= so that an empty PATH, or one ending in ':', still yields a final empty folder, which
  // stands for the current directory; e.g. "/bin:" tries /bin/wl-copy, then ./wl-copy.
  while (Start <= Folders.size()) {
    std::size_t End = Folders.find(':', Start);
    if (End == std::string::npos) End = Folders.size();
    const std::string Folder = Folders.substr(Start, End - Start);
    const std::string Candidate = (Folder.empty() ? std::string(".") : Folder) + "/" + Program;
    struct stat Info {};
    // Only a regular file this process may execute counts, so a directory with the program's name
    // is skipped.
    if (::stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Candidate.c_str(), X_OK) == 0)
      return Candidate;
    Start = End + 1;
  }
  return {};
}

struct Helper {
  std::string Program;
  std::vector<std::string> Arguments;
};

// Wayland is used only when its helper exists; otherwise the X11 path is taken, which also works
// under Wayland when DISPLAY is set.
bool UseWayland() { return IsSet("WAYLAND_DISPLAY") && !FindOnPath("wl-copy").empty(); }

void RequireDisplay() {
  if (!IsSet("WAYLAND_DISPLAY") && !IsSet("DISPLAY"))
    throw ClipboardError("no desktop clipboard: neither WAYLAND_DISPLAY nor DISPLAY is set");
  // Reached with WAYLAND_DISPLAY set but no DISPLAY; without wl-copy no path is left.
  if (!IsSet("DISPLAY") && !UseWayland())
    throw ClipboardError("no clipboard helper: wl-clipboard (wl-copy, wl-paste) is not on PATH");
}

Helper WaylandHelper(const std::string& Program, std::vector<std::string> Arguments) {
  const std::string Found = FindOnPath(Program);
  if (Found.empty()) throw ClipboardError("no clipboard helper: " + Program + " is not on PATH");
  return Helper{Found, std::move(Arguments)};
}

bool WriteAll(int To, const std::uint8_t* Data, std::size_t Count) {
  while (Count > 0) {
    const ssize_t N = ::write(To, Data, Count);
    // An interrupted write is retried. A zero-byte or failed write returns false, e.g. when the
    // helper closed its input early.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Data += N;
    Count -= static_cast<std::size_t>(N);
  }
  return true;
}

std::string ReadAllFrom(int From) {
  std::string Text;
  char Buffer[4096];
  for (;;) {
    const ssize_t N = ::read(From, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    // Reads to end of file, so it returns only once every holder of the pipe's write end has
    // closed it.
    if (N <= 0) break;
    Text.append(Buffer, static_cast<std::size_t>(N));
  }
  return Text;
}

// Runs the helper with Input on its standard input (when Feed is set) and
// answers its standard output (when Collect is set). Its error output goes
// to an anonymous file rather than a pipe: a helper that stays behind to
// serve the clipboard keeps its descriptors open, and reading a pipe would
// wait for it.
std::string Run(const Helper& H, const std::vector<std::uint8_t>* Input, bool Collect) {
  // Pipes that are not needed stay at -1, and the Fd wrappers close whatever was opened on every
  // exit, including the throws below.
  int InPipe[2] = {-1, -1}, OutPipe[2] = {-1, -1};
  if (Input && ::pipe2(InPipe, O_CLOEXEC) != 0) throw ClipboardError(std::string("pipe: ") + std::strerror(errno));
  Fd InRead(InPipe[0]), InWrite(InPipe[1]);
  if (Collect && ::pipe2(OutPipe, O_CLOEXEC) != 0) throw ClipboardError(std::string("pipe: ") + std::strerror(errno));
  Fd OutRead(OutPipe[0]), OutWrite(OutPipe[1]);
  Fd Errors(::memfd_create("clipboard-helper-errors", MFD_CLOEXEC));
  Fd Null(::open("/dev/null", O_RDWR | O_CLOEXEC));

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // dup2 in the spawned process sets the child's standard streams; the originals carry O_CLOEXEC,
  // so only descriptors 0, 1 and 2 reach the helper.
  posix_spawn_file_actions_adddup2(&Actions, Input ? InRead.Get() : Null.Get(), 0);
  posix_spawn_file_actions_adddup2(&Actions, Collect ? OutWrite.Get() : Null.Get(), 1);
  // If memfd_create failed, Errors is -1 and standard error goes to /dev/null, so no helper
  // message can be shown.
  posix_spawn_file_actions_adddup2(&Actions, Errors.Get() >= 0 ? Errors.Get() : Null.Get(), 2);
  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(H.Program.c_str()));
  for (const std::string& A : H.Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Child = -1;
  const int Spawned = ::posix_spawn(&Child, H.Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Spawned != 0) throw ClipboardError("cannot run " + H.Program + ": " + std::strerror(Spawned));
  // The parent closes its copies of the child's ends. Otherwise the helper would never see end of
  // file on its input, and ReadAllFrom would never see it on the output.
  InRead.Close();
  OutWrite.Close();

  // A helper that ends early must not end us with SIGPIPE.
  struct sigaction Ignore {
  }, Previous{};
  Ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &Ignore, &Previous);
  // Fed stays true when there is no input; a failed write makes the run fail below even if the
  // helper exits with 0.
  bool Fed = true;
  if (Input) {
    Fed = WriteAll(InWrite.Get(), Input->data(), Input->size());
    InWrite.Close();
  }
  std::string Output = Collect ? ReadAllFrom(OutRead.Get()) : std::string();
  ::sigaction(SIGPIPE, &Previous, nullptr);

  int Status = 0;
  // waitpid is retried after EINTR, so the child is always reaped.
  while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || !Fed) {
    std::string Message;
    // The child wrote Errors through descriptor 2, which moved the shared file offset, so it is
    // rewound before reading.
    if (Errors.Get() >= 0 && ::lseek(Errors.Get(), 0, SEEK_SET) == 0) Message = ReadAllFrom(Errors.Get());
    while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r')) Message.pop_back();
    throw ClipboardError(H.Program + " failed" + (Message.empty() ? std::string() : ": " + Message));
  }
  return Output;
}

// Splits on newlines and skips empty lines; e.g. "text/plain\n\nimage/png\n" gives two entries.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    if (End > Start) Result.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Result;
}

}  // namespace

void SetClipboardData(const std::vector<std::string>& Types, const std::vector<std::uint8_t>& Data) {
  if (Types.empty()) throw ClipboardError("no clipboard type given");
  RequireDisplay();
  // The X11 path offers every name in Types.
  if (!UseWayland()) return OwnX11Clipboard(Types, Data);
  // wl-copy offers one type per process, and a second process would take the
  // selection from the first: the MIME type only.
  Run(WaylandHelper("wl-copy", {"--type", Types.front()}), &Data, false);
}

std::vector<std::uint8_t> GetClipboardData(const std::vector<std::string>& Types) {
  if (Types.empty()) throw ClipboardError("no clipboard type given");
  RequireDisplay();
  if (!UseWayland()) return ReadX11Clipboard(Types);
  // Types are tried in the caller's order and the first one wl-paste lists is read; --no-newline
  // leaves the bytes as stored.
  const std::vector<std::string> Offered = Lines(Run(WaylandHelper("wl-paste", {"--list-types"}), nullptr, true));
  for (const std::string& Type : Types) {
    if (std::find(Offered.begin(), Offered.end(), Type) == Offered.end()) continue;
    const std::string Bytes = Run(WaylandHelper("wl-paste", {"--no-newline", "--type", Type}), nullptr, true);
    return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end());
  }
  std::string Names;
  // E.g. Types {"image/png", "text/plain"} gives "the clipboard holds no image/png or text/plain".
  for (const std::string& T : Types) Names += (Names.empty() ? "" : " or ") + T;
  throw ClipboardError("the clipboard holds no " + Names);
}

}  // namespace platform
