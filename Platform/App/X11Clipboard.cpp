#include "Platform/App/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "Platform/App/Clipboard.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for the owner's next answer, and how long the owner
// keeps an incremental transfer whose reader has stopped taking pieces.
constexpr int AnswerTimeoutMs = 5000;
constexpr auto StalledTransfer = std::chrono::seconds(10);
// A reader takes no more than this from a clipboard owner.
constexpr std::size_t MostBytesRead = std::size_t{256} << 20;

std::string DisplayName() {
  const char* Name = std::getenv("DISPLAY");
  return Name ? Name : "";
}

Atom Intern(Display* D, const char* Name) { return XInternAtom(D, Name, False); }

// Waits up to TimeoutMs for an event that Match accepts; events it does not
// accept are dropped. Out gets the event.
bool WaitForEvent(Display* D, const std::function<bool(const XEvent&)>& Match, XEvent& Out, int TimeoutMs) {
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    while (XPending(D) > 0) {
      XNextEvent(D, &Out);
      if (Match(Out)) return true;
    }
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (Left <= 0) return false;
    pollfd Wait{ConnectionNumber(D), POLLIN, 0};
    if (::poll(&Wait, 1, static_cast<int>(Left)) < 0 && errno != EINTR) return false;
  }
}

// ---- the owner process ----

// Everything the owner reports goes through one pipe: "ok", or an error text.
// It is closed after the report, so the waiting parent sees its end.
int StatusFd = -1;

void Report(const std::string& Text) {
  if (StatusFd < 0) return;
  const char* P = Text.data();
  std::size_t Left = Text.size();
  while (Left > 0) {
    const ssize_t N = ::write(StatusFd, P, Left);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    P += N;
    Left -= static_cast<std::size_t>(N);
  }
  ::close(StatusFd);
  StatusFd = -1;
}

// The owner never returns into the program it was forked from: no atexit
// handlers, no static destructors, no buffered output of the parent.
[[noreturn]] void Quit(int Code) { ::_exit(Code); }

int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int DisplayClosed(Display*) { Quit(0); }

// A piece-by-piece transfer to one reader: the property holds the next piece
// until the reader deletes it.
struct Transfer {
  Window Requestor;
  Atom Property;
  Atom Type;
  std::size_t Offset;
  Clock::time_point LastActivity;
};

class Owner {
public:
  Owner(Display* D, const std::vector<std::string>& Targets, const std::vector<std::uint8_t>& Data)
      : D_(D), Data_(Data) {
    Clipboard_ = Intern(D, "CLIPBOARD");
    TargetsAtom_ = Intern(D, "TARGETS");
    Timestamp_ = Intern(D, "TIMESTAMP");
    Multiple_ = Intern(D, "MULTIPLE");
    Incr_ = Intern(D, "INCR");
    AtomPair_ = Intern(D, "ATOM_PAIR");
    for (const std::string& T : Targets) DataTargets_.push_back(Intern(D, T.c_str()));
    // A piece must fit into one request; stay well below the server's limit.
    const long MaxRequestBytes = XMaxRequestSize(D) * 4;
    Piece_ = static_cast<std::size_t>(std::clamp(MaxRequestBytes - 1024, 4096L, 256L * 1024));
    Window_ = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(D, Window_, PropertyChangeMask);
  }

