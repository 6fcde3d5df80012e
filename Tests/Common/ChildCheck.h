#pragma once
// Checks inside a forked child (EXPECT_EXIT): report on stderr and leave with a failure code, as
// the child's own test assertions never reach the parent.
#include <cstdio>
#include <unistd.h>

#define CHILD_CHECK(condition)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #condition);                              \
            fflush(stderr);                                                                                            \
            _exit(1);                                                                                                  \
        }                                                                                                              \
    } while (0)
