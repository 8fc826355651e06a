// The test line: a pseudo-terminal whose slave the port opens as a COM name
// through Portas.Cnf, and whose master the test reads and writes.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

class PtyLine {
 public:
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  void Write(const std::string& bytes);
  // Whatever the port sent, until `count` bytes have come or the time is up.
  std::string Read(std::size_t count, std::chrono::milliseconds limit);
  // The far end goes away, as when a USB adapter is pulled.
  void HangUp();
  // Bytes the far end wrote that the kernel still holds for the port side;
  // 0 once the port has taken them all in.
  int Unread() const;

 private:
  int master_ = -1;
  // Held open for the life of the line: a pseudo-terminal whose slave side
  // every process has closed reads as hung up.
  int slave_ = -1;
  std::string slavePath_;
};

// A fresh current folder for the test, removed afterwards; the port's COM
// names resolve through the Portas.Cnf written here.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  void MapPort(const std::string& name, const std::string& device);
  std::string FileText(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
  std::map<std::string, std::string> ports_;
};

// Serves synchronized calls on the main thread until `done` holds or the
// limit passes; returns whether it held.
bool ServeUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(5));

double ProcessCpuSeconds();
