// The reliability suite. Started with --crash-child it is the child process of the crash tests
// instead (see crashchild.h), with --change-child or --session-child that of the change-record
// tests (changechild.h).
#include <gtest/gtest.h>

#include <cstring>

#include "changechild.h"
#include "crashchild.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--crash-child") == 0) {
    return quillon::reliability::RunCrashChild(argc, argv);
  }
  if (argc > 1 && std::strcmp(argv[1], "--change-child") == 0) {
    return quillon::reliability::RunChangeChild(argc, argv);
  }
  if (argc > 1 && std::strcmp(argv[1], "--session-child") == 0) {
    return quillon::reliability::RunSessionChild(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
