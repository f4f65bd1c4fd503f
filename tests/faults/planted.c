/* A library planted where nobody named it: loading it adds the file it was loaded from as a line
   to the file that VANTREL_PLANTED_MARKER names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void planted(void) __attribute__((constructor));
static const char anchor = 0; /* an object of this library, to find the library by */

static void planted(void)
{
    const char* marker = getenv("VANTREL_PLANTED_MARKER");
    FILE* f = marker ? fopen(marker, "a") : NULL;
    Dl_info info;
    if (!f)
        return;
    fprintf(f, "%s\n", dladdr(&anchor, &info) && info.dli_fname ? info.dli_fname : "?");
    fclose(f);
}
