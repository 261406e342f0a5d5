#pragma once
// A property that must hold for every input. A violation aborts, so that
// libFuzzer records the input as a crash like any sanitizer finding.
#include <cstdio>
#include <cstdlib>

#define KLD_FUZZ_CHECK(cond)                                                              \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
