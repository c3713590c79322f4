// Where a replacement file lands when the path changes under it, names a
// descriptor, names a file the run reads, or ends in "/".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system/replacement_file.h"
#include "engine/platform/system/write_target.h"
#include "tests/engine/platform/system/replacement_writes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using PlatformTest::WriteError;

// The names a folder holds.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// The writer writes pub/nd/out.bin a few hundred times (for a few seconds at
// most) while the folder nd is swapped with a link to another folder, over
// and over. Every write lands whole in the folder it walked to, and nothing
// is left behind: the temporary file is made, renamed and removed where the
// walk checked. Done by a thread of the writer's user (the link is the
// writer's own and may be followed), and, as root, by another user, in a
// folder that everybody may write to: the link is refused, and nothing lands
// in the writer's private folder.
TEST(WriteTarget, AFolderSwappedWithALinkMeanwhileTakesNoWriteElsewhere) {
  TestSupport::TTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string pub = dir.File("pub"), nd = pub + "/nd", ndl = pub + "/ndl", target = pub + "/nd/out.bin";
  const std::string elsewhere = dir.File("elsewhere");
  fs::create_directories(nd);
  fs::create_directory(elsewhere);
  fs::create_symlink(elsewhere, ndl);
  if (::renameat2(AT_FDCWD, nd.c_str(), AT_FDCWD, ndl.c_str(), RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "the file system swaps no names: " << std::strerror(errno);
  const auto writes = [&](const char* who, const std::string& refusal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int written = 0, refused = 0;
    for (int i = 0; i < 300 && std::chrono::steady_clock::now() < deadline; ++i) {
      const std::string content = std::string(1000 + i, 'a' + i % 26);
      const std::string error = WriteError(target, content);
      if (error.empty()) {
        ++written;
      } else {
        ++refused;
        EXPECT_EQ(error, refusal) << who << ", write " << i;
        if (error != refusal) break;
      }
    }
    std::printf("%s: %d written, %d refused\n", who, written, refused);
  };
  // Whatever holds out.bin, it is one write's whole, and no folder holds
  // more.
  const auto whole = [](const std::string& folder) {
    for (const std::string& name : Names(folder)) {
      EXPECT_EQ(name, "out.bin") << folder;
      std::FILE* f = std::fopen((folder + "/" + name).c_str(), "rb");
      ASSERT_NE(f, nullptr);
      std::string bytes(5000, '\0');
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
      std::fclose(f);
      EXPECT_EQ(bytes, std::string(bytes.size(), bytes.empty() ? 'a' : bytes[0])) << folder;
    }
  };

  {
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop) ::renameat2(AT_FDCWD, nd.c_str(), AT_FDCWD, ndl.c_str(), RENAME_EXCHANGE);
    });
    writes("a thread of the writer's user", "");
    stop = true;
    swapper.join();
    whole(fs::is_symlink(nd) ? ndl : nd);
    whole(elsewhere);
  }

  if (::geteuid() != 0) {
    std::printf("another user's swaps are left out: only root becomes another user\n");
    return;
  }
  fs::remove_all(pub);
  fs::remove_all(elsewhere);
  const std::string privateFolder = dir.File("private");
  fs::create_directory(privateFolder);
  ASSERT_EQ(::chmod(privateFolder.c_str(), 0700), 0);
  fs::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends with the test at the latest, and on its own after a while.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(60);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    if (::mkdir(nd.c_str(), 0755) != 0 || ::symlink(privateFolder.c_str(), ndl.c_str()) != 0) ::_exit(3);
    if (::write(ready[1], "s", 1) != 1) ::_exit(4);
    for (;;) ::renameat2(AT_FDCWD, nd.c_str(), AT_FDCWD, ndl.c_str(), RENAME_EXCHANGE);
  }
  ::close(ready[1]);
  char said = 0;
  const bool swapping = ::read(ready[0], &said, 1) == 1;
  ::close(ready[0]);
  if (swapping) writes("another user", "\"" + nd + "\" is another user's link in a folder that everybody may write to");
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(swapping) << "the child could not become another user: " << WEXITSTATUS(status);
  EXPECT_EQ(Names(privateFolder), std::vector<std::string>{}) << "written into the private folder";
  whole(fs::is_symlink(nd) ? ndl : nd);
}

