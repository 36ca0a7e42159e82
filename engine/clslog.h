#pragma once

#include <exception>
#include <functional>
#include <string>

#include "dates.h"

namespace quillon {

// The program's append-only text log. Every line is opened, written with CR LF and closed again,
// so no handle is held between calls. A configured file that cannot be created falls back, line
// by line, to "Log.txt" in the program's folder (the installation folder here); so does a line
// the file cannot take (no rights, a full disk), and one that the fallback cannot take either
// goes to the system log. A symbolic link or anything but a plain file in the log's place is never
// written to (the fallback takes the line).
class clsLog {
 public:
  using Clock = std::function<DateTime()>;
  // Receives each system-log entry: its syslog priority (LOG_ERR, LOG_WARNING, LOG_INFO) and text.
  using EventSink = std::function<void(int priority, const std::string& text)>;

  explicit clsLog(std::string programFolder, Clock clock = systemNow);

  void FileName(const std::string& newValue);
  // The path every operation really uses: the stored one, or the fallback.
  std::string FileName() const;
  void Log(const std::string& text) const;
  void Reset() const;
  // Writes "date time : Error n, Source = s: description in tag" for the failure held by `error`.
  // A failure that is not one of the program's error kinds gets the fixed "invalid object" line.
  void LogError(const std::exception_ptr& error, const std::string& procedureName) const;
  void LogError(const std::exception& error, const std::string& procedureName) const;
  // Writes one entry to the system log (1 error, 2 warning, 4 information; others become 4).
  void LogEvent(const std::string& text, int eventType) const;
  // Where LogEvent's entries go; syslog unless replaced (tests record them).
  void setEventSink(EventSink sink);
  // Writes "date time : text", the form of the program's event lines: the separator is added
  // here, `text` is the text alone.
  void LogStamped(const std::string& text) const;
  std::string stamp() const;

 private:
  std::string resolve() const;
  std::string fallback() const;

  std::string programFolder_;
  std::string fileName_;
  Clock clock_;
  EventSink eventSink_;
};

}  // namespace quillon
