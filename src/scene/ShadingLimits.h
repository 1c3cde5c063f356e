// Bounds that keep the recursive shading within the thread's stack and a render finite.
#pragma once

// Each reflected or transmitted ray adds a level of shading calls on the stack: about 1.4 KB
// in an optimised build, 2.2 KB unoptimised and 5.5 KB under the address sanitizer. Deeper
// recursion than this is not followed (and the reader lowers a larger MAXRECURSIONDEPTH to
// it), so the deepest ray tree fits into the 8 MB stack of a program's main thread.
inline constexpr int MAX_SAFE_RECURSION_DEPTH = 1000;

// Motion blur traces every block once per sample; the reader lowers a larger sample count of
// MOTIONBLUR to this, so a scene cannot ask for a render that never ends.
inline constexpr int MAX_MOTION_BLUR_SAMPLES = 1000;
