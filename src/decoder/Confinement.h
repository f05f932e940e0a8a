#pragma once
// What the decoding helper may still do once it is ready: read its requests and answer them, and
// nothing else. Code that a hostile picture runs in a decoder gets no thread or process, no file,
// no socket, no signal beyond itself, no executable memory and no memory beyond its cap, and
// cannot lift the helper's caps (only its processor cap may be moved, and the program watches that
// one itself).
#include <vector>

namespace decoder {

// The descriptors a ready helper still uses: its socket's two ends (its standard input and
// output) and its own figures under /proc to read, and the rest it writes.
struct Reach {
    std::vector<int> reads;
    std::vector<int> writes;
};

// Takes away what a ready helper never needs: the limits on processes, open files and file sizes
// at none beyond what it holds, no new privileges, and a system-call filter where the system has
// one that allows only what decoding needs and refuses the rest. Called once, after every plug-in
// is loaded and the caps are set, on the main thread; the filter holds on every thread. False when
// the filter could not be set (the limits still hold).
bool confine(const Reach& reach);

// For the tests alone (the program never asks it): what a confined helper tries and must be
// refused, a line per attempt on standard output ("<what>: refused" or "<what>: done"). A file
// it manages to write goes into folder.
void tryEscapes(const char* folder);

} // namespace decoder