  // Takes the selection with a real server time (a zero-length append to our
  // own window's property answers one); false when another client holds it
  // after all.
  bool Acquire() {
    const Atom Stamp = Intern(D_, "LUMORA_CLIPBOARD_TIME");
    XChangeProperty(D_, Window_, Stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent E;
    if (!WaitForEvent(
            D_, [&](const XEvent& Ev) { return Ev.type == PropertyNotify && Ev.xproperty.window == Window_; }, E,
            AnswerTimeoutMs))
      return false;
    Acquired_ = E.xproperty.time;
    XSetSelectionOwner(D_, Clipboard_, Window_, Acquired_);
    return XGetSelectionOwner(D_, Clipboard_) == Window_;
  }

  // Answers requests until the selection is taken by someone else and the
  // transfers under way have ended.
  [[noreturn]] void Serve() {
    for (;;) {
      while (XPending(D_) > 0) {
        XEvent E;
        XNextEvent(D_, &E);
        Handle(E);
      }
      const Clock::time_point Now = Clock::now();
      std::erase_if(Transfers_, [&](const Transfer& T) { return Now - T.LastActivity > StalledTransfer; });
      if (!Owning_ && Transfers_.empty()) Quit(0);
      XFlush(D_);
      // Idle, the owner sleeps until the server speaks; with transfers under
      // way it wakes once a second to drop stalled ones.
      pollfd Wait{ConnectionNumber(D_), POLLIN, 0};
      ::poll(&Wait, 1, Transfers_.empty() ? -1 : 1000);
    }
  }

private:
  void Handle(const XEvent& E) {
    if (E.type == SelectionClear && E.xselectionclear.selection == Clipboard_) {
      Owning_ = false;
    } else if (E.type == SelectionRequest) {
      Answer(E.xselectionrequest);
    } else if (E.type == PropertyNotify && E.xproperty.state == PropertyDelete) {
      Continue(E.xproperty.window, E.xproperty.atom);
    }
  }

  bool IsDataTarget(Atom Target) const {
    return std::find(DataTargets_.begin(), DataTargets_.end(), Target) != DataTargets_.end();
  }

  // Puts Target's value into Property of Requestor; false when Target is not
  // offered (or needs increments where they cannot be used).
  bool Convert(Window Requestor, Atom Target, Atom Property, bool IncrementsAllowed) {
    if (Target == TargetsAtom_) {
      std::vector<Atom> List{TargetsAtom_, Timestamp_, Multiple_};
      List.insert(List.end(), DataTargets_.begin(), DataTargets_.end());
      XChangeProperty(D_, Requestor, Property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(List.data()), static_cast<int>(List.size()));
      return true;
    }
    if (Target == Timestamp_) {
      const long Value = static_cast<long>(Acquired_);
      XChangeProperty(D_, Requestor, Property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&Value), 1);
      return true;
    }
    if (!IsDataTarget(Target)) return false;
    if (Data_.size() <= Piece_) {
      XChangeProperty(D_, Requestor, Property, Target, 8, PropModeReplace, Data_.data(),
                      static_cast<int>(Data_.size()));
      return true;
    }
    if (!IncrementsAllowed) return false;
    // Too large for one request: announce the size, then hand out a piece
    // each time the reader deletes the property, ending with an empty one.
    XSelectInput(D_, Requestor, PropertyChangeMask);
    const long Size = static_cast<long>(std::min<std::size_t>(Data_.size(), 0x7FFFFFFF));
    XChangeProperty(D_, Requestor, Property, Incr_, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&Size),
                    1);
    std::erase_if(Transfers_, [&](const Transfer& T) { return T.Requestor == Requestor && T.Property == Property; });
    Transfers_.push_back({Requestor, Property, Target, 0, Clock::now()});
    return true;
  }

  void Answer(const XSelectionRequestEvent& R) {
    XSelectionEvent Reply{};
    Reply.type = SelectionNotify;
    Reply.display = R.display;
    Reply.requestor = R.requestor;
    Reply.selection = R.selection;
    Reply.target = R.target;
    Reply.time = R.time;
    Reply.property = None;
    // Readers from before the old convention name no property: use the target.
    const Atom Property = R.property != None ? R.property : R.target;
    const bool Ours = Owning_ && R.selection == Clipboard_ && (R.time == CurrentTime || R.time >= Acquired_);
    if (Ours && R.target == Multiple_) {
      if (R.property != None && ConvertMultiple(R.requestor, R.property)) Reply.property = R.property;
    } else if (Ours && Convert(R.requestor, R.target, Property, true)) {
      Reply.property = Property;
    }
    XSendEvent(D_, R.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&Reply));
    XFlush(D_);
  }

  // MULTIPLE: the property lists (target, property) pairs; a pair that cannot
  // be converted gets None as its property.
  bool ConvertMultiple(Window Requestor, Atom Property) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Raw = nullptr;
    if (XGetWindowProperty(D_, Requestor, Property, 0, 1024, False, AnyPropertyType, &Type, &Format, &Count, &After,
                           &Raw) != Success)
      return false;
    std::unique_ptr<unsigned char, int (*)(void*)> Owned(Raw, XFree);
    if (Format != 32 || Count % 2 != 0) return false;
    std::vector<Atom> Pairs(reinterpret_cast<Atom*>(Raw), reinterpret_cast<Atom*>(Raw) + Count);
    for (std::size_t I = 0; I < Pairs.size(); I += 2)
      if (Pairs[I + 1] == None || Pairs[I] == Multiple_ || !Convert(Requestor, Pairs[I], Pairs[I + 1], false))
        Pairs[I + 1] = None;
    XChangeProperty(D_, Requestor, Property, Type == None ? AtomPair_ : Type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Pairs.data()), static_cast<int>(Pairs.size()));
    return true;
  }

  // The reader deleted a property: the next piece of that transfer, if any.
  void Continue(Window Requestor, Atom Property) {
    const auto It = std::find_if(Transfers_.begin(), Transfers_.end(),
                                 [&](const Transfer& T) { return T.Requestor == Requestor && T.Property == Property; });
    if (It == Transfers_.end()) return;
    const std::size_t Count = std::min(Piece_, Data_.size() - It->Offset);
    XChangeProperty(D_, Requestor, Property, It->Type, 8, PropModeReplace, Data_.data() + It->Offset,
                    static_cast<int>(Count));
    It->Offset += Count;
    It->LastActivity = Clock::now();
    if (Count == 0) {
      Transfers_.erase(It);
      const bool StillUsed = std::any_of(Transfers_.begin(), Transfers_.end(),
                                         [&](const Transfer& T) { return T.Requestor == Requestor; });
      if (!StillUsed) XSelectInput(D_, Requestor, NoEventMask);
    }
    XFlush(D_);
  }

  Display* D_;
  const std::vector<std::uint8_t>& Data_;
  Atom Clipboard_, TargetsAtom_, Timestamp_, Multiple_, Incr_, AtomPair_;
  std::vector<Atom> DataTargets_;
  std::size_t Piece_ = 4096;
  Window Window_ = None;
  Time Acquired_ = CurrentTime;
  bool Owning_ = true;
  std::vector<Transfer> Transfers_;
};

