// The launcher's step marker: it names a step and writes nothing anywhere.
#pragma once

inline void Trace(const char*) {}
