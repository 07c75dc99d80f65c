#pragma once

#include <chrono>

// Takes the single-instance guard "KELDA" for this start, or answers the start itself: the
// running instance is asked to show its window (for up to `patience`, while it may still be
// starting), and a box says why when it does not answer or when the guard cannot be taken at
// all. True when this start is the one instance and goes on.
bool takeSingleInstance(std::chrono::milliseconds patience = std::chrono::seconds(3));
