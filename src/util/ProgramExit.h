// The one way the program ends itself (ESC, fatal input errors), so tests can observe it.
#pragma once

// Flushes standard output and standard error, then exits with the status.
[[noreturn]] void exitProgram(int status);