// The owner process: a clean slate of descriptors and signals, its own
// display connection, then serving until the selection is lost.
[[noreturn]] void RunOwner(int StatusPipe, const std::vector<std::string>& Targets,
                           const std::vector<std::uint8_t>& Data) {
  // Keep only the status pipe: a descriptor of the parent's (a pipe someone
  // reads the parent's output from, say) must not stay open for as long as
  // the clipboard is held.
  if (StatusPipe != 3) {
    if (::dup2(StatusPipe, 3) < 0) Quit(1);
  }
  StatusFd = 3;
  ::close_range(4, ~0U, 0);
  const int Null = ::open("/dev/null", O_RDWR);
  for (int Fd = 0; Fd <= 2; ++Fd)
    if (Null >= 0 && Null != Fd) ::dup2(Null, Fd);
  if (Null > 2) ::close(Null);
  if (::chdir("/") != 0) {
  }
  // The parent's signal handlers belong to the parent's state.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  for (int Signal = 1; Signal < NSIG; ++Signal) ::sigaction(Signal, &Default, nullptr);
  struct sigaction Ignore {};
  Ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &Ignore, nullptr);  // a lost connection ends us through Xlib
  sigset_t None_;
  sigemptyset(&None_);
  ::sigprocmask(SIG_SETMASK, &None_, nullptr);
  // A server that never answers must not leave us (and the parent) waiting.
  ::alarm(10);

  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    Report("cannot open the X display \"" + DisplayName() + "\"");
    Quit(1);
  }
  XSetIOErrorHandler(DisplayClosed);
  // A reader's window may vanish in the middle of an answer.
  XSetErrorHandler(IgnoreXError);
  Owner Serving(D, Targets, Data);
  if (!Serving.Acquire()) {
    Report("could not take the X clipboard selection");
    Quit(1);
  }
  ::alarm(0);
  Report("ok");
  Serving.Serve();
}

