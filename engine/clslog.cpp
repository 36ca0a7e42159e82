#include "clslog.h"

#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "quillonerror.h"

namespace quillon {

namespace {

void systemLog(int priority, const std::string& text) {
  openlog("QUILLON2007", LOG_PID, LOG_USER);
  syslog(priority, "%s", text.c_str());
  closelog();
}

}  // namespace

clsLog::clsLog(std::string programFolder, Clock clock)
    : programFolder_(std::move(programFolder)), clock_(std::move(clock)), eventSink_(systemLog) {
  fileName_ = fallback();
}

void clsLog::setEventSink(EventSink sink) {
  if (sink) {
    eventSink_ = std::move(sink);
  } else {
    eventSink_ = systemLog;
  }
}

void clsLog::FileName(const std::string& newValue) { fileName_ = newValue; }

std::string clsLog::FileName() const { return resolve(); }

std::string clsLog::fallback() const {
  if (!programFolder_.empty() && programFolder_.back() == '/') return programFolder_ + "Log.txt";
  return programFolder_ + "/Log.txt";
}

namespace {

// The log file opened for appending, created owner-only when missing. A symbolic link is not
// followed (a link planted in its place would send the lines to a file of someone's choosing), and
// anything but a plain file (a FIFO, a device) is not written to. -1 when it cannot be had.
int openLogFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool appendLine(const std::string& path, const std::string& text) {
  const int fd = openLogFile(path);
  if (fd < 0) return false;
  const std::string line = text + "\r\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == line.size();
}

}  // namespace

std::string clsLog::resolve() const {
  if (fileName_.empty()) return fallback();
  struct stat st {};
  if (::lstat(fileName_.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? fileName_ : fallback();
  const int fd = openLogFile(fileName_);
  if (fd < 0) return fallback();
  ::close(fd);
  return fileName_;
}

void clsLog::Log(const std::string& text) const {
  const std::string path = resolve();
  if (appendLine(path, text)) return;
  // A file that exists but takes no line (no rights, a full disk): the line goes to the
  // fallback file, and when that fails too, to the system log, so that no failure goes unsaid.
  const std::string other = fallback();
  if (other != path && appendLine(other, text)) return;
  LogEvent(text, 2);
}

void clsLog::Reset() const {
  std::error_code ec;
  std::filesystem::remove(resolve(), ec);
}

std::string clsLog::stamp() const { return formatDateTime(clock_()); }

void clsLog::LogStamped(const std::string& text) const { Log(stamp() + " : " + text); }

void clsLog::LogError(const std::exception& error, const std::string& procedureName) const {
  std::string message;
  if (const auto* q = dynamic_cast<const QuillonError*>(&error)) {
    message = "Error " + std::to_string(q->number()) + ", Source = " + q->source() + ": " +
              q->description();
  } else if (const auto* s = dynamic_cast<const SQLite::Exception*>(&error)) {
    message =
        "Error " + std::to_string(s->getExtendedErrorCode()) + ", Source = SQLite: " + s->what();
  } else {
    message =
        "Error " + std::to_string(errnum::InvalidCall) + ", Source = QUILLON2007: " + error.what();
  }
  if (!procedureName.empty()) message += " in " + procedureName;
  LogStamped(message);
}

void clsLog::LogError(const std::exception_ptr& error, const std::string& procedureName) const {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    LogError(e, procedureName);
    return;
  } catch (...) {
  }
  LogStamped("Attempt to LogError Failed because invalid object type was passed to logging class");
}

void clsLog::LogEvent(const std::string& text, int eventType) const {
  int priority = LOG_INFO;
  if (eventType == 1) priority = LOG_ERR;
  if (eventType == 2) priority = LOG_WARNING;
  eventSink_(priority, text);
}

}  // namespace quillon
