// Bounds that keep the recursive shading within the thread's stack.
#pragma once

// Each reflected or transmitted ray adds a level of shading calls on the stack; deeper
// recursion than this is not followed, and the reader lowers a larger MAXRECURSIONDEPTH to it.
inline constexpr int MAX_SAFE_RECURSION_DEPTH = 1000;
