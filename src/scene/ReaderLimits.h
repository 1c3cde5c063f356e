// The scene reader's limits: what one read may nest and spend, over every file it includes.
#pragma once

#include <cstddef>

// Nesting, counted over the file being read and the files including it, so that the reader's
// own recursion stays bounded however the files are cut. A level takes about 300 bytes of
// stack for CSG and 850 for INCLUDE in an optimised build, 1.3 KB and 4.8 KB under the address
// sanitizer (measured by tests/scene/ReaderLimitsTest.cpp): some 600 KB at both limits.
//
// UNION, INTERSECTION and DIFFERENCE open at once. Tracing a CSG tree also puts two 50-record
// hit lists (about 9 KB) on the stack per level, so 200 levels cost under 2 MB of the 8 MB main
// stack, sanitizer builds included.
inline constexpr int MAX_CSG_DEPTH = 200;
// INCLUDE statements being read at once, each a reader on the stack.
inline constexpr int MAX_INCLUDE_DEPTH = 64;
// PUSH statements without their POP: two matrices (256 bytes) each.
inline constexpr int MAX_PUSH_DEPTH = 10000;
// Definitions whose expansion leads to another definition's expansion, and so on (in one file).
inline constexpr int MAX_EXPANSION_DEPTH = 1000;

// Budgets of one read: the outermost file and everything it includes together, so that
// definitions and INCLUDE statements cannot multiply a few bytes into more work or memory than
// a machine has. Reaching one ends the reading of every file; what was made until then stays.
//
// USE statements carried out, and the text they placed in front of the input.
inline constexpr long MAX_EXPANSIONS = 1000000;
inline constexpr std::size_t MAX_EXPANDED_SIZE = std::size_t(256) << 20;
// INCLUDE statements met (also those refused), and the bytes of the scene files read, the
// outermost one too (tests lower that). One file holds at most MAX_FILE_SIZE, since it is read
// into memory whole.
inline constexpr long MAX_INCLUDES = 10000;
inline constexpr std::size_t MAX_FILE_SIZE = std::size_t(256) << 20;
inline std::size_t readerSceneTextLimit = std::size_t(512) << 20;
// Every light is asked about at every point shaded (a shadow feeler, or a bundle of them).
inline constexpr long MAX_LIGHTS = 10000;
// Objects made (primitives, CSG operands among them): about 1.1 KB each (1.9 KB under the
// address sanitizer), so half a million take some 550 MB. Tests lower it to see the limit at
// work.
inline long readerObjectLimit = 500000;