// A descriptor of the process named as a file (/dev/fd/N, /proc/self/fd/N,
// as /dev/stdout is) is written into where the shell opened it: at its
// position, appending where it was opened to append, never replaced. One
// not open for writing, or not open at all, is refused; so is a write to a
// file the run has open for reading, by any name, naming that file.
TEST(WriteTarget, ADescriptorNamedAsAFileIsWrittenWhereItWasOpened) {
  TestSupport::TTempDir dir;
  dir.Write("log", "LOG\n");
  dir.Write("archive.dat", "archive");
  const int appending = ::open(dir.File("log").c_str(), O_WRONLY | O_APPEND);
  const int truncated = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int reading = ::open(dir.File("archive.dat").c_str(), O_RDONLY);
  const int intoArchive = ::open(dir.File("archive.dat").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  ASSERT_GE(truncated, 0);
  ASSERT_GE(reading, 0);
  ASSERT_GE(intoArchive, 0);
  ASSERT_EQ(::write(truncated, "HEADER\n", 7), 7);
  struct stat logBefore {};
  ASSERT_EQ(::stat(dir.File("log").c_str(), &logBefore), 0);
  std::string error;
  const auto archive = Plat::TFile::Open(dir.File("archive.dat"), Plat::TFile::TMode::Read, error);
  ASSERT_NE(archive, nullptr) << error;
  const std::string read = "Is the file \"" + dir.File("archive.dat") + "\", which this run reads";

  const auto fd = [](int n) { return "/dev/fd/" + std::to_string(n); };
  const auto procFd = [](int n) { return "/proc/self/fd/" + std::to_string(n); };
  const struct {
    std::string Path;
    std::string Error;
  } cases[] = {
      {fd(appending), ""},
      {procFd(truncated), ""},
      {fd(reading), "Is descriptor " + std::to_string(reading) + ", which is not open for writing"},
      {procFd(9999), "Is descriptor 9999, which is not open"},
      {dir.File("archive.dat"), read},
      {fd(intoArchive), read},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteError(c.Path, "bytes\n"), c.Error) << c.Path;
  ASSERT_EQ(::write(truncated, "FOOTER\n", 7), 7);
  EXPECT_EQ(dir.Read("log"), "LOG\nbytes\n");
  EXPECT_EQ(dir.Read("out"), "HEADER\nbytes\nFOOTER\n");
  EXPECT_EQ(dir.Read("archive.dat"), "archive");
  struct stat logAfter {};
  ASSERT_EQ(::stat(dir.File("log").c_str(), &logAfter), 0);
  EXPECT_EQ(logAfter.st_ino, logBefore.st_ino) << "the log was replaced";
  EXPECT_EQ(Names(dir.Path()).size(), 3u) << "no temporary file is left";
  for (const int handle : {appending, truncated, reading, intoArchive}) ::close(handle);
}

// A save is a file the program keeps: a descriptor named as a file is a
// stream, refused as such however it is named, and nothing is written
// into it.
TEST(WriteTarget, ADescriptorIsNoFileToKeep) {
  TestSupport::TTempDir dir;
  const int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  const std::string number = std::to_string(out);
  for (const std::string& path : {"/proc/self/fd/" + number, "/dev/fd/" + number}) {
    Plat::TWriteTarget target;
    std::string error;
    EXPECT_FALSE(Plat::FindWriteTarget(path, target, error, Plat::TWriteTo::File)) << path;
    EXPECT_EQ(error, "Is descriptor " + number + ", a stream, not a file") << path;
  }
  ::close(out);
  EXPECT_EQ(dir.Read("out"), "");
}

// A file named through another process's descriptor (/proc/PID/fd/N) is
// that very file, not what its link's text names: once deleted, it is
// refused as such, whether or not something took the name the text shows
// ("… (deleted)"); a deleted pipe is still the pipe written into, and a
// pipe that took its name gets nothing.
TEST(WriteTarget, ADeletedFileNamedThroughADescriptorIsThatFileNotItsOldName) {
  TestSupport::TTempDir dir;
  dir.Write("d1", "held");
  dir.Write("d2", "held");
  ASSERT_EQ(::mkfifo(dir.File("p2").c_str(), 0600), 0);
  // Inherited by the child, whose descriptors they become.
  const int withoutDecoy = ::open(dir.File("d1").c_str(), O_RDWR);
  const int withDecoy = ::open(dir.File("d2").c_str(), O_RDWR);
  const int fifo = ::open(dir.File("p2").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(withoutDecoy, 0);
  ASSERT_GE(withDecoy, 0);
  ASSERT_GE(fifo, 0);
  int hold[2];
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(60);
    char byte;
    ::close(hold[1]);
    static_cast<void>(::read(hold[0], &byte, 1));
    ::_exit(0);
  }
  ::close(hold[0]);
  for (const char* name : {"d1", "d2", "p2"}) ASSERT_EQ(::unlink(dir.File(name).c_str()), 0);
  dir.Write("d2 (deleted)", "decoy");
  ASSERT_EQ(::mkfifo(dir.File("p2 (deleted)").c_str(), 0600), 0);
  const int decoyPipe = ::open(dir.File("p2 (deleted)").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(decoyPipe, 0);

  const auto of = [child](int handle) { return "/proc/" + std::to_string(child) + "/fd/" + std::to_string(handle); };
  const struct {
    std::string Path;
    std::string Error;
  } cases[] = {
      {of(withoutDecoy), "Is a file that no folder holds"},
      {of(withDecoy), "Is a file that no folder holds"},
      {of(fifo), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteError(c.Path, "bytes"), c.Error) << c.Path;
  ::close(hold[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(dir.Read("d2 (deleted)"), "decoy");
  char got[16] = {};
  EXPECT_EQ(::read(fifo, got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "bytes");
  EXPECT_EQ(::read(decoyPipe, got, sizeof got), 0) << "the pipe that took the name got bytes";
  for (const int handle : {withoutDecoy, withDecoy, fifo, decoyPipe}) ::close(handle);
  EXPECT_EQ(Names(dir.Path()).size(), 2u) << "no temporary file is left";
}

// A path that ends in "/" names a folder: a file's is refused, as the
// system refuses it, and nothing is made or replaced.
TEST(WriteTarget, ATrailingSlashNamesAFolder) {
  TestSupport::TTempDir dir;
  dir.Write("f.bin", "old");
  fs::create_symlink("f.bin", dir.File("link"));
  fs::create_directory(dir.File("folder"));
  const struct {
    const char* Path;
    const char* Error;
  } cases[] = {
      {"f.bin/", "Not a directory"},   {"f.bin/.", "Not a directory"}, {"link/", "Not a directory"},
      {"new.bin/", "Is a directory"},  {"new.bin/.", "Is a directory"}, {"folder/", "Is a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteError(dir.File(c.Path), "new"), c.Error) << c.Path;
  EXPECT_EQ(dir.Read("f.bin"), "old");
  EXPECT_EQ(Names(dir.Path()).size(), 3u) << "nothing is made";
}

}  // namespace
