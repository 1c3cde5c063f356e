// The scene reader's bound on the objects one read may make (included files count too).
#pragma once

// About 1 KB each: two million objects take some 2 GB, and far more than the tracer's linear
// search can render in reasonable time. Tests lower it to see the limit at work.
inline long readerObjectLimit = 2000000;