// ---- reading ----

class DisplayConnection {
public:
  DisplayConnection() : D_(XOpenDisplay(nullptr)) {
    if (!D_) throw ClipboardError("cannot open the X display \"" + DisplayName() + "\"");
    Previous_ = XSetErrorHandler(IgnoreXError);
  }
  ~DisplayConnection() {
    XCloseDisplay(D_);
    XSetErrorHandler(Previous_);
  }
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;
  Display* Get() const { return D_; }

private:
  Display* D_;
  int (*Previous_)(Display*, XErrorEvent*) = nullptr;
};

struct PropertyValue {
  Atom Type = None;
  int Format = 0;
  std::vector<std::uint8_t> Bytes;  // items of Format bits, as Xlib hands them out (32 bits: longs)
  std::size_t Items = 0;
};

// Reads and deletes Property of W.
PropertyValue TakeProperty(Display* D, Window W, Atom Property) {
  PropertyValue Value;
  long Offset = 0;
  for (;;) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Raw = nullptr;
    if (XGetWindowProperty(D, W, Property, Offset, 1L << 20, False, AnyPropertyType, &Type, &Format, &Count, &After,
                           &Raw) != Success)
      throw ClipboardError("the clipboard's answer could not be read");
    std::unique_ptr<unsigned char, int (*)(void*)> Owned(Raw, XFree);
    Value.Type = Type;
    Value.Format = Format;
    const std::size_t ItemBytes = Format == 32 ? sizeof(long) : Format == 16 ? sizeof(short) : 1;
    if (Raw) Value.Bytes.insert(Value.Bytes.end(), Raw, Raw + Count * ItemBytes);
    Value.Items += Count;
    if (Value.Bytes.size() > MostBytesRead) throw ClipboardError("the clipboard holds more than 256 MiB");
    if (After == 0 || Count == 0) break;
    Offset += static_cast<long>(Count * static_cast<unsigned long>(Format) / 32);
  }
  XDeleteProperty(D, W, Property);
  XFlush(D);
  return Value;
}

