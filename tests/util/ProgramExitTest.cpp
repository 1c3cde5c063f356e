// The program's own exit and the hook that may print a last line and change its status.
#include <gtest/gtest.h>

#include <iostream>

#include "util/ProgramExit.h"

TEST(ProgramExit, AHookRunsFirstAndChoosesTheStatus) {
    EXPECT_EXIT(
        {
            setExitHook([](int status) {
                std::cerr << "hook saw " << status << "\n";
                return 1;
            });
            exitProgram(0);
        },
        testing::ExitedWithCode(1), "^hook saw 0\n$");
    // A hook that ends the program itself through exitProgram does not run again.
    EXPECT_EXIT(
        {
            setExitHook([](int status) -> int {
                std::cerr << "once\n";
                exitProgram(status + 4);
            });
            exitProgram(1);
        },
        testing::ExitedWithCode(5), "^once\n$");
    // Removed, the status is the program's again.
    EXPECT_EXIT(
        {
            setExitHook([](int) { return 9; });
            setExitHook(nullptr);
            exitProgram(2);
        },
        testing::ExitedWithCode(2), "");
}