class Reader {
public:
  Reader() : D_(Connection_.Get()) {
    Clipboard_ = Intern(D_, "CLIPBOARD");
    Property_ = Intern(D_, "LUMORA_CLIPBOARD_DATA");
    Incr_ = Intern(D_, "INCR");
    Window_ = XCreateSimpleWindow(D_, DefaultRootWindow(D_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(D_, Window_, PropertyChangeMask);
  }

  bool HasOwner() { return XGetSelectionOwner(D_, Clipboard_) != None; }

  // Target's data, or false when the owner refuses it.
  bool Fetch(Atom Target, std::vector<std::uint8_t>& Out, Atom& Type) {
    XDeleteProperty(D_, Window_, Property_);
    XConvertSelection(D_, Clipboard_, Target, Property_, Window_, CurrentTime);
    XFlush(D_);
    XEvent E;
    if (!WaitForEvent(
            D_,
            [&](const XEvent& Ev) {
              return Ev.type == SelectionNotify && Ev.xselection.requestor == Window_ && Ev.xselection.target == Target;
            },
            E, AnswerTimeoutMs))
      throw ClipboardError("the clipboard's owner did not answer");
    const Atom Answered = E.xselection.property;
    if (Answered == None) return false;
    PropertyValue Value = TakeProperty(D_, Window_, Answered);
    Type = Value.Type;
    if (Value.Type != Incr_) {
      Out = std::move(Value.Bytes);
      return true;
    }
    // In increments: each new value of the property is the next piece, an
    // empty one ends the data.
    Out.clear();
    for (;;) {
      if (!WaitForEvent(
              D_,
              [&](const XEvent& Ev) {
                return Ev.type == PropertyNotify && Ev.xproperty.window == Window_ && Ev.xproperty.atom == Answered &&
                       Ev.xproperty.state == PropertyNewValue;
              },
              E, AnswerTimeoutMs))
        throw ClipboardError("the clipboard's owner stopped in the middle of its data");
      PropertyValue Piece = TakeProperty(D_, Window_, Answered);
      if (Piece.Bytes.empty()) break;
      Type = Piece.Type;
      Out.insert(Out.end(), Piece.Bytes.begin(), Piece.Bytes.end());
      if (Out.size() > MostBytesRead) throw ClipboardError("the clipboard holds more than 256 MiB");
    }
    return true;
  }

  // The owner's TARGETS list; empty when it does not answer with one.
  std::vector<Atom> OfferedTargets() {
    std::vector<std::uint8_t> Bytes;
    Atom Type = None;
    if (!Fetch(Intern(D_, "TARGETS"), Bytes, Type) || Type != XA_ATOM) return {};
    std::vector<Atom> List(Bytes.size() / sizeof(long));
    for (std::size_t I = 0; I < List.size(); ++I) {
      long Item = 0;
      std::memcpy(&Item, Bytes.data() + I * sizeof(long), sizeof(long));
      List[I] = static_cast<Atom>(Item);
    }
    return List;
  }

  Display* D() const { return D_; }

private:
  DisplayConnection Connection_;
  Display* D_;
  Atom Clipboard_, Property_, Incr_;
  Window Window_;
};

}  // namespace

void OwnX11Clipboard(const std::vector<std::string>& Targets, const std::vector<std::uint8_t>& Data) {
  int Pipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0) throw ClipboardError(std::string("pipe: ") + std::strerror(errno));
  // Twice forked: the owner is nobody's child of ours, so it never stays
  // behind as a zombie of this process, and its session is its own (closing
  // the terminal does not end the clipboard).
  const pid_t First = ::fork();
  if (First < 0) {
    const int Error = errno;
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    throw ClipboardError(std::string("fork: ") + std::strerror(Error));
  }
  if (First == 0) {
    ::close(Pipe[0]);
    ::setsid();
    const pid_t Second = ::fork();
    if (Second == 0) RunOwner(Pipe[1], Targets, Data);
    if (Second < 0) {
      StatusFd = Pipe[1];
      Report(std::string("fork: ") + std::strerror(errno));
    }
    Quit(0);
  }
  ::close(Pipe[1]);
  while (::waitpid(First, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::string Answer;
  char Buffer[512];
  for (;;) {
    const ssize_t N = ::read(Pipe[0], Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Answer.append(Buffer, static_cast<std::size_t>(N));
  }
  ::close(Pipe[0]);
  if (Answer != "ok")
    throw ClipboardError(Answer.empty() ? std::string("the clipboard owner process ended before it owned the clipboard")
                                        : Answer);
}

std::vector<std::uint8_t> ReadX11Clipboard(const std::vector<std::string>& Targets) {
  Reader R;
  if (!R.HasOwner()) throw ClipboardError("the clipboard is empty");
  std::vector<Atom> Wanted;
  for (const std::string& T : Targets) Wanted.push_back(Intern(R.D(), T.c_str()));
  // Ask for what is offered first; an owner without a TARGETS list is asked
  // for each name in turn.
  const std::vector<Atom> Offered = R.OfferedTargets();
  std::vector<std::uint8_t> Data;
  Atom Type = None;
  for (const Atom Target : Wanted) {
    if (!Offered.empty() && std::find(Offered.begin(), Offered.end(), Target) == Offered.end()) continue;
    if (R.Fetch(Target, Data, Type)) return Data;
  }
  std::string Names;
  for (const std::string& T : Targets) Names += (Names.empty() ? "" : " or ") + T;
  throw ClipboardError("the clipboard holds no " + Names);
}

}  // namespace platform
